#include "cli/batch_operations.h"
#include "cli/effect_operations.h"
#include "cli/restoration_commands.h"

#include "engine/passthrough_kernel.h"
#include "cli/model_operation.h"
#include "effects/change_speed.h"
#include "effects/reverb.h"
#include "effects/valve_amp.h"

namespace korvi::cli {
namespace {

bool PreparePassthrough(const ApplyOptions&, const SourceInfo&, PreparedRun& run, platform::Prompter&) {
    engine::RegisterKernel(engine::kOpPassthrough, engine::PassthroughKernel);
    run.type = engine::kOpPassthrough;
    return true;
}

}  // namespace

const std::vector<BatchOperation>& BatchOperations() {
    static const std::vector<BatchOperation> list = {
        // Copies the range unchanged: for measuring the engine itself.
        {"passthrough", PreparePassthrough, {}, {}},
        {"graphic-eq", PrepareGraphicEq, {}, {}},
        {"dynamics", PrepareDynamics, {}, {}},
        {"paragraphic-eq", PrepareParagraphicEq, {"band-amp", "band-octaves", "band-freq"}, {}},
        {"convert", PrepareConvert, {}, {}},
        {"lowpass", PrepareLowPass, {}, {}},
        {"highpass", PrepareHighPass, {}, {}},
        {"bandpass", PrepareBandPass, {}, {}},
        {"notch", PrepareNotch, {}, {}},
        {"averaging", PrepareAveraging, {}, {}},
        {"median", PrepareMedian, {}, {}},
        {"mmsqerr", PrepareMMSqerr, {}, {}},
        {"mark-silence", PrepareMarkSilence, {}, {}},
        {"harmonic-reject", PrepareHarmonicReject, {}, {}},
        {"change-speed", [](const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p) { r.afterRun = effects::ChangeSpeedAfterRun; return PrepareWithModel(std::make_shared<effects::ChangeSpeedModel>(), o, s, r, p); }, {}, {}},
        {"reverb", [](const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p) { return PrepareWithModel(std::make_shared<effects::ReverbModel>(), o, s, r, p); }, {}, {}},
        {"valve", [](const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p) { return PrepareWithModel(std::make_shared<effects::ValveModel>(true), o, s, r, p); }, {}, {}},
    };
    return list;
}

const BatchOperation* FindBatchOperation(const std::string& name) {
    for (const auto& op : BatchOperations())
        if (name == op.name) return &op;
    return nullptr;
}

}  // namespace korvi::cli

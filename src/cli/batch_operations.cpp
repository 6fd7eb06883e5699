#include "cli/batch_operations.h"
#include "cli/effect_operations.h"
#include "cli/restoration_commands.h"

#include "engine/passthrough_kernel.h"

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
        {"change-speed", PrepareChangeSpeed, {}, {}},
        {"reverb", PrepareReverb, {}, {}},
        {"valve", PrepareValve, {}, {}},
    };
    return list;
}

const BatchOperation* FindBatchOperation(const std::string& name) {
    for (const auto& op : BatchOperations())
        if (name == op.name) return &op;
    return nullptr;
}

}  // namespace korvi::cli

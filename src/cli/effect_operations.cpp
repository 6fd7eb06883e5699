/*
 * Connects each effect the apply command offers to its model. Every Prepare function builds a
 * fresh model and hands it, with the options, source and run, to PrepareWithModel. Two do more.
 * The paragraphic equalizer loads a chosen preset's band data and then applies per-band lists from
 * the extra options. Change speed sets the run's after-run step before preparing.
 */
#include "cli/effect_operations.h"

#include "cli/model_operation.h"
#include "effects/change_speed.h"
#include "effects/dynamics.h"
#include "effects/graphic_eq.h"
#include "effects/paragraphic_eq.h"
#include "effects/reverb.h"
#include "effects/valve_amp.h"
#include "platform/prompter.h"
#include "presets/preset_store.h"
#include "restoration/conversion.h"

namespace korvi::cli {

bool PrepareGraphicEq(const ApplyOptions& options, const SourceInfo& source, PreparedRun& run,
                      platform::Prompter& prompter) {
    return PrepareWithModel(std::make_shared<effects::GraphicEqModel>(), options, source, run, prompter);
}

bool PrepareDynamics(const ApplyOptions& options, const SourceInfo& source, PreparedRun& run,
                     platform::Prompter& prompter) {
    return PrepareWithModel(std::make_shared<effects::DynamicsModel>(), options, source, run, prompter);
}

bool PrepareParagraphicEq(const ApplyOptions& options, const SourceInfo& source, PreparedRun& run,
                          platform::Prompter& prompter) {
    // The model is held here so its bands can still be set after PrepareWithModel has taken it.
    auto model = std::make_shared<effects::ParagraphicEqModel>();
    if (!PrepareWithModel(model, options, source, run, prompter)) return false;
    // A selected preset brings its band data from the extra sections.
    if (options.preset) {
        // An empty presetsFile falls back to the default presets file path.
        const std::string file = options.presetsFile.empty() ? presets::PresetsFilePath() : options.presetsFile;
        model->LoadBandSections(file, model->PresetName() + "Set", *options.preset, prompter);
    }
    using Setter = void (effects::ParagraphicEqModel::*)(int, double);
    // Pairs each option name with the setter it drives; the setter is called through a member
    // pointer, once per band.
    const struct {
        const char* option;
        Setter set;
    } lists[] = {
        {"band-amp", &effects::ParagraphicEqModel::SetAmplitude},
        {"band-octaves", &effects::ParagraphicEqModel::SetBandwidth},
        {"band-freq", &effects::ParagraphicEqModel::SetFrequency},
    };
    for (const auto& list : lists) {
        auto it = options.extra.find(list.option);
        if (it == options.extra.end()) continue;
        std::vector<double> values;
        // The list is parsed for kBands values. On refusal, an error is shown and the run is left
        // unprepared.
        if (!ParseNumberList(it->second, effects::ParagraphicEqModel::kBands, values)) {
            prompter.Message(std::string("--") + list.option + " takes ten comma-separated numbers", "korvi-batch",
                             platform::Icon::Error);
            return false;
        }
        for (int i = 0; i < effects::ParagraphicEqModel::kBands; ++i)
            ((*model).*list.set)(i, values[static_cast<size_t>(i)]);
    }
    return true;
}

bool PrepareConvert(const ApplyOptions& options, const SourceInfo& source, PreparedRun& run,
                    platform::Prompter& prompter) {
    return PrepareWithModel(std::make_shared<restoration::ConversionModel>(), options, source, run, prompter);
}

bool PrepareReverb(const ApplyOptions& options, const SourceInfo& source, PreparedRun& run,
                   platform::Prompter& prompter) {
    return PrepareWithModel(std::make_shared<effects::ReverbModel>(), options, source, run, prompter);
}

bool PrepareValve(const ApplyOptions& options, const SourceInfo& source, PreparedRun& run,
                  platform::Prompter& prompter) {
    return PrepareWithModel(std::make_shared<effects::ValveModel>(true), options, source, run, prompter);
}

bool PrepareChangeSpeed(const ApplyOptions& options, const SourceInfo& source, PreparedRun& run,
                        platform::Prompter& prompter) {
    run.afterRun = effects::ChangeSpeedAfterRun;
    return PrepareWithModel(std::make_shared<effects::ChangeSpeedModel>(), options, source, run, prompter);
}

}  // namespace korvi::cli

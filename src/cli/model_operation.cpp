/*
 * Builds the settings a run starts from. The model first goes back to its opening values, then
 * takes one of three: the --values list laid over its current record, a named preset laid over its
 * fallback values, or the stored Default record if the presets file has one. Only a named preset
 * that cannot be found fails, after a message through the prompter.
 */
#include "cli/model_operation.h"

#include "platform/prompter.h"
#include "presets/factory_presets.h"
#include "presets/preset_store.h"

namespace korvi::cli {

bool ApplyPresetOptions(engine::SettingsModel& model, const engine::OperationOptions& options,
                        platform::Prompter& prompter) {
    const std::string file = options.presetsFile.empty() ? presets::PresetsFilePath() : options.presetsFile;
    const std::string section = model.PresetName() + "Set";
    model.ResetToOpening();
    if (options.values) {
        presets::PresetValues record = model.Record();
        const auto& v = *options.values;
        // Copies only as far as both lengths reach, yet the full list length is passed on as the
        // count.
        for (size_t i = 0; i < v.size() && i < record.size(); ++i) record[i] = v[i];
        model.ApplyRecord(record, static_cast<int>(v.size()));
    } else if (options.preset) {
        presets::PresetValues record{};
        if (!presets::FindPresetRecord(file, section, *options.preset, record)) {
            prompter.Message("The preset " + *options.preset + " was not found in " + file +
                                 " nor among the presets that come with Korvi",
                             "korvi-batch", platform::Icon::Error);
            return false;
        }
        model.ApplyFallback();
        model.ApplyRecord(record, 11);
    } else {
        presets::PresetValues record{};
        if (presets::ReadPresetRecord(file, section, "Default", record)) model.ApplyOpeningRecord(record);
    }
    return true;
}

}  // namespace korvi::cli

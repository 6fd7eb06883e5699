#include "cli/model_operation.h"

#include <cstdlib>

#include "platform/prompter.h"
#include "presets/preset_store.h"

namespace korvi::cli {

bool PrepareWithModel(std::shared_ptr<engine::SettingsModel> model, const ApplyOptions& options,
                      const SourceInfo& source, PreparedRun& run, platform::Prompter& prompter) {
    const std::string file = options.presetsFile.empty() ? presets::PresetsFilePath() : options.presetsFile;
    const std::string section = model->PresetName() + "Set";
    model->ResetToOpening();
    if (options.values) {
        presets::PresetValues record = model->Record();
        const auto& v = *options.values;
        for (size_t i = 0; i < v.size() && i < record.size(); ++i) record[i] = v[i];
        model->ApplyRecord(record, static_cast<int>(v.size()));
    } else if (options.preset) {
        presets::PresetValues record{};
        if (!presets::ReadPresetRecord(file, section, *options.preset, record)) {
            prompter.Message("The preset " + *options.preset + " was not found in " + file, "korvi-batch",
                             platform::Icon::Error);
            return false;
        }
        model->ApplyFallback();
        model->ApplyRecord(record, 11);
    } else {
        presets::PresetValues record{};
        if (presets::ReadPresetRecord(file, section, "Default", record)) model->ApplyOpeningRecord(record);
    }
    run.type = model->OperationType();
    run.channelMode = model->ChannelMode(source.channels);
    run.params = model->RunParameters();
    run.model = model;
    return true;
}

bool ParseNumberList(const std::string& text, size_t count, std::vector<double>& out) {
    out.clear();
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        double v = std::strtod(p, &end);
        if (end == p) return false;
        out.push_back(v);
        p = end;
        if (*p == ',') ++p;
        else if (*p) return false;
    }
    return out.size() == count;
}

}  // namespace korvi::cli

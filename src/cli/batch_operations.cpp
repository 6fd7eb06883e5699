/*
 * Checks the --values and --set options of korvi-batch against an operation's described values and
 * builds the settings model the operation runs with. PrepareOperation and BuildModel follow the
 * same order. The options are checked before any model exists. Then the operation makes its model,
 * which is filled by its loadModel hook or by the preset options, each --set is written over the
 * model's record, and the applyExtra hook runs last. The remaining functions print an operation's
 * help, the operation list and a record in a form that --set accepts.
 */
#include "cli/batch_operations.h"

#include "cli/model_operation.h"
#include "operations/operation_table.h"
#include "platform/prompter.h"

namespace korvi::cli {

bool CheckRecordValues(const engine::Operation& operation, const std::vector<int>& values, std::string& why) {
    const size_t described = operation.values.size();
    // An operation that describes no values takes no --values at all.
    if (described == 0) {
        why = std::string("--values: ") + operation.name + " has no settings";
        return false;
    }
    // The list must hold either one value per described entry or a whole stored record of 11. With
    // 3 described, 3 or 11 values pass, while 5 fail with "takes 3 values (or a stored record of
    // 11; a, b, c), not 5".
    if (values.size() != described && values.size() != 11) {
        why = std::string("--values for ") + operation.name + " takes " + std::to_string(described) +
              " values (" + (described == 11 ? "" : "or a stored record of 11; ");
        for (size_t i = 0; i < described; ++i) why += (i ? ", " : "") + engine::ValueKey(operation.values[i]);
        why += "), not " + std::to_string(values.size()) + "; korvi-batch describe " + operation.name + " lists them";
        return false;
    }
    // Only the described entries are range-checked; in a record of 11, the entries past them pass
    // unchecked.
    for (size_t i = 0; i < described && i < values.size(); ++i) {
        const auto& v = operation.values[i];
        if (values[i] < v.min || values[i] > v.max) {
            why = "--values: value " + std::to_string(i + 1) + " (" + engine::ValueKey(v) + ") is " +
                  std::to_string(values[i]) + "; it takes " + std::to_string(v.min) + " .. " + std::to_string(v.max) +
                  (*v.unit ? std::string(" (") + v.unit + ")" : std::string());
            return false;
        }
    }
    return true;
}

int FindValue(const engine::Operation& operation, const std::string& name, std::string& why) {
    // The first value whose key matches wins, and why is left untouched on success.
    for (size_t i = 0; i < operation.values.size(); ++i)
        if (engine::ValueKeyMatches(operation.values[i], name)) return static_cast<int>(i);
    why = "--set: " + std::string(operation.name) + " has no setting '" + name + "'; it has ";
    for (size_t i = 0; i < operation.values.size(); ++i)
        why += (i ? ", " : "") + engine::ValueKey(operation.values[i]);
    // With no values the list would be empty, so the whole message is replaced.
    if (operation.values.empty()) why = "--set: " + std::string(operation.name) + " has no settings";
    return -1;
}

bool ApplySets(const engine::Operation& operation, const std::vector<std::pair<std::string, std::string>>& sets,
               presets::PresetValues& record, std::string& why) {
    // Sets are applied in the order given, so a name set twice keeps its last value. The first
    // failure returns at once, leaving the earlier sets already written into record.
    for (const auto& [name, text] : sets) {
        const int index = FindValue(operation, name, why);
        if (index < 0) return false;
        const auto& v = operation.values[static_cast<size_t>(index)];
        double user = 0;
        std::string parseWhy;
        // The text is read in the user's units first; converting it to the stored integer is a
        // separate step with its own range check.
        if (!engine::ParseUserValue(v, text, user, parseWhy)) {
            why = "--set " + name + "=" + text + ": " + parseWhy;
            return false;
        }
        int stored = 0;
        if (!engine::UserToStored(v, user, stored)) {
            why = "--set " + name + "=" + text + " is out of range: " + engine::ValueKey(v) + " takes " +
                  engine::UserRangeText(v);
            return false;
        }
        record[static_cast<size_t>(index)] = stored;
    }
    return true;
}

namespace {

// --values and --set checked before any file is touched.
bool CheckOptions(const engine::Operation& operation, const ApplyOptions& options, platform::Prompter& prompter) {
    std::string why;
    if (options.values && !CheckRecordValues(operation, *options.values, why)) {
        prompter.Message(why, "korvi-batch", platform::Icon::Error);
        return false;
    }
    // --set needs a model to write into, and an operation without makeModel has none.
    if (!options.sets.empty() && !operation.makeModel) {
        prompter.Message(std::string("--set: ") + operation.name + " has no settings", "korvi-batch",
                         platform::Icon::Error);
        return false;
    }
    return true;
}

bool LoadModel(const engine::Operation& operation, const ApplyOptions& options, engine::SettingsModel& model,
               platform::Prompter& prompter) {
    // An operation's own loadModel hook replaces the preset options entirely.
    const bool loaded = operation.loadModel ? operation.loadModel(model, options, prompter)
                                            : ApplyPresetOptions(model, options, prompter);
    if (!loaded) return false;
    if (!options.sets.empty()) {
        // --set works on the record the loading just produced, so it overrides anything from
        // --values or a preset.
        presets::PresetValues record = model.Record();
        std::string why;
        if (!ApplySets(operation, options.sets, record, why)) {
            prompter.Message(why, "korvi-batch", platform::Icon::Error);
            return false;
        }
        // The edited record goes back into the model as a whole.
        model.ApplyRecord(record, 11);
    }
    return true;
}

}  // namespace

bool PrepareOperation(const engine::Operation& operation, const ApplyOptions& options, const SourceInfo& source,
                      PreparedRun& run, platform::Prompter& prompter) {
    // These fields are filled before any check, so the run holds them even when false is returned.
    run.type = operation.type;
    // An operation that writes no destination only reads its source, and this is recorded as
    // sourceIsRead false.
    run.sourceIsRead = operation.writesDestination;
    run.afterRun = operation.afterRun;
    if (!CheckOptions(operation, options, prompter)) return false;
    // Without a model the run needs nothing more, but --values would have nothing to go into.
    if (!operation.makeModel) {
        if (options.values) {
            prompter.Message(std::string("--values: ") + operation.name + " has no settings", "korvi-batch",
                             platform::Icon::Error);
            return false;
        }
        return true;
    }
    std::shared_ptr<engine::SettingsModel> model = operation.makeModel();
    if (!LoadModel(operation, options, *model, prompter)) return false;
    if (operation.applyExtra && !operation.applyExtra(*model, options, prompter)) return false;
    // The channel mode and parameters are taken only after every option has been applied; the
    // channel mode depends on the source's channel count.
    run.channelMode = model->ChannelMode(source.channels);
    run.params = model->RunParameters();
    run.model = std::move(model);
    return true;
}

std::shared_ptr<engine::SettingsModel> BuildModel(const engine::Operation& operation, const ApplyOptions& options,
                                                  platform::Prompter& prompter) {
    // Unlike in PrepareOperation, an operation without settings is an error here, since the model
    // is the result.
    if (!operation.makeModel) {
        prompter.Message(std::string(operation.name) + " has no settings", "korvi-batch", platform::Icon::Error);
        return nullptr;
    }
    if (!CheckOptions(operation, options, prompter)) return nullptr;
    std::shared_ptr<engine::SettingsModel> model = operation.makeModel();
    if (!LoadModel(operation, options, *model, prompter)) return nullptr;
    if (operation.applyExtra && !operation.applyExtra(*model, options, prompter)) return nullptr;
    return model;
}

bool BuildRecord(const engine::Operation& operation, const ApplyOptions& options, presets::PresetValues& record,
                 platform::Prompter& prompter) {
    const auto model = BuildModel(operation, options, prompter);
    if (!model) return false;
    // The record is copied out, and the model goes away when the function returns.
    record = model->Record();
    return true;
}

std::string PresetSectionName(const engine::Operation& operation) {
    // mark-silence keeps its values in the program settings, not in presets.
    if (!operation.makeModel || operation.loadModel) return {};
    // A model is built only to ask for its preset name.
    return operation.makeModel()->PresetName();
}

void PrintOperationHelp(const engine::Operation& operation, std::FILE* out) {
    std::fprintf(out, "%s: %s\n", operation.name, operation.summary);
    if (!operation.values.empty()) {
        std::fprintf(out,
                     "settings (--set NAME=VALUE, in the units shown; --values gives the %zu stored values in this "
                     "order):\n",
                     operation.values.size());
        int n = 0;
        for (const auto& v : operation.values) {
            ++n;
            // Numbers below 10 get an extra blank so the keys line up for up to 99 values. The
            // line is then padded to 24 columns before the range.
            std::string line = "  " + std::to_string(n) + (n < 10 ? "  " : " ") + engine::ValueKey(v);
            if (line.size() < 24) line.resize(24, ' ');
            line += engine::UserRangeText(v) + ", opens at " + engine::FormatUserValue(v, v.opening);
            std::fprintf(out, "%s\n", line.c_str());
            std::fprintf(out, "        %s\n", v.help);
            // Say what the record holds where it is not what people type.
            if (engine::UserUnit(v) != v.unit)
                std::fprintf(out, "        stored as %d .. %d (%s), opening %d\n", v.min, v.max,
                             *v.unit ? v.unit : "plain number", v.opening);
        }
    }
    // An empty extraHelp prints nothing.
    if (*operation.extraHelp) std::fprintf(out, "%s\n", operation.extraHelp);
    if (!operation.writesDestination) std::fprintf(out, "takes SOURCE only\n");
    if (!PresetSectionName(operation).empty())
        std::fprintf(out, "presets: korvi-batch presets list %s\n", operation.name);
}

void PrintOperationList(std::FILE* out) {
    // Hidden operations are left out, and names are padded to 16 columns.
    for (const auto& op : operations::ProgramOperations())
        if (!op.hidden) std::fprintf(out, "%-16s %s\n", op.name, op.summary);
}

void PrintRecord(const engine::Operation& operation, const presets::PresetValues& record, std::FILE* out) {
    for (size_t i = 0; i < operation.values.size() && i < record.size(); ++i) {
        const auto& v = operation.values[i];
        // Without the blank before the unit, a line can be given to --set as it stands.
        std::string value = engine::FormatUserValue(v, record[i]);
        // Only the first blank is removed, so "12 dB" becomes "12dB".
        if (const auto blank = value.find(' '); blank != std::string::npos) value.erase(blank, 1);
        std::fprintf(out, "%s=%s\n", engine::ValueKey(v).c_str(), value.c_str());
    }
    std::string values;
    // The values line holds every entry of the record, described or not, in the form --values
    // takes.
    for (size_t i = 0; i < record.size(); ++i) values += (i ? "," : "") + std::to_string(record[i]);
    std::fprintf(out, "values=%s\n", values.c_str());
}

}  // namespace korvi::cli

/*
 * Runs the presets subcommands against the presets file and sections that the dialogs use.
 * CmdPresets reads options and words from argv. It then lists the entries of one or all
 * preset-keeping operations, or it resolves one operation and a name and shows, saves or deletes
 * that preset through a PresetStore. The store's questions pass through NamedPrompter, which
 * answers the name question with NAME and remembers any refusal, so a failed save or delete can
 * exit as cancelled rather than failed. The paragraphic equalizer's band sections, kept under the
 * preset's name, follow its record in each of the three.
 */
#include "cli/preset_commands.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/batch_operations.h"
#include "cli/cli_common.h"
#include "effects/paragraphic_eq.h"
#include "operations/operation_table.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "presets/factory_presets.h"
#include "presets/preset_list.h"
#include "presets/preset_store.h"

namespace korvi::cli {
namespace {

const char* const kUsage =
    "usage: korvi-batch presets list [OPERATION]\n"
    "       korvi-batch presets show OPERATION NAME\n"
    "       korvi-batch presets save OPERATION NAME [--set NAME=VALUE ...] [--values v1,...] [--preset OTHER] "
    "[--yes | --no]\n"
    "         (paragraphic-eq also takes --band-amp, --band-octaves and --band-freq)\n"
    "       korvi-batch presets delete OPERATION NAME [--yes | --no]\n"
    "  (--presets-file PATH for another presets file than the one the desktop program uses)\n";

int Usage(const std::string& text) {
    Say(text);
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// Answers the name question with the name from the command line; every other
// question goes to the command line's own answers.
class NamedPrompter final : public platform::Prompter {
public:
    NamedPrompter(platform::Prompter& inner, std::string name) : inner_(inner), name_(std::move(name)) {}
    void Message(const std::string& text, const std::string& caption, platform::Icon icon) override {
        ++messages_;
        inner_.Message(text, caption, icon);
    }
    platform::Answer Ask(const std::string& text, const std::string& caption, platform::Buttons buttons,
                         platform::Icon icon) override {
        const platform::Answer a = inner_.Ask(text, caption, buttons, icon);
        // This flag is sticky. Any answer other than Yes or Ok sets it, and a later Yes does not
        // clear it, so one refused question marks the whole command as declined.
        declined_ |= a != platform::Answer::Yes && a != platform::Answer::Ok;
        return a;
    }
    std::optional<std::string> AskOpenPath(const std::string& t, const std::string& w, const std::string& p) override {
        return inner_.AskOpenPath(t, w, p);
    }
    std::optional<std::string> AskSavePath(const std::string& t, const std::string& w, const std::string& p) override {
        return inner_.AskSavePath(t, w, p);
    }
    // Every text question, whatever its wording, gets the command-line name, and none of them
    // reaches the inner prompter.
    std::optional<std::string> AskText(const std::string&, const std::string&, const std::string&) override {
        return name_;
    }
    bool Declined() const { return declined_; }
    int Messages() const { return messages_; }

private:
    platform::Prompter& inner_;
    std::string name_;
    bool declined_ = false;
    int messages_ = 0;
};

// Hidden operations are reported as unknown, and an operation with an empty section name as
// keeping no presets. Both cases print why and return null, which callers turn into kExitUsage.
const engine::Operation* PresetOperation(const std::string& name) {
    const engine::Operation* op = operations::FindProgramOperation(name);
    if (!op || op->hidden) {
        Say("unknown operation '" + name + "'; korvi-batch describe lists them");
        return nullptr;
    }
    if (PresetSectionName(*op).empty()) {
        Say(name + " keeps no presets");
        return nullptr;
    }
    return op;
}

void FillList(const engine::Operation& op, presets::PresetStore& store, presets::PresetList& list) {
    store.SetSection(PresetSectionName(op));
    store.FillCombo(list);
}

// Each operation gets its own store, all on the same file. When named is set, every line starts
// with the operation name and a tab; CmdPresets sets it only when no operation is given.
int List(const std::vector<const engine::Operation*>& ops, const std::string& file, bool named) {
    platform::CliPrompter prompter(platform::CliPrompter::Policy::None);
    for (const auto* op : ops) {
        presets::PresetStore store(prompter, file);
        presets::PresetList list;
        FillList(*op, store, list);
        for (const auto& name : list.Entries()) {
            // An entry is marked as coming with Korvi only when the factory list has it and the
            // file holds no key of that name, so a preset saved under a factory name prints
            // unmarked.
            const bool factory = presets::IsFactoryPreset(store.Section(), name) &&
                                 !platform::IniFile(store.File()).HasKey(store.Section(), name);
            std::printf("%s%s%s\n", named ? (std::string(op->name) + "\t").c_str() : "", name.c_str(),
                        factory ? "\t(comes with Korvi)" : "");
        }
    }
    return kExitOk;
}

// The paragraphic equalizer keeps its bands beside the record, under the same
// name: shown as the options that set them.
void PrintBands(const effects::ParagraphicEqModel& model, std::FILE* out) {
    // Each row pairs an option name with a pointer to a Band field, so one loop prints all three
    // lines.
    const struct {
        const char* option;
        double effects::ParagraphicEqModel::Band::*field;
    } lists[] = {{"band-amp", &effects::ParagraphicEqModel::Band::amplitude},
                 {"band-octaves", &effects::ParagraphicEqModel::Band::bandwidth},
                 {"band-freq", &effects::ParagraphicEqModel::Band::frequency}};
    for (const auto& list : lists) {
        std::string text;
        for (int i = 0; i < effects::ParagraphicEqModel::kBands; ++i) {
            char item[32];
            // A comma precedes every item but the first, and %g keeps the shortest form:
            // amplitudes 0, 1.5 and -3 give band-amp=0,1.5,-3.
            std::snprintf(item, sizeof item, "%s%g", i ? "," : "", model.GetBand(i).*list.field);
            text += item;
        }
        std::fprintf(out, "%s=%s\n", list.option, text.c_str());
    }
}

}  // namespace

// Options may stand anywhere among the words. A later --yes or --no overrides an earlier one, and
// a repeated --values, --preset or --presets-file keeps the last, while every --set is kept.
int CmdPresets(int argc, char** argv) {
    ApplyOptions options;
    auto policy = platform::CliPrompter::Policy::None;
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        // Consumes the next argument by advancing i, or gives null when the option is the last
        // word.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--yes") {
            policy = platform::CliPrompter::Policy::Yes;
        } else if (a == "--no") {
            policy = platform::CliPrompter::Policy::No;
        } else if (a == "--set" || a == "--values" || a == "--preset" || a == "--presets-file") {
            const char* v = value();
            if (!v) return Usage(a + " needs a value");
            const std::string text = v;
            if (a == "--set") {
                const auto eq = text.find('=');
                if (eq == std::string::npos || eq == 0) return Usage("--set takes NAME=VALUE, not '" + text + "'");
                options.sets.emplace_back(text.substr(0, eq), text.substr(eq + 1));
            } else if (a == "--values") {
                std::vector<int> values;
                size_t at = 0;
                // The test at <= size lets an empty text or a trailing comma yield a last, empty
                // item, which is rejected below. For "3," the second pass starts at 2, equal to
                // the size, and reads an empty item.
                while (at <= text.size()) {
                    const size_t comma = text.find(',', at);
                    const std::string item = text.substr(at, comma == std::string::npos ? comma : comma - at);
                    char* end = nullptr;
                    const long n = std::strtol(item.c_str(), &end, 10);
                    // Rejects an empty item, characters after the digits and numbers outside int:
                    // "4x" stops strtol at x, and "3,,5" yields an empty middle item.
                    if (item.empty() || *end || n < INT32_MIN || n > INT32_MAX)
                        return Usage("--values takes comma-separated whole numbers, not '" + text + "'");
                    values.push_back(static_cast<int>(n));
                    if (comma == std::string::npos) break;
                    at = comma + 1;
                }
                options.values = values;
            } else if (a == "--preset") {
                options.preset = text;
            } else {
                std::error_code ec;
                const auto full = std::filesystem::absolute(text, ec);
                options.presetsFile = ec ? text : full.string();
            }
        } else if (a.rfind("--", 0) == 0) {
            // An operation's own options (the paragraphic equalizer's bands) go
            // with save; which operation is checked once it is known.
            const char* v = value();
            // Any other --NAME must be followed by a value and is stored under NAME without the
            // dashes. An unknown option with nothing after it is a usage error.
            if (!v) return Usage("unknown option '" + a + "' for presets");
            options.extra[a.substr(2)] = v;
        } else {
            words.push_back(a);
        }
    }
    if (words.empty()) return Usage("presets needs list, show, save or delete");
    const std::string what = words[0];
    const std::string& file = options.presetsFile;

    if (what == "list") {
        if (words.size() > 2) return Usage("presets list takes at most one OPERATION");
        std::vector<const engine::Operation*> ops;
        if (words.size() == 2) {
            const auto* op = PresetOperation(words[1]);
            if (!op) return kExitUsage;
            ops.push_back(op);
        } else {
            for (const auto& op : operations::ProgramOperations())
                if (!op.hidden && !PresetSectionName(op).empty()) ops.push_back(&op);
        }
        // The operation-name prefix is asked for only when no operation was given.
        return List(ops, file, words.size() == 1);
    }
    if (what != "show" && what != "save" && what != "delete") return Usage("unknown presets command '" + what + "'");
    if (words.size() != 3) return Usage("presets " + what + " takes OPERATION and NAME");
    const auto* op = PresetOperation(words[1]);
    if (!op) return kExitUsage;
    const std::string& name = words[2];
    platform::CliPrompter cli(policy);
    // The --yes or --no policy answers the store's confirmations, while this wrapper supplies NAME
    // and records refusals.
    NamedPrompter prompter(cli, name);
    presets::PresetStore store(prompter, file);
    presets::PresetList list;
    FillList(*op, store, list);

    // Inside this loop the binding's name is the option's name and hides NAME. Operation options
    // are accepted only by save, and only when the operation's extraOptions lists them; show and
    // delete reject every one.
    for (const auto& [name, value] : options.extra) {
        bool known = what == "save";
        if (known) {
            known = false;
            for (const auto& o : op->extraOptions) known |= o == name;
        }
        if (!known) return Usage("unknown option '--" + name + "' for presets " + what + " " + op->name);
    }
    if (what == "show") {
        if (options.values || options.preset || !options.sets.empty()) return Usage("presets show takes no settings");
        // A missing name is still selected, as -1. The at < 0 test short-circuits before anything
        // is loaded, and a nonzero load result also counts as no such preset.
        const int at = list.Find(name);
        presets::PresetValues record{};
        list.Select(at);
        if (at < 0 || store.LoadSelectedPreset(list, presets::AllTargets(record)) != 0) {
            Say("there is no preset '" + name + "' for " + op->name + " in " + store.File() +
                "; korvi-batch presets list " + op->name + " lists them");
            return kExitUsage;
        }
        PrintRecord(*op, record, stdout);
        // A fresh model serves only to tell whether the operation is the paragraphic equalizer. If
        // it is, its bands are read from the file's band sections under the same name, and a
        // failed read exits as failed.
        auto model = op->makeModel();
        if (auto* bands = dynamic_cast<effects::ParagraphicEqModel*>(model.get())) {
            if (!bands->LoadBandSections(store.File(), store.Section(), name, prompter)) return kExitFailed;
            PrintBands(*bands, stdout);
        }
        return kExitOk;
    }
    if (what == "save") {
        // A null model means the settings could not be applied; that is a usage error and nothing
        // is written.
        const auto model = BuildModel(*op, options, prompter);
        if (!model) return kExitUsage;
        const int at = list.Find(name);
        // An existing entry is selected before saving. A new name leaves the selection alone and
        // reaches the store through the name question that NamedPrompter answers.
        if (at >= 0) list.Select(at);
        // A nonzero result exits as cancelled when any question was declined, and as failed
        // otherwise.
        if (store.SavePreset(list, model->Record()) != 0) return prompter.Declined() ? kExitCancelled : kExitFailed;
        // Bands are written only once the record has saved. A failed band write is reported as the
        // store's write failure, with the output exit code.
        if (auto* bands = dynamic_cast<effects::ParagraphicEqModel*>(model.get());
            bands && !bands->SaveBandSections(store.File(), store.Section(), name)) {
            store.ReportWriteFailure();
            return kExitOutput;
        }
        Note("saved " + std::string(op->name) + " preset '" + name + "' in " + store.File());
        return kExitOk;
    }
    // delete
    if (options.values || options.preset || !options.sets.empty()) return Usage("presets delete takes no settings");
    const int at = list.Find(name);
    list.Select(at);
    if (at < 0) {
        // The store's own message for a name it does not have.
        prompter.Message("The Preset " + name + " was not found", "Delete Setting", platform::Icon::Warning);
        return kExitUsage;
    }
    // The paragraphic equalizer empties the bands it kept under the name, as its dialog does.
    auto model = op->makeModel();
    auto* bands = dynamic_cast<effects::ParagraphicEqModel*>(model.get());
    const bool deleted = bands ? bands->DeletePreset(store, list, prompter) : store.DeletePreset(list);
    // As with save, a declined confirmation exits as cancelled and any other failure as failed.
    if (!deleted) return prompter.Declined() ? kExitCancelled : kExitFailed;
    return kExitOk;
}

}  // namespace korvi::cli

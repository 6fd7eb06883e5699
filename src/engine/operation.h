// One operation as the rest of the program sees it: its name, its kernel, how
// its settings are made and what a run of it does to the destination. The
// program's own table lives above the kernels; the engine only runs entries.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/kernels.h"
#include "engine/run_state.h"
#include "engine/settings_model.h"

namespace korvi::platform {
class Prompter;
}

namespace korvi::engine {

// One entry of an operation's 11-integer preset record. The record holds
// what the dialog's control holds (tenths of a decibel, slider positions);
// people give and read the value in userUnit, and the mapping below is the
// one place that turns one into the other.
struct OperationValue {
    const char* name;
    const char* unit;  // of the stored value; "" for plain numbers and choices
    int min;
    int max;
    int opening;  // what the dialog shows when it opens
    const char* help;
    const char* userUnit = "";  // "": the stored unit is the user's
    double perUser = 1;         // stored = user x perUser, unless toUser is set
    // A mapping that is not a plain factor (slider positions); both or neither.
    double (*toUser)(int stored) = nullptr;
    double (*toStored)(double user) = nullptr;  // not yet rounded
    // Names for the values of a choice, "0 small|1 medium|2 large": typed in
    // place of the number and shown for it.
    const char* choices = nullptr;
};

// The value's name as typed after --set: blanks inside a figure ("62 Hz")
// dropped, others made hyphens ("gate-threshold").
std::string ValueKey(const OperationValue& value);
// Matches a typed name against ValueKey, ignoring case, blanks, '-' and '_'.
bool ValueKeyMatches(const OperationValue& value, const std::string& typed);
// The unit people use for the value ("" for plain numbers and choices).
std::string UserUnit(const OperationValue& value);
double StoredToUser(const OperationValue& value, int stored);
// The stored value for a user value, rounded to the nearest step; false when
// it falls outside the stored range.
bool UserToStored(const OperationValue& value, double user, int& stored);
// A stored value shown in user units, "+6.0 dB", "0.55", "1000 Hz".
std::string FormatUserValue(const OperationValue& value, int stored);
// "-50.0 dB .. 0.0 dB", from the stored range.
std::string UserRangeText(const OperationValue& value);
// The names of a choice's values ("small, medium, large"); empty for others.
std::string ChoiceNames(const OperationValue& value);
// Reads "6", "+6dB", "-3.5 dB", "2kHz", "250ms", "3:1" as a user value; a unit
// given must be the value's own (or kHz/ms/s where Hz/s/ms is); a choice also
// takes its names. False with a
// reason when the text is not a number or the unit is wrong.
bool ParseUserValue(const OperationValue& value, const std::string& text, double& user, std::string& why);

// What a script asks of an operation beyond the run itself.
struct OperationOptions {
    std::optional<std::vector<int>> values;  // the preset record, first entries given
    std::optional<std::string> preset;       // a stored preset by name
    std::string presetsFile;                 // empty: the user's presets file
    std::map<std::string, std::string> extra;  // the operation's own options, without "--"
};

using ModelFactory = std::unique_ptr<SettingsModel> (*)();
// Fills a fresh model from the options; false (with a message) refuses the run.
using ModelStep = bool (*)(SettingsModel& model, const OperationOptions& options, platform::Prompter& prompter);
// What the dialog does once its run is over.
using AfterRunFn = void (*)(Services& services, SettingsModel* model, bool sync, bool completed);

struct Operation {
    const char* name = "";  // the korvi-batch name
    int type = 0;           // OperationType
    KernelFn kernel = nullptr;
    const char* summary = "";
    ModelFactory makeModel = nullptr;  // none: the operation has no settings
    bool writesDestination = true;     // false: reads the source only
    bool changesLength = false;        // a sync-mode run may move what follows
    bool hidden = false;               // not offered to users (benchmarks, tests)
    // In place of the presets-file steps, for an operation whose dialog keeps
    // its values elsewhere.
    ModelStep loadModel = nullptr;
    // After the record is applied: the operation's extra options.
    ModelStep applyExtra = nullptr;
    std::vector<std::string> extraOptions{};  // accepted "--name VALUE"
    std::vector<std::string> extraFlags{};    // accepted "--name"
    const char* extraHelp = "";
    AfterRunFn afterRun = nullptr;
    std::vector<OperationValue> values{};  // in preset-record order
};

// The run engine finds operations by type here; registering a type again
// replaces its entry.
void RegisterOperation(const Operation& operation);
const Operation* FindOperation(int type);

// Lets a kernel take its own model type: the run's model is cast once per run,
// and a model of another type (or none) arrives as nullptr.
template <class Model, int (*Kernel)(KernelArgs&, Model*)>
int TypedKernel(KernelArgs& args) {
    return Kernel(args, args.model ? dynamic_cast<Model*>(args.model) : nullptr);
}

}  // namespace korvi::engine

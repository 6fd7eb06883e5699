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

// One entry of an operation's 11-integer preset record.
struct OperationValue {
    const char* name;
    const char* unit;  // "" for plain numbers and choices
    int min;
    int max;
    int opening;  // what the dialog shows when it opens
    const char* help;
};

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

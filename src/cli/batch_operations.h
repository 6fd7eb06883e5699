// How korvi-batch turns an operation name and its options into a run: each
// operation builds the same settings model its dialog uses.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/run_state.h"

namespace korvi::platform {
class Prompter;
}

namespace korvi::cli {

struct ApplyOptions {
    std::string operation;
    std::optional<std::vector<int>> values;  // --values: the dialog's preset record
    std::optional<std::string> preset;       // --preset NAME
    std::string presetsFile;                 // --presets-file PATH (empty: the user's presets file)
    std::map<std::string, std::string> extra;  // operation-specific options, without the leading "--"
    bool keepResidue = false;
};

struct SourceInfo {
    int channels = 1;
    uint32_t rate = 44100;
    uint32_t dataBytes = 0;
};

struct PreparedRun {
    int type = 0;
    int channelMode = -1;  // -1: 3 for a stereo source, 0 for mono
    engine::RunParams params{};
    std::shared_ptr<void> model;  // kept alive for the run; handed to the kernel
    bool sourceIsRead = true;     // false: the operation writes no destination
    // What the dialog does after its run (a warning, for example); optional.
    void (*afterRun)(engine::Services& services, bool sync, bool completed) = nullptr;
};

using PrepareFn = bool (*)(const ApplyOptions& options, const SourceInfo& source, PreparedRun& run,
                           platform::Prompter& prompter);

struct BatchOperation {
    const char* name;
    PrepareFn prepare;
    std::vector<std::string> extraOptions;  // accepted "--name VALUE" options
    std::vector<std::string> extraFlags;    // accepted "--name" switches
};

// The one list of operations korvi-batch knows.
const std::vector<BatchOperation>& BatchOperations();
const BatchOperation* FindBatchOperation(const std::string& name);

}  // namespace korvi::cli

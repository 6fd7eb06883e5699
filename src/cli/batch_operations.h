// How korvi-batch turns an operation of the table and its options into a run:
// each operation builds the same settings model its dialog uses.
#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "engine/operation.h"
#include "engine/run_state.h"

namespace korvi::platform {
class Prompter;
}

namespace korvi::cli {

struct ApplyOptions : engine::OperationOptions {
    std::string operation;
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
    std::shared_ptr<engine::SettingsModel> model;  // kept alive for the run; handed to the kernel
    bool sourceIsRead = true;                      // false: the operation writes no destination
    engine::AfterRunFn afterRun = nullptr;
};

// The model the operation's dialog would run with, from the options. False
// (with a message) when the options cannot be applied.
bool PrepareOperation(const engine::Operation& operation, const ApplyOptions& options, const SourceInfo& source,
                      PreparedRun& run, platform::Prompter& prompter);

// The operation's values, ranges, opening values and options, for --help.
void PrintOperationHelp(const engine::Operation& operation, std::FILE* out);

}  // namespace korvi::cli

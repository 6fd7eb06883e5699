// How korvi-batch turns an operation of the table and its options into a run:
// each operation builds the same settings model its dialog uses.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/operation.h"
#include "engine/run_state.h"

namespace korvi::platform {
class Prompter;
}

namespace korvi::cli {

struct ApplyOptions : engine::OperationOptions {
    std::string operation;
    bool keepResidue = false;
    // --set NAME=VALUE, in the order given, in the user's units.
    std::vector<std::pair<std::string, std::string>> sets;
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

// Checks a --values list against the operation's record: as many values as it
// describes, or a whole stored record of eleven; each described one in range.
// False with a message naming the value and its range.
bool CheckRecordValues(const engine::Operation& operation, const std::vector<int>& values, std::string& why);

// The record's entry a --set name means; -1 (with why) when none does.
int FindValue(const engine::Operation& operation, const std::string& name, std::string& why);
// Turns every --set into stored values of the record. False with why (the
// value, its range) when one is unknown, malformed or out of range.
bool ApplySets(const engine::Operation& operation, const std::vector<std::pair<std::string, std::string>>& sets,
               presets::PresetValues& record, std::string& why);

// The model the operation's dialog would run with, from the options. False
// (with a message) when the options cannot be applied.
bool PrepareOperation(const engine::Operation& operation, const ApplyOptions& options, const SourceInfo& source,
                      PreparedRun& run, platform::Prompter& prompter);

// The record the options give without running: opening values or the stored
// "Default", then --values or --preset, then --set. False with a message.
bool BuildRecord(const engine::Operation& operation, const ApplyOptions& options, presets::PresetValues& record,
                 platform::Prompter& prompter);
// The same, as the model itself (with the operation's own options applied);
// null with a message when the options cannot be applied.
std::shared_ptr<engine::SettingsModel> BuildModel(const engine::Operation& operation, const ApplyOptions& options,
                                                  platform::Prompter& prompter);

// The operation's values in the user's units, ranges, opening values and options.
void PrintOperationHelp(const engine::Operation& operation, std::FILE* out);
// One line per operation.
void PrintOperationList(std::FILE* out);
// The record as NAME=VALUE lines in user units, for presets show.
void PrintRecord(const engine::Operation& operation, const presets::PresetValues& record, std::FILE* out);

// The dialog's preset name ("EQ"), whose section is this + "Set"; empty for an
// operation that keeps no presets.
std::string PresetSectionName(const engine::Operation& operation);

}  // namespace korvi::cli

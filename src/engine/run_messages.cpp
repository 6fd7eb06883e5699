/*
 * Maps each RunMessage to its text, caption and icon, and passes that entry to the platform's
 * prompter. It shows the entry as a message, asks it as a question, or fills its text with a path.
 * The table is indexed by the enum's value, so its order must match RunMessage.
 */
#include "engine/run_messages.h"

namespace korvi::engine {

using platform::Icon;

namespace {

// Most entries use this caption; only the two questions have their own.
constexpr const char* kCaption = "Korvi32";

// In the order of RunMessage.
constexpr RunMessageText kTable[] = {
    {"Cannot Allocate global memory", kCaption, Icon::Warning},
    {"Cannot read input WAVE file", kCaption, Icon::Warning},
    {"Cannot write output WAVE file", kCaption, Icon::Warning},
    {"Error seeking to starting sample inf wave file", kCaption, Icon::Warning},
    {"The destination file is the source file. Choose another destination file.", kCaption, Icon::Warning},
    {"The destination file alreadys exists, do you want to overwrite %1", "File exists", Icon::Question},
    {"File is a mono file. Stereo input required for selected conversion", kCaption, Icon::Warning},
    {"File is a stereo file. Mono input is required for selected conversion", kCaption, Icon::Warning},
    {"Destination file is not long enough for sync mode writing, Do you want to append to the end of the file?",
     "Sync mode", Icon::Question},
    {"Unknown error", kCaption, Icon::Warning},
};
// Adding or removing an entry without changing the enum stops the build, instead of shifting every
// lookup after it.
static_assert(sizeof kTable / sizeof kTable[0] == kRunMessageCount, "one entry per RunMessage");

}  // namespace

// There is no bounds check, so id must be below kRunMessageCount.
const RunMessageText& RunMessageEntry(RunMessage id) { return kTable[id]; }

std::string RunMessageString(RunMessage id, const std::string& path) { return platform::FillMessage(kTable[id].text, path); }

void ShowRunMessage(platform::Prompter& prompter, RunMessage id) { platform::ShowMessage(prompter, kTable[id]); }

// The caller decides which answer goes on; RunFilter, for one, goes on only on Yes.
platform::Answer AskRunQuestion(platform::Prompter& prompter, RunMessage id, const std::string& path) {
    return platform::AskQuestion(prompter, kTable[id], path);
}

}  // namespace korvi::engine

// Runs one operation over the source range into a new or existing destination,
// or into the preview output.
// Results in this layer: RunResult codes (0 = kRunOk), printed by korvi-batch as
// result=N; the messages that go with them are in run_messages.h.
#pragma once
#include <string>

#include "engine/run_state.h"

namespace korvi::engine {
class SettingsModel;
}

namespace korvi::engine {

enum RunResult : int {
    kRunOk = 0,  // finished, cancelled, or a question declined
    kRunRefused = 1,
    kRunSeekFailed = 2,
    kRunNeedsMono = 4,
    kRunNeedsStereo = 5,
    kRunNoMemory = 6,
    kRunNoBuffer = 7,
    kRunWriteFailed = 8,
    kRunSourceFailed = 9,
};

// Runs the operation registered for type with the given settings. An empty
// destination path (every preview) or an operation that writes no destination
// means no destination file; a type without an operation finishes an empty one.
[[nodiscard]] int RunFilter(Services& services, const std::string& sourcePath, const std::string& destinationPath,
                            bool preview, int type, SettingsModel* model = nullptr);

// What the view's run command does, for a source/destination pair without a
// document: parameters, range, then RunFilter. Pressing Run or Preview while
// audio plays stops it instead.
struct RunRequest {
    int type = 0;
    bool preview = false;
    int channelMode = 0;
    RunParams params{};
    bool sync = false;
    int64_t start = 0;
    int64_t end = 0;  // 0: to the end of the source
    std::string source;
    std::string destination;
    SettingsModel* model = nullptr;  // the operation's settings, when it has them
};
[[nodiscard]] int RunOperationOnFiles(Services& services, const RunRequest& request);

}  // namespace korvi::engine

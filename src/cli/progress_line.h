// The run's progress as one line on standard error, redrawn in place: percent,
// elapsed and remaining time. Only for a terminal: a log or a pipe gets none.
#pragma once
#include <memory>

#include "engine/progress.h"

namespace korvi::platform {
class EventLoop;
}

namespace korvi::cli {

// While it lives, every run opens a progress line (when standard error is a
// terminal and the command is not --quiet). The line is drawn on the loop's
// thread, between blocks, like the desktop program's progress window.
class ProgressLine {
public:
    explicit ProgressLine(platform::EventLoop& loop);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

private:
    std::unique_ptr<engine::ProgressFactoryGuard> guard_;
};

}  // namespace korvi::cli

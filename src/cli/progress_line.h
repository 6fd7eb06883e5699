// The run's progress as one line on standard error, redrawn in place: percent,
// elapsed and remaining time. Only for a terminal: a log or a pipe gets none.
#pragma once
#include <chrono>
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

// The same line for work that reports its own fraction done (an import):
// drawn from the caller's thread at most five times a second, on a terminal
// and without --quiet only, and cleared when it ends.
class FractionLine {
public:
    FractionLine();
    ~FractionLine();
    FractionLine(const FractionLine&) = delete;
    FractionLine& operator=(const FractionLine&) = delete;
    void Update(double fraction);

private:
    bool active_ = false;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace korvi::cli

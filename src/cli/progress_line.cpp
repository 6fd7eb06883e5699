/*
 * Draws one self-overwriting progress line on standard error. ProgressLine installs a factory
 * whose TerminalProgress windows each run a ticker thread. The ticker posts a redraw to the event
 * loop every 200 ms, so the percent is read on the loop's thread. FractionLine instead throttles
 * its caller's Update calls itself. Both erase the line at the end if they drew it.
 */
#include "cli/progress_line.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "cli/cli_common.h"
#include "platform/event_loop.h"

namespace korvi::cli {
namespace {

using Clock = std::chrono::steady_clock;

std::string Clock_(double seconds) {
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// "  7%  elapsed 0:03  remaining 0:40", redrawn over itself.
void DrawLine(int percent, double elapsed) {
    std::string remaining = "--:--";
    // Remaining time assumes a steady rate: 3 s elapsed at 7% gives 3 * 93 / 7 = 39.9 s, shown as
    // 0:40. At 0% it stays --:--, which also avoids a division by zero.
    if (percent > 0) remaining = Clock_(elapsed * (100 - percent) / percent);
    std::fprintf(stderr, "\r%3d%%  elapsed %s  remaining %s\033[K", percent, Clock_(elapsed).c_str(),
                 remaining.c_str());
    std::fflush(stderr);
}

// One run's line. A ticker thread asks the loop for a redraw five times a
// second; the drawing itself reads the run's state on the loop's thread.
class TerminalProgress final : public engine::ProgressWindow {
public:
    explicit TerminalProgress(platform::EventLoop& loop) : loop_(loop), start_(Clock::now()) {
        alive_ = std::make_shared<std::atomic<bool>>(true);
        // The lambda keeps its own copy of the shared flag. A redraw posted just before
        // destruction and run after it therefore sees false and skips Draw.
        ticker_ = std::thread([this, alive = alive_] {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!stop_) {
                if (wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_; })) break;
                loop_.Post([this, alive] {
                    if (*alive) Draw();
                });
            }
        });
    }
    // The flag goes false before the ticker is stopped and joined, so draws still queued on the
    // loop do nothing. The line is cleared only if something was drawn.
    ~TerminalProgress() override {
        *alive_ = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        ticker_.join();
        if (drawn_) std::fputs("\r\033[K", stderr);
    }

private:
    void Draw() {
        DrawLine(engine::ProgressPercent(), std::chrono::duration<double>(Clock::now() - start_).count());
        drawn_ = true;
    }

    platform::EventLoop& loop_;
    Clock::time_point start_;
    std::shared_ptr<std::atomic<bool>> alive_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool drawn_ = false;
    std::thread ticker_;
};

}  // namespace

ProgressLine::ProgressLine(platform::EventLoop& loop) {
    if (Quiet() || !::isatty(STDERR_FILENO)) return;
    guard_ = std::make_unique<engine::ProgressFactoryGuard>(
        [&loop]() -> std::unique_ptr<engine::ProgressWindow> { return std::make_unique<TerminalProgress>(loop); });
}

ProgressLine::~ProgressLine() = default;

FractionLine::FractionLine()
    : active_(!Quiet() && ::isatty(STDERR_FILENO)), start_(Clock::now()), last_(start_) {}

FractionLine::~FractionLine() {
    if (drawn_) std::fputs("\r\033[K", stderr);
}

void FractionLine::Update(double fraction) {
    if (!active_) return;
    const auto now = Clock::now();
    // last_ starts at start_, so the first line appears only after 200 ms, and calls in between
    // are dropped.
    if (now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    // Fractions are clamped and truncated: 0.537 gives 53, and anything at or past 1 gives 100.
    const int percent = fraction <= 0 ? 0 : (fraction >= 1 ? 100 : static_cast<int>(fraction * 100));
    DrawLine(percent, std::chrono::duration<double>(now - start_).count());
    drawn_ = true;
}

}  // namespace korvi::cli

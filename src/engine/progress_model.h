// The progress window of every run, without the toolkit: what it shows and
// what its timer tick and Cancel do. The desktop program draws it.
#pragma once
#include <cstdint>
#include <string>

#include "engine/progress.h"

namespace korvi::engine {

class ProgressModel final : public engine::ProgressWindow {
public:
    static constexpr int kTimerId = 42;
    static constexpr int kTimerMs = 1200;

    // Opened by the engine once the range and read position are set.
    ProgressModel();

    static const char* Caption() { return "Mirel Progress"; }
    static const char* TotalLabel() { return "Total samples to process:"; }
    static const char* PercentLabel() { return "Percent Done"; }
    static const char* CancelLabel() { return "Cancel"; }

    // Frames in the range, fixed when the window opens.
    const std::string& TotalText() const { return total_; }
    const std::string& PercentText() const { return percentText_; }
    int BarPosition() const { return percent_; }  // 0..100
    bool TimerRunning() const { return timer_; }
    // Cancel or closing the window: the run stops and the window goes away.
    bool Closed() const { return closed_; }

    void OnTimer();
    void Cancel();

private:
    void SetPercent(int percent);

    std::string total_;
    std::string percentText_;
    int percent_ = 0;
    bool timer_ = true;
    bool closed_ = false;
};

}  // namespace korvi::engine

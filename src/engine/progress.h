// The progress of the run in progress, for the progress window.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace korvi::engine {

// Percent of the range read so far (0 when the range is empty).
int ProgressPercent();
// The "Total samples to process:" figure: frames in the range.
uint32_t ProgressTotalFrames();

// A window that shows the progress; destroyed when the run ends.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
};
using ProgressFactory = std::function<std::unique_ptr<ProgressWindow>()>;
// The desktop program installs a factory; without one, runs show nothing.
void SetProgressFactory(ProgressFactory factory);
std::unique_ptr<ProgressWindow> CreateProgressWindow();

}  // namespace korvi::engine

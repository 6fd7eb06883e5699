// The progress of the run in progress, for the progress window.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/hook_stack.h"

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
// The factory under every guard; without one, runs show nothing.
void SetProgressFactory(ProgressFactory factory);
std::unique_ptr<ProgressWindow> CreateProgressWindow();

platform::HookStack<ProgressFactory>& ProgressFactories();
// A window's factory for as long as the guard lives.
class ProgressFactoryGuard {
public:
    explicit ProgressFactoryGuard(ProgressFactory factory) : guard_(ProgressFactories(), std::move(factory)) {}

private:
    platform::HookStack<ProgressFactory>::Guard guard_;
};

}  // namespace korvi::engine

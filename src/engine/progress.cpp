/*
 * Works out the run's progress from the shared block stream's byte range and read position, and
 * makes the progress window through a stack of factories. SetProgressFactory sets the stack's base
 * entry, a guard adds one for its own lifetime, and CreateProgressWindow calls the current one.
 */
#include "engine/progress.h"

#include "engine/run_state.h"
#include "wavefile/block_stream.h"

namespace korvi::engine {
platform::HookStack<ProgressFactory>& ProgressFactories() {
    static platform::HookStack<ProgressFactory> factories;
    return factories;
}

int ProgressPercent() {
    const auto& s = wavefile::gStream;
    if (s.rangeEnd <= s.rangeStart) return 0;
    // Worked in double so the product cannot wrap: rangeStart 1000, rangeEnd 3000 and readPos 2000
    // give 1000 * 100 / 2000 = 50.
    double pct = (static_cast<double>(s.readPos) - s.rangeStart) * 100.0 / (static_cast<double>(s.rangeEnd) - s.rangeStart);
    if (pct < 0) pct = 0;
    return static_cast<int>(pct);
}

uint32_t ProgressTotalFrames() {
    const auto& s = wavefile::gStream;
    if (s.rangeEnd <= s.rangeStart) return 0;
    // Bytes per frame are 4 for stereo and 2 for mono, so a 8000-byte stereo range is 2000 frames.
    return (s.rangeEnd - s.rangeStart) / (gRun.stereo ? 4u : 2u);
}

void SetProgressFactory(ProgressFactory factory) { ProgressFactories().SetBase(std::move(factory)); }

std::unique_ptr<ProgressWindow> CreateProgressWindow() {
    const ProgressFactory factory = ProgressFactories().Current();
    return factory ? factory() : nullptr;
}

}  // namespace korvi::engine

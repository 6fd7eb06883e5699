// The seam between the engine and the wave-output device for previews. The
// audio library installs the real output; without one, previews cannot start.
#pragma once
#include <cstdint>
#include <functional>

#include "engine/run_state.h"
#include "platform/hook_stack.h"
#include "wavefile/wave_file.h"

namespace korvi::engine {

class PreviewOutput {
public:
    virtual ~PreviewOutput() = default;
    // Opens the device paused with the destination format; 0 on success.
    [[nodiscard]] virtual int Open(Services& services, const wavefile::PcmWaveFormat& format, uint32_t rangeBytes) = 0;
    // Queues the current buffer (last = 1: only what was written) and makes a
    // fresh one current in gStream.pvNext / pvEnd; 0 = the preview must stop.
    [[nodiscard]] virtual int Submit(int last) = 0;
    // Stops and closes the device, returning every buffer.
    virtual void Stop() = 0;
};

// The output under every guard: the audio library's device, for the process.
void SetPreviewOutput(PreviewOutput* output);
PreviewOutput* GetPreviewOutput();

platform::HookStack<PreviewOutput*>& PreviewOutputs();
// Another output (a test's, a meter's) for as long as the guard lives.
class PreviewOutputGuard {
public:
    explicit PreviewOutputGuard(PreviewOutput* output);

private:
    platform::HookStack<PreviewOutput*>::Guard guard_;
};

[[nodiscard]] int OpenPreviewOutput(Services& services, const wavefile::PcmWaveFormat& format, uint32_t rangeBytes);
void StopPreviewOutput();

// The playback engine's end-of-data position for the output of a run whose
// length differs from its range: the kernel reports the bytes it produced
// (two per sample value).
using PlaybackEndHook = std::function<void(uint64_t producedBytes)>;
// The hook under every guard.
void SetPlaybackEndHook(PlaybackEndHook hook);
void ReportPlaybackEnd(uint64_t producedBytes);

platform::HookStack<PlaybackEndHook>& PlaybackEndHooks();
class PlaybackEndHookGuard {
public:
    explicit PlaybackEndHookGuard(PlaybackEndHook hook) : guard_(PlaybackEndHooks(), std::move(hook)) {}

private:
    platform::HookStack<PlaybackEndHook>::Guard guard_;
};

}  // namespace korvi::engine

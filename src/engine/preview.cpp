#include "engine/preview.h"

#include "engine/audio_state.h"
#include "platform/prompter.h"
#include "wavefile/block_stream.h"

namespace korvi::engine {
namespace {

PreviewOutput* Output() { return PreviewOutputs().Current(); }

// The block stream reaches the output through these while a preview runs.
// They ask for the output in charge at each call, so an output whose guard
// went away in the middle of a run is never called again.
void ConnectStream() {
    auto& stream = wavefile::gStream;
    stream.previewPlaying = [] { return Output() != nullptr && gAudioState == kAudioPlaying; };
    stream.submitPreview = [](int last) {
        PreviewOutput* out = Output();
        return out ? out->Submit(last) : 0;
    };
}

}  // namespace

platform::HookStack<PreviewOutput*>& PreviewOutputs() {
    static platform::HookStack<PreviewOutput*> outputs;
    return outputs;
}

PreviewOutputGuard::PreviewOutputGuard(PreviewOutput* output) : guard_(PreviewOutputs(), output) {
    ConnectStream();
}

void SetPreviewOutput(PreviewOutput* output) {
    PreviewOutputs().SetBase(output);
    auto& stream = wavefile::gStream;
    stream.previewPlaying = nullptr;
    stream.submitPreview = nullptr;
    if (Output()) ConnectStream();
}
PreviewOutput* GetPreviewOutput() { return Output(); }

int OpenPreviewOutput(Services& services, const wavefile::PcmWaveFormat& format, uint32_t rangeBytes) {
    PreviewOutput* out = Output();
    if (!out) {
        services.prompter.Message("NO AUDIO OUTPUT DEVICE is available.", "Wave open device",
                                  platform::Icon::Warning);
        return 1;
    }
    return out->Open(services, format, rangeBytes);
}

void StopPreviewOutput() {
    if (PreviewOutput* out = Output()) out->Stop();
}

platform::HookStack<PlaybackEndHook>& PlaybackEndHooks() {
    static platform::HookStack<PlaybackEndHook> hooks;
    return hooks;
}

void SetPlaybackEndHook(PlaybackEndHook hook) { PlaybackEndHooks().SetBase(std::move(hook)); }

void ReportPlaybackEnd(uint64_t producedBytes) {
    // A copy: the hook may close the window whose guard holds it.
    const PlaybackEndHook hook = PlaybackEndHooks().Current();
    if (hook) hook(producedBytes);
}

}  // namespace korvi::engine

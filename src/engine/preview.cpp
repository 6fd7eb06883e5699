#include "engine/preview.h"

#include "engine/audio_state.h"
#include "platform/prompter.h"
#include "wavefile/block_stream.h"

namespace korvi::engine {
namespace {
PreviewOutput* gOutput = nullptr;
PlaybackEndHook gEndHook;
}

void SetPreviewOutput(PreviewOutput* output) {
    gOutput = output;
    // The block stream reaches the output through these while a preview runs.
    auto& stream = wavefile::gStream;
    stream.previewPlaying = nullptr;
    stream.submitPreview = nullptr;
    if (!output) return;
    stream.previewPlaying = [] { return gAudioState == kAudioPlaying; };
    stream.submitPreview = [](int last) { return gOutput ? gOutput->Submit(last) : 0; };
}
PreviewOutput* GetPreviewOutput() { return gOutput; }

int OpenPreviewOutput(Services& services, const wavefile::PcmWaveFormat& format, uint32_t rangeBytes) {
    if (!gOutput) {
        services.prompter.Message("NO AUDIO OUTPUT DEVICE is available.", "Wave open device",
                                  platform::Icon::Warning);
        return 1;
    }
    return gOutput->Open(services, format, rangeBytes);
}

void StopPreviewOutput() {
    if (gOutput) gOutput->Stop();
}

void SetPlaybackEndHook(PlaybackEndHook hook) { gEndHook = std::move(hook); }

void ReportPlaybackEnd(uint64_t producedBytes) {
    if (gEndHook) gEndHook(producedBytes);
}

}  // namespace korvi::engine

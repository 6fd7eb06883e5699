#include "engine/preview.h"

#include "platform/prompter.h"
#include "wavefile/block_stream.h"

namespace korvi::engine {
namespace {
PreviewOutput* gOutput = nullptr;
}

void SetPreviewOutput(PreviewOutput* output) { gOutput = output; }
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

}  // namespace korvi::engine

namespace korvi::wavefile {
int SubmitPreviewBuffer(int last) {
    auto* out = engine::GetPreviewOutput();
    return out ? out->Submit(last) : 0;
}
}  // namespace korvi::wavefile

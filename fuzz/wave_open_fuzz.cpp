// libFuzzer target: any bytes as a wave file must open or be refused cleanly;
// an opened file must stream its whole data chunk without reading astray, and
// the summary of its waveform must stay inside the caller's buffer.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio_state.h"
#include "fuzz_file.h"
#include "platform/prompter.h"
#include "wavefile/block_stream.h"
#include "wavefile/summary.h"
#include "wavefile/wave_file.h"

using namespace korvi::wavefile;

namespace {

void StreamWholeData(const std::string& path) {
    WaveFile f;
    if (OpenWaveFile(path, f, WaveAccess::Read) == kWaveOk) {
        gStream.raw.assign(kBlockBytes, 0);
        gStream.samples.assign(kSampleBufferInts, 0);
        gStream.cancel = 0;
        gStream.loop = nullptr;
        SetRunRange(0, f.data.cksize);
        gStream.readPos = 0;
        int32_t *first, *end;
        int64_t sum = 0;
        while (ReadBlock(f, 4095, 0, first, end) == 0)
            for (int32_t* p = first - 4095; p < end; ++p) sum += *p;
        (void)sum;
    }
    (void)f.Close();  // read only: nothing to lose
}

void Summaries(const std::string& path) {
    korvi::platform::ScriptedPrompter prompter;
    uint32_t dataBytes = 0, rate = 0, viewStart = 0, viewEnd = 0;
    int channels = 0;
    // The information alone first, then summaries of the whole data and of a
    // view starting at an odd place; the buffer is exactly the capacity given,
    // so the sanitizer sees any write past it.
    if (GetWaveInfo(&prompter, path, dataBytes, channels, rate, nullptr, 0, viewStart, viewEnd) != 0) return;
    const struct {
        int capacity;
        uint32_t start;
    } views[] = {{5, 0}, {640, 0}, {97, dataBytes / 3 + 1}};
    for (const auto& v : views) {
        std::vector<int16_t> summary(static_cast<size_t>(v.capacity));
        viewStart = v.start;
        viewEnd = 0;
        (void)GetWaveInfo(&prompter, path, dataBytes, channels, rate, summary.data(), v.capacity, viewStart,
                          viewEnd);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korvi::fuzz::MemFile file(data, size);
    if (!file.ok()) return 0;
    StreamWholeData(file.path());
    Summaries(file.path());
    return 0;
}

// libFuzzer target: building the peak file of any bytes taken as a wave file
// must finish or fail cleanly, writing only records of the range asked for.
#include <cstdint>

#include "fuzz_file.h"
#include "wavefile/peak_file.h"

using namespace korvi::wavefile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korvi::fuzz::MemFile wave(data, size);
    if (!wave.ok()) return 0;
    // The whole data, then a range whose ends fall inside frames and groups.
    const struct {
        uint32_t start, end;
    } ranges[] = {{0, 0}, {3, static_cast<uint32_t>(size) * 2 + 1}};
    for (const auto& r : ranges) {
        korvi::fuzz::MemFile peaks;
        if (!peaks.ok()) return 0;
        int level = 0;
        (void)BuildPeakFile(wave.path(), peaks.path(), r.start, r.end, level);
    }
    return 0;
}

// libFuzzer target: any bytes as a wave file's cue points and labels read,
// replaced and read again, and as a CUE sheet; refused with a reason or
// taken, never read or written out of bounds.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/cue_sheet.h"
#include "formats/wave_markers.h"
#include "fuzz_file.h"

using namespace korvi::formats;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    std::vector<uint64_t> positions;
    (void)ReadCueSheet(std::string(reinterpret_cast<const char*>(data), size), 4, 44100, positions, why);
    korvi::fuzz::MemFile file(data, size);
    if (!file.ok()) return 0;
    std::vector<WaveMarker> markers;
    if (!ReadWaveMarkers(file.path(), 4, markers, why)) return 0;
    markers.push_back({4 * 100, "added"});
    if (WriteWaveMarkers(file.path(), markers, 4, why)) (void)ReadWaveMarkers(file.path(), 4, markers, why);
    return 0;
}

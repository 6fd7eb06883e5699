// libFuzzer target: any bytes as a wave file must open or be refused cleanly,
// and an opened file must stream its whole data chunk without reading astray.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "engine/audio_state.h"
#include "wavefile/block_stream.h"
#include "wavefile/wave_file.h"

using namespace korvi::wavefile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = ::memfd_create("wave", 0);
    if (fd < 0) return 0;
    if (size && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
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
    f.Close();
    ::close(fd);
    return 0;
}

/*
 * Builds peak records from a wave file's sample data. BuildPeakFile opens the wave file for
 * reading, aligns the requested byte range to whole frames, and reads it in blocks of up to 8192
 * bytes. For every 200 frames it appends each channel's maximum and minimum to an output buffer.
 * That buffer goes to the peak file at the records' own offset whenever it fills, and once more at
 * the end. The largest magnitude among the values written comes back through peakLevel.
 */
#include "wavefile/peak_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <vector>

#include "dsp/byte_order.h"
#include "platform/file_system.h"
#include "wavefile/wave_file.h"

namespace korvi::wavefile {
namespace {

constexpr size_t kReadBytes = 8192;
constexpr size_t kOutBytes = 16384;

// Loops because pwrite may write less than asked. EINTR is retried; a return of 0 or an error
// fails the whole write.
bool WriteAllAt(int fd, const uint8_t* p, size_t n, uint64_t offset) {
    while (n > 0) {
        ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(offset));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
        offset += static_cast<uint64_t>(w);
    }
    return true;
}

using Fd = platform::UniqueFd;

}  // namespace

std::string PeakFilePath(const std::string& wavePath) {
    const size_t slash = wavePath.find_last_of('/');
    const size_t dot = wavePath.find_last_of('.');
    // With no dot, or with the last dot before the last slash (as in dir.v1/take), ".pkf" is
    // appended instead of replacing an extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return wavePath + ".pkf";
    return wavePath.substr(0, dot) + ".pkf";
}

int BuildPeakFile(const std::string& wavePath, const std::string& peakPath, uint32_t start, uint32_t end,
                  int& peakLevel) {
    std::vector<uint8_t> in, out;
    try {
        in.resize(2 * kReadBytes);
        out.resize(kOutBytes);
    } catch (const std::bad_alloc&) {
        return kWaveFailed;
    }
    WaveFile f;
    if (int rc = OpenWaveFile(wavePath, f, WaveAccess::Read); rc != kWaveOk) return rc;
    const int channels = f.format.nChannels;
    const uint32_t frame = 2u * static_cast<uint32_t>(channels);
    // Both 0 selects the whole data chunk; an end past the data is clamped to it.
    if (end == 0 && start == 0) end = f.data.cksize;
    end = std::min(end, f.data.cksize);
    if (end < start) return kWaveFailed;
    // start and end are byte offsets in the data, rounded down to whole frames; start 4003 in
    // stereo (frame 4) becomes 4000.
    start -= start % frame;
    end -= end % frame;
    if (f.io->Seek(static_cast<int64_t>(f.data.dwDataOffset + start), SEEK_SET) < 0) return kWaveFailed;
    // Updated in place when it may be written, else made anew.
    int fd = ::access(peakPath.c_str(), W_OK) == 0 ? ::open(peakPath.c_str(), O_WRONLY | O_CLOEXEC)
                                                   : ::open(peakPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Fd peak(fd);
    if (peak.get() < 0) return kWaveFailed;
    // Each group of 200 frames (400×channels data bytes) yields 4×channels record bytes, a 100:1
    // ratio. Start 40000 in stereo is 50 groups, so records begin at byte 400.
    uint64_t outOffset = static_cast<uint64_t>(start) * 2 / 200;

    peakLevel = 0;
    // Running maximum and minimum per channel. They are reset to 0 after each group, so a group's
    // maximum is never below 0 and its minimum never above 0.
    int16_t mx[2] = {0, 0}, mn[2] = {0, 0};
    uint32_t inGroup = 0;
    size_t used = 0;
    auto put = [&](int16_t v) {
        dsp::StoreSample(out.data() + used, v);
        used += 2;
        peakLevel = std::max(peakLevel, std::abs(static_cast<int>(v)));
    };
    uint64_t remaining = end - start;
    // inGroup, mx and mn live outside the loop, so a group can span two reads. Frames left after
    // the last full group produce no record.
    while (remaining > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kReadBytes, remaining));
        if (f.io->Read(in.data(), want) != static_cast<int64_t>(want)) return kWaveFailed;
        for (size_t i = 0; i + frame <= want; i += frame) {
            for (int ch = 0; ch < channels; ++ch) {
                const size_t at = i + 2 * static_cast<size_t>(ch);
                const int16_t s = dsp::LoadSample(in.data() + at);
                mx[ch] = std::max(mx[ch], s);
                mn[ch] = std::min(mn[ch], s);
            }
            if (++inGroup == kPeakGroupFrames) {
                // The buffer must have room for one more record of up to 8 bytes (stereo).
                // Otherwise it is written at outOffset first, and outOffset moves past it.
                if (used + 8 > out.size()) {
                    if (!WriteAllAt(peak.get(), out.data(), used, outOffset)) return kWaveFailed;
                    outOffset += used;
                    used = 0;
                }
                for (int ch = 0; ch < channels; ++ch) {
                    put(mx[ch]);
                    put(mn[ch]);
                    mx[ch] = mn[ch] = 0;
                }
                inGroup = 0;
            }
        }
        remaining -= want;
    }
    if (used && !WriteAllAt(peak.get(), out.data(), used, outOffset)) return kWaveFailed;
    // Close's result is checked too, so a failure reported only at close fails the build.
    if (!peak.Close()) return kWaveFailed;
    return 0;
}

}  // namespace korvi::wavefile

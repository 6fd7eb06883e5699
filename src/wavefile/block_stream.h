// Block reader and sample writer shared by every kernel: blocks of 8192 source
// bytes as 32-bit samples with a look-back window into the previous block, and
// a clipping writer that stores straight into the destination's file buffer or
// the preview output.
#pragma once
#include <cstdint>
#include <vector>

#include "dsp/byte_order.h"
#include "wavefile/wave_file.h"

namespace korvi::platform {
class EventLoop;
}

namespace korvi::wavefile {

constexpr int kBlockBytes = 8192;
constexpr int kBlockSamples = 4096;
constexpr int kSampleBufferInts = 24576;
constexpr int kBlockArea = 16384;  // index of the block's first sample

// Per-run streaming state; one run at a time.
struct StreamState {
    uint32_t rangeStart = 0;
    uint32_t rangeEnd = 0;
    uint32_t readPos = 0;
    std::vector<uint8_t> raw;       // one block as read
    std::vector<int32_t> samples;   // history area, block area, spare
    int cancel = 0;
    int clip = 0;
    // Set when a read failed or came up short inside the range: the run must
    // not pass the samples it got off as the whole range.
    int readFailed = 0;
    int loopPreview = 1;
    platform::EventLoop* loop = nullptr;
    // Preview output: the slot for the next sample and the end of the buffer.
    int16_t* pvNext = nullptr;
    int16_t* pvEnd = nullptr;
    // Installed by whatever plays previews: whether one is playing now (a
    // looping preview then reads its range again), and where a full preview
    // buffer goes (it returns 0 when the preview must stop).
    bool (*previewPlaying)() = nullptr;
    int (*submitPreview)(int last) = nullptr;
};
extern StreamState gStream;

// Sets the range end, and the start with its lowest bit cleared, when both are non-negative.
void SetRunRange(int64_t start, int64_t end);

// What ReadBlock returns besides the cancel flag's value.
enum BlockRead : int { kBlockReady = 0, kBlockFinished = 1, kBlockFailed = 2 };
// kBlockReady: a block is ready in [first, end); kBlockFinished: the range is
// finished; kBlockFailed: the source could not be read (gStream.readFailed is
// set); otherwise the cancel flag. Every value but kBlockReady ends a loop.
[[nodiscard]] int ReadBlock(WaveFile& source, int historyCount, int lookAhead, int32_t*& first, int32_t*& end);

int RequestCancel();

// Hands the full preview buffer on and makes a fresh one current; 0 = stop
// (also when nothing plays previews).
[[nodiscard]] int SubmitPreviewBuffer(int last);

// Flushes a full destination buffer; false when the write failed.
[[nodiscard]] bool AdvanceWriteBuffer(WaveFile& destination, IoInfo& info);

// Slow paths of the writers: flush or hand on the full buffer, then store.
[[nodiscard]] int WriteSampleRefill(WaveFile* destination, IoInfo* info, int32_t value);

// Clips to 16 bits (noting it) and stores one sample. Non-zero = go on.
[[nodiscard]] inline int WriteSample(WaveFile* destination, IoInfo* info, int32_t value) {
    StreamState& s = gStream;
    if (s.cancel) return 1;
    if (value > 32767) {
        value = 32767;
        s.clip = 1;
    } else if (value < -32768) {
        value = -32768;
        s.clip = 1;
    }
    // The cancel flag only changes while events are dispatched, which the fast
    // path never does, so it needs no second look there.
    if (destination) {
        uint8_t* at = info->pchNext;
        if (at >= info->pchEndWrite) return WriteSampleRefill(destination, info, value);
        // A 16-bit store (the buffer is even-aligned and samples are in host
        // order): unlike byte stores it cannot alias the run state, so the
        // compiler keeps that in registers across the kernel's loop.
        *reinterpret_cast<int16_t*>(at) = static_cast<int16_t>(value);
        info->pchNext = at + 2;
    } else {
        int16_t* at = s.pvNext;
        if (at >= s.pvEnd) return WriteSampleRefill(destination, info, value);
        *at = static_cast<int16_t>(value);
        s.pvNext = at + 1;
    }
    return 1;
}

// Writes count values as count WriteSample calls would (clipping, the clip
// flag, nothing stored once cancelled), a buffer's worth at a time.
[[nodiscard]] int WriteBlock(WaveFile* destination, IoInfo* info, const int32_t* values, size_t count);

// As WriteSample without clipping (the value is truncated to 16 bits) and
// without the entry test of the cancel flag.
[[nodiscard]] inline int WriteSampleUnclipped(WaveFile* destination, IoInfo* info, int32_t value) {
    if (destination) {
        if (info->pchNext >= info->pchEndWrite) return WriteSampleRefill(destination, info, value);
        dsp::StoreSample(info->pchNext, value);
        info->pchNext += 2;
    } else {
        if (gStream.pvNext >= gStream.pvEnd) return WriteSampleRefill(destination, info, value);
        *gStream.pvNext++ = static_cast<int16_t>(value);
    }
    return gStream.cancel ? 0 : 1;
}

}  // namespace korvi::wavefile

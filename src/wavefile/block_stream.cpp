/*
 * Moves 16-bit sample blocks between wave files and the processing loop, using the shared gStream
 * state. SetRunRange fixes the byte range that ReadBlock walks. ReadBlock widens each block to
 * int32 behind a copy of the previous block's tail, and can restart the range while a preview
 * loops. WriteBlock and WriteSampleRefill clamp values back to 16 bits and write them either into
 * the destination's write buffer or into the preview buffer, recording any clipping. RequestCancel
 * sets the flag that every one of these routines checks.
 */
#include "wavefile/block_stream.h"
#include "wavefile/edit_intent.h"

#include <cstdio>
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/event_loop.h"

namespace korvi::wavefile {

StreamState gStream;
static_assert(std::endian::native == std::endian::little, "wave samples are read and written in host order");

// Negative bounds leave the range unchanged. The start is rounded down to an even byte (1001
// becomes 1000) so reads stay on sample boundaries. The end is not rounded.
void SetRunRange(int64_t start, int64_t end) {
    if (start < 0 || end < 0) return;
    gStream.rangeEnd = static_cast<uint32_t>(end);
    gStream.rangeStart = static_cast<uint32_t>(start) & ~1u;
}

int SubmitPreviewBuffer(int last) { return gStream.submitPreview ? gStream.submitPreview(last) : 0; }

int RequestCancel() {
    gStream.cancel = 1;
    return 1;
}

int ReadBlock(WaveFile& source, int historyCount, int, int32_t*& first, int32_t*& end) {
    StreamState& s = gStream;
    // Pending events are handled once per block so the window stays responsive and a cancel
    // request can arrive.
    if (s.loop) s.loop->DrainPending();
    EditBlockWritten();  // a test may stop the process here
    if (s.readPos >= s.rangeEnd) {
        // At the range end, reading restarts from rangeStart only while looping is on, the preview
        // is playing and nothing cancelled. Otherwise the return value 1 means finished.
        bool looping = s.loopPreview && s.previewPlaying && s.previewPlaying() && !s.cancel;
        if (!looping) return 1;
        if (source.io->Seek(static_cast<int64_t>(source.data.dwDataOffset + s.rangeStart), SEEK_SET) < 0) {
            s.readFailed = 1;
            return kBlockFailed;
        }
        s.readPos = s.rangeStart;
        if (s.readPos >= s.rangeEnd) return 1;
    }
    int32_t* buf = s.samples.data();
    if (historyCount > kBlockArea) historyCount = kBlockArea;
    // The last historyCount samples of the previous block are copied directly in front of the
    // block area, capped at kBlockArea, so processing can look back across the block boundary.
    if (historyCount > 0) {
        const int32_t* from = buf + (kBlockArea + kBlockSamples - historyCount);
        int32_t* to = buf + (kBlockArea - historyCount);
        for (int i = 0; i < historyCount; ++i) to[i] = from[i];
    }
    int64_t got = source.io->Read(s.raw.data(), kBlockBytes);
    // The opener clamps the range to the bytes present, so coming up short
    // inside it means the file shrank or the device failed, not the end.
    const uint64_t wanted = std::min<uint64_t>(kBlockBytes, s.rangeEnd - s.readPos);
    // Only the bytes still inside the range must arrive. For example, with 300 bytes left, any
    // read of at least 300 bytes passes.
    if (got < 0 || static_cast<uint64_t>(got) < wanted) {
        s.readFailed = 1;
        return kBlockFailed;
    }
    const uint8_t* raw = s.raw.data();
    int32_t* block = buf + kBlockArea;
    const int count = static_cast<int>(got / 2);
    for (int i = 0; i < count; ++i) block[i] = dsp::LoadSample(raw + 2 * i);
    first = block;
    // On the last block, end covers the remaining bytes divided by 2, and readPos is pinned at
    // rangeEnd so the next call takes the end-of-range path.
    if (static_cast<uint64_t>(s.readPos) + kBlockBytes < s.rangeEnd) {
        s.readPos += kBlockBytes;
        end = first + kBlockSamples;
    } else {
        end = first + (s.rangeEnd - s.readPos) / 2;
        s.readPos = s.rangeEnd;
    }
    // 0 means continue, and a set cancel flag tells the caller to stop.
    return s.cancel;
}

// Called when the buffer is full. It advances the destination's write buffer, or submits the
// preview buffer, and then stores one value. It returns 0 on failure or cancel.
int WriteSampleRefill(WaveFile* destination, IoInfo* info, int32_t value) {
    if (destination) {
        if (!AdvanceWriteBuffer(*destination, *info)) return 0;
        dsp::StoreSample(info->pchNext, value);
        info->pchNext += 2;
    } else {
        if (!SubmitPreviewBuffer(0)) return 0;
        *gStream.pvNext++ = static_cast<int16_t>(value);
    }
    return gStream.cancel ? 0 : 1;
}

int WriteBlock(WaveFile* destination, IoInfo* info, const int32_t* values, size_t count) {
    StreamState& s = gStream;
    size_t done = 0;
    while (done < count) {
        if (s.cancel) return 1;
        int16_t* at;
        size_t room;
        if (destination) {
            at = reinterpret_cast<int16_t*>(info->pchNext);
            room = static_cast<size_t>(info->pchEndWrite - info->pchNext) / 2;
        } else {
            at = s.pvNext;
            room = static_cast<size_t>(s.pvEnd - s.pvNext);
        }
        // With no room left, a single value goes through the refill path, which makes fresh room.
        // The next pass then resumes the bulk copy.
        if (room == 0) {
            // Full: the per-sample path flushes or hands the buffer on.
            if (!WriteSampleRefill(destination, info, std::clamp(values[done], -32768, 32767))) return 0;
            if (values[done] > 32767 || values[done] < -32768) s.clip = 1;
            ++done;
            continue;
        }
        const size_t n = std::min(room, count - done);
        const int32_t* from = values + done;
        // Written so that it vectorises: a clamp per value, a min/max for the clip flag.
        int32_t lowest = 0, highest = 0;
        for (size_t i = 0; i < n; ++i) {
            const int32_t v = from[i];
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
            at[i] = static_cast<int16_t>(std::min(std::max(v, -32768), 32767));
        }
        if (lowest < -32768 || highest > 32767) s.clip = 1;
        if (destination)
            info->pchNext += 2 * n;
        else
            s.pvNext += n;
        done += n;
    }
    return s.cancel ? 0 : 1;
}

// Marks the buffer dirty and then asks the file's io to advance it. The result is true only when
// that call returns kRiffOk.
bool AdvanceWriteBuffer(WaveFile& destination, IoInfo& info) {
    info.dirty = true;
    return destination.io->Advance(info, true) == kRiffOk;
}

}  // namespace korvi::wavefile

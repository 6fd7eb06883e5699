#include "wavefile/summary.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dsp/byte_order.h"
#include "platform/event_loop.h"
#include "platform/file_system.h"
#include "platform/prompter.h"
#include "wavefile/wave_file.h"

namespace korvi::wavefile {

uint32_t gDisplayLimitBytes = 3000000;

namespace {

// The earlier value stays on equal magnitude.
inline void Fold(int16_t& e, int16_t v) {
    if (std::abs(static_cast<int>(e)) < std::abs(static_cast<int>(v))) e = v;
}

// Collects emitted values; values past the capacity are dropped.
struct Emitter {
    int16_t* out;
    int capacity;
    int at = 0;
    void Emit(int16_t v) {
        if (at < capacity) out[at] = v;
        ++at;
    }
};

}  // namespace

int GetWaveInfo(platform::Prompter* prompter, const std::string& path, uint32_t& dataBytes, int& channels,
                uint32_t& rate, int16_t* summary, int capacity, uint32_t& viewStart, uint32_t& viewEnd,
                const SummaryPump* pump) {
    WaveFile f;
    int rc = OpenWaveFile(path, f, WaveAccess::Read);
    if (rc != kWaveOk) {
        if (prompter) ReportWaveFileError(*prompter, rc);
        return rc;
    }
    dataBytes = f.data.cksize;
    channels = f.format.nChannels;
    rate = f.format.nSamplesPerSec;
    if (capacity <= 4) return kWaveOk;
    if (!summary) {
        if (prompter)
            prompter->Message("Pointer to peak data array not valid, peak array not built", "WaveInfo",
                              platform::Icon::Warning);
        return kWaveInternal;
    }
    std::fill(summary, summary + capacity, int16_t{0});

    const uint32_t frame = channels == 2 ? 4u : 2u;
    const bool toDataEnd = viewEnd == 0 || viewEnd >= dataBytes;
    uint32_t end = viewEnd == 0 ? dataBytes : std::min(viewEnd, dataBytes);
    end -= end % frame;
    uint32_t start = viewStart - viewStart % frame;
    if (start > end) start = end;
    uint64_t span = end - start;
    const uint64_t n2 = 2ull * static_cast<uint64_t>(capacity);
    uint64_t n = static_cast<uint64_t>(capacity);
    if (span < n2) {
        span = std::max<uint64_t>(span, 16ull * static_cast<uint64_t>(channels));
        n = span / 2;
    }
    uint64_t h = span / (2 * n);
    if (toDataEnd && span >= n2) {
        // A view that reaches the end of the data keeps it, so a whole file is
        // shown whole: the windows are rounded up instead and the last, partial
        // one is given out too (at most n values in all).
        h = (span + 2 * n - 1) / (2 * n);
    } else {
        // Whole windows only; a view raised to the minimum width never reaches past the data.
        uint64_t shortened = start + n * h * 2;
        end = static_cast<uint32_t>(std::min<uint64_t>(shortened, dataBytes));
    }
    const bool flushLast = toDataEnd && span >= n2;
    viewStart = start;
    viewEnd = end;

    if (f.io->Seek(static_cast<int64_t>(f.data.dwDataOffset + start), SEEK_SET) < 0) {
        if (prompter) prompter->Message("Cannot read the Wave file", "Error", platform::Icon::Warning);
        dataBytes = 1;
        channels = 1;
        rate = 1;
        return kWaveOk;
    }

    std::vector<uint8_t> block(2 * kSummaryBlockBytes);
    Emitter emit{summary, capacity};
    int16_t e = 0, eL = 0, eR = 0;
    uint64_t c = 0;
    bool left = true;
    uint64_t read = 0;
    const uint64_t total = end - start;
    auto emitRestart = [&](int16_t l, int16_t r) {
        if (left) {
            emit.Emit(eL);
            eL = l;
        } else {
            emit.Emit(eR);
            eR = r;
        }
        left = !left;
    };
    while (read < total) {
        if (read > gDisplayLimitBytes) break;
        if (pump) {
            if (pump->loop) pump->loop->DrainPending();
            if (pump->cancel && *pump->cancel) {
                (void)f.Close();  // read only: nothing to lose
                return kSummaryCancelled;
            }
        }
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kSummaryBlockBytes, total - read));
        if (f.io->Read(block.data(), want) != static_cast<int64_t>(want)) {
            (void)f.Close();  // read only: nothing to lose
            return kWaveUnsupportedFormat;
        }
        const uint8_t* p = block.data();
        if (channels == 1) {
            for (size_t i = 0; i + 1 < want; i += 2) {
                const int16_t s = dsp::LoadSample(p + i);
                if (c < h) {
                    Fold(e, s);
                } else {
                    emit.Emit(e);
                    e = s;
                    c = 0;
                }
                ++c;
            }
        } else {
            for (size_t i = 0; i + 3 < want; i += 4) {
                const int16_t l = dsp::LoadSample(p + i);
                const int16_t r = dsp::LoadSample(p + i + 2);
                if (c < h) {
                    Fold(eL, l);
                } else {
                    emitRestart(l, r);
                    c = 0;
                }
                ++c;
                if (c < h) {
                    Fold(eR, r);
                } else {
                    emitRestart(l, r);
                    c = 0;
                }
                ++c;
            }
        }
        read += want;
    }
    // A window's value is given out when the next one starts; the last window
    // of a view that reaches the data's end has no next one.
    if (flushLast && read >= total && c > 0) emit.Emit(channels == 1 ? e : (left ? eL : eR));
    return kWaveOk;
}

std::string FreeSpaceText(const std::string& path, uint64_t* freeBytes) {
    auto free = platform::FreeBytes(path);
    if (freeBytes) *freeBytes = free.value_or(0);
    if (!free) return std::string();
    return FormatFreeSpace(*free);
}

std::string FormatFreeSpace(uint64_t v) {
    char text[64];
    if (v < 1000)
        std::snprintf(text, sizeof text, "%ldbytes", static_cast<long>(v));
    else if (v <= 999999)
        std::snprintf(text, sizeof text, "%5.1fKB", static_cast<double>(v) / 1024.0);
    else
        std::snprintf(text, sizeof text, " %7.1fMB", static_cast<double>(v) / 1048576.0);
    return text;
}

}  // namespace korvi::wavefile

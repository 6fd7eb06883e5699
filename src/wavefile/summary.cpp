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

namespace {

// The windows one summary uses: where reading starts and ends, the samples
// per window and whether the last, partial window is given out too.
struct SummaryPlan {
    uint32_t start = 0, end = 0;
    uint64_t window = 0;
    bool flushLast = false;
};

SummaryPlan PlanSummary(uint32_t dataBytes, int channels, int capacity, uint32_t viewStart, uint32_t viewEnd) {
    SummaryPlan plan;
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
    plan.start = start;
    plan.end = end;
    plan.window = h;
    plan.flushLast = toDataEnd && span >= n2;
    return plan;
}

// Bytes a summary reads from its start: all of its range, or blocks until
// the display limit has been passed.
uint64_t BytesToRead(const SummaryPlan& plan) {
    const uint64_t total = plan.end - plan.start;
    const uint64_t limited = (static_cast<uint64_t>(gDisplayLimitBytes) / kSummaryBlockBytes + 1) * kSummaryBlockBytes;
    return std::min(total, limited);
}

enum class ReadOutcome { Done, Cancelled, Failed };

// Folds the planned range into summary[0 .. capacity); read(buffer, bytes)
// fills a block or returns false.
template <class Read>
ReadOutcome Summarize(const SummaryPlan& plan, int channels, int16_t* summary, int capacity, Read&& read,
                      const SummaryPump* pump) {
    std::vector<uint8_t> block(2 * kSummaryBlockBytes);
    Emitter emit{summary, capacity};
    const uint64_t h = plan.window;
    int16_t e = 0, eL = 0, eR = 0;
    uint64_t c = 0;
    bool left = true;
    uint64_t done = 0;
    const uint64_t total = plan.end - plan.start;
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
    while (done < total) {
        if (done > gDisplayLimitBytes) break;
        if (pump) {
            if (pump->loop) pump->loop->DrainPending();
            if (pump->cancel && *pump->cancel) return ReadOutcome::Cancelled;
        }
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kSummaryBlockBytes, total - done));
        const uint8_t* p = read(block.data(), done, want);
        if (!p) return ReadOutcome::Failed;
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
        done += want;
    }
    // A window's value is given out when the next one starts; the last window
    // of a view that reaches the data's end has no next one.
    if (plan.flushLast && done >= total && c > 0) emit.Emit(channels == 1 ? e : (left ? eL : eR));
    return ReadOutcome::Done;
}

}  // namespace

int GetWaveInfo(platform::Prompter* prompter, const std::string& path, uint32_t& dataBytes, int& channels,
                uint32_t& rate, int16_t* summary, int capacity, uint32_t& viewStart, uint32_t& viewEnd,
                const SummaryPump* pump, SummaryHead* keep) {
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

    const SummaryPlan plan = PlanSummary(dataBytes, channels, capacity, viewStart, viewEnd);
    viewStart = plan.start;
    viewEnd = plan.end;

    if (f.io->Seek(static_cast<int64_t>(f.data.dwDataOffset + plan.start), SEEK_SET) < 0) {
        if (prompter) prompter->Message("Cannot read the Wave file", "Error", platform::Icon::Warning);
        dataBytes = 1;
        channels = 1;
        rate = 1;
        return kWaveOk;
    }

    // What is read from the data's start may be kept for later summaries.
    const bool keeping = keep && plan.start == 0 && BytesToRead(plan) <= kSummaryHeadLimit;
    if (keep) *keep = SummaryHead();
    std::vector<uint8_t> head;
    if (keeping) head.reserve(static_cast<size_t>(BytesToRead(plan)));
    auto fromFile = [&](uint8_t* buffer, uint64_t, size_t want) -> const uint8_t* {
        if (f.io->Read(buffer, want) != static_cast<int64_t>(want)) return nullptr;
        if (keeping) head.insert(head.end(), buffer, buffer + want);
        return buffer;
    };
    const ReadOutcome outcome = Summarize(plan, channels, summary, capacity, fromFile, pump);
    (void)f.Close();  // read only: nothing to lose
    if (outcome == ReadOutcome::Cancelled) return kSummaryCancelled;
    if (outcome == ReadOutcome::Failed) return kWaveUnsupportedFormat;
    if (keeping) {
        keep->bytes = std::move(head);
        keep->dataBytes = dataBytes;
        keep->channels = channels;
        keep->valid = true;
    }
    return kWaveOk;
}

bool SummarizeHead(const SummaryHead& head, int16_t* summary, int capacity, uint32_t& viewStart, uint32_t& viewEnd) {
    if (!head.valid || capacity <= 4 || !summary) return false;
    const SummaryPlan plan = PlanSummary(head.dataBytes, head.channels, capacity, viewStart, viewEnd);
    if (plan.start + BytesToRead(plan) > head.bytes.size()) return false;
    std::fill(summary, summary + capacity, int16_t{0});
    auto fromMemory = [&](uint8_t*, uint64_t offset, size_t) -> const uint8_t* {
        return head.bytes.data() + plan.start + offset;
    };
    (void)Summarize(plan, head.channels, summary, capacity, fromMemory, nullptr);
    viewStart = plan.start;
    viewEnd = plan.end;
    return true;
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

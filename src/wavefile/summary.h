// Waveform summaries: per window of a file's visible range, the sample of
// largest magnitude, read straight from the data chunk; and the free-space text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace korvi::platform {
class EventLoop;
class Prompter;
}  // namespace korvi::platform

namespace korvi::wavefile {

// Bytes after which reading for one summary stops ("DispLimit" megabytes).
extern uint32_t gDisplayLimitBytes;
constexpr uint32_t kSummaryBlockBytes = 8192;

// GetWaveInfo with a summary request: besides the data length, channels and
// rate, fills summary[0 .. capacity) for [viewStart, viewEnd) (an end of 0 is
// the end of the data) and gives back the view end shortened to whole windows.
// A capacity of 4 or less asks for the information only. Returns 0 or a
// result code (open errors are reported).
//
// A summary of a long view keeps the window responsive through pump: its
// event loop is drained before each block is read, and when *cancel has been
// set (by an event handled there, or before) reading stops and the result is
// kSummaryCancelled, with the summary only partly filled.
struct SummaryPump {
    platform::EventLoop* loop = nullptr;
    const bool* cancel = nullptr;
};
constexpr int kSummaryCancelled = 199;

// The data bytes a summary from the data's start read, kept so that later
// summaries inside them (zooms and scrolls of a file the display limit does
// not cut short, or the part it covers) need no reading.
struct SummaryHead {
    std::vector<uint8_t> bytes;  // data bytes [0, bytes.size())
    uint32_t dataBytes = 0;
    int channels = 1;
    bool valid = false;
};
// Heads longer than this (a display limit raised far) are not kept.
constexpr uint64_t kSummaryHeadLimit = 64ull << 20;

// keep: when given, filled with what a summary starting at the data's start
// read (and emptied otherwise).
[[nodiscard]] int GetWaveInfo(platform::Prompter* prompter, const std::string& path, uint32_t& dataBytes,
                              int& channels, uint32_t& rate, int16_t* summary, int capacity, uint32_t& viewStart,
                              uint32_t& viewEnd, const SummaryPump* pump = nullptr, SummaryHead* keep = nullptr);

// The summary GetWaveInfo would give for [viewStart, viewEnd), computed from
// a kept head without touching the file; false when the bytes it needs were
// not all kept.
[[nodiscard]] bool SummarizeHead(const SummaryHead& head, int16_t* summary, int capacity, uint32_t& viewStart,
                                 uint32_t& viewEnd);

// The free bytes of the file system holding path, as the status bar shows them
// ("512bytes", "976.6KB", "     1.0MB"); *freeBytes gets the count (0 when
// nothing could be queried, with an empty text).
std::string FreeSpaceText(const std::string& path, uint64_t* freeBytes = nullptr);
std::string FormatFreeSpace(uint64_t freeBytes);

}  // namespace korvi::wavefile

/*
 * Formats the status-pane texts for one side of a document. MakeStatusTexts fills every field and
 * enables the panes, leaving the free space empty when no byte count is given.
 */
#include "view/status_texts.h"

#include <cstdio>

#include "wavefile/summary.h"

namespace korvi::view {

// Any count other than 1 reads as Stereo.
std::string ChannelsText(int channels) { return channels == 1 ? "Mono" : "Stereo"; }

std::string RateText(uint32_t rate) {
    char text[32];
    // 44100 gives " 44.1kHz".
    std::snprintf(text, sizeof text, "%5.1fkHz", rate * 0.001);
    return text;
}

std::string TimeText(double seconds) {
    char text[48];
    // 0.25 s shows as " 250.0ms" and 1.5 s as "  1.50".
    if (seconds < 1.0) std::snprintf(text, sizeof text, "%6.1fms", seconds * 1000.0);
    else std::snprintf(text, sizeof text, "%6.2f", seconds);
    return text;
}

StatusTexts MakeStatusTexts(int channels, uint32_t rate, double seconds, std::optional<uint64_t> freeBytes) {
    StatusTexts s;
    s.enabled = true;
    s.channels = ChannelsText(channels);
    s.rate = RateText(rate);
    s.time = TimeText(seconds);
    if (freeBytes) s.freeSpace = wavefile::FormatFreeSpace(*freeBytes);
    return s;
}

}  // namespace korvi::view

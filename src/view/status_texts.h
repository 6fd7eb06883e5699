// The texts of the frame's four information panes for the active document
// window: channels and rate of its current side, a time, and the free space
// where temporary files go.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace korvi::view {

// "Mono" or "Stereo".
std::string ChannelsText(int channels);
// "%5.1fkHz" of the rate in kilohertz.
std::string RateText(uint32_t rate);
// Below a second "%6.1fms" of milliseconds, else "%6.2f" seconds.
std::string TimeText(double seconds);

struct StatusTexts {
    bool enabled = false;  // no document window: blank and disabled panes
    std::string channels;
    std::string rate;
    std::string time;
    std::string freeSpace;  // empty when it cannot be read
};

// The panes for a side with this format, a time in seconds and the free bytes
// of the temporary directory's file system (none when unknown).
StatusTexts MakeStatusTexts(int channels, uint32_t rate, double seconds, std::optional<uint64_t> freeBytes);

}  // namespace korvi::view

/*
 * Checks the status-bar text helpers: the channel, rate and time labels kept to fixed widths, and
 * the bundle MakeStatusTexts builds from channels, rate, seconds and an optional free-space byte
 * count.
 */
#include "view/status_texts.h"

#include <gtest/gtest.h>

namespace korvi::view {
namespace {

TEST(StatusTexts, PaneTexts) {
    EXPECT_EQ("Mono", ChannelsText(1));
    EXPECT_EQ("Stereo", ChannelsText(2));
    EXPECT_EQ(" 44.1kHz", RateText(44100));
    EXPECT_EQ("  8.0kHz", RateText(8000));
    EXPECT_EQ("192.0kHz", RateText(192000));
    // Below one second the time is shown in milliseconds, eight characters wide; from 1.0 on it is
    // shown as seconds with two decimals.
    EXPECT_EQ("   0.0ms", TimeText(0.0));
    EXPECT_EQ(" 999.0ms", TimeText(0.999));
    EXPECT_EQ("  1.00", TimeText(1.0));
    EXPECT_EQ("3600.50", TimeText(3600.5));
}

TEST(StatusTexts, FreeSpaceIsBlankWhenUnknown) {
    auto s = MakeStatusTexts(2, 48000, 2.5, std::nullopt);
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ("Stereo", s.channels);
    EXPECT_EQ(" 48.0kHz", s.rate);
    EXPECT_EQ("  2.50", s.time);
    EXPECT_EQ("", s.freeSpace);
    // 512 bytes; 999,999 bytes are 976.6 KB of 1024 bytes; 1,000,000 bytes are shown in MB.
    EXPECT_EQ("512bytes", MakeStatusTexts(1, 44100, 0, 512).freeSpace);
    EXPECT_EQ("976.6KB", MakeStatusTexts(1, 44100, 0, 999999).freeSpace);
    EXPECT_EQ("     1.0MB", MakeStatusTexts(1, 44100, 0, 1000000).freeSpace);
    EXPECT_EQ("     2.0MB", MakeStatusTexts(1, 44100, 0, 2 * 1048576).freeSpace);
    // A default-built bundle starts disabled.
    EXPECT_FALSE(StatusTexts{}.enabled);
}

}  // namespace
}  // namespace korvi::view

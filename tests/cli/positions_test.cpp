// Positions in time, frames and bytes, as every command takes them.
#include <gtest/gtest.h>

#include "cli/cli_common.h"

namespace korvi::cli {
namespace {

// A frame is 2 bytes per channel here: 5512f is 5512×4 bytes in stereo and 5512×2 in mono. Times
// become frames at the given rate, for example 1:02.5 is 62.5 s × 44100 = 2756250 frames.
// Fractions go to the nearest frame, so 0.0001 s × 8000 = 0.8 gives 1 frame, which is 2 bytes.
TEST(Positions, TimesFramesAndBytesBecomeWholeFrames) {
    struct Case {
        const char* text;
        int channels;
        uint32_t rate;
        uint64_t bytes;
    };
    const Case cases[] = {
        {"0", 2, 44100, 0},
        {"1000", 2, 44100, 1000},
        {"1001", 2, 44100, 1000},     // bytes go down to their frame
        {"1003", 1, 8000, 1002},
        {"5512f", 2, 44100, 5512 * 4},
        {"5512f", 1, 44100, 5512 * 2},
        {"12.5s", 2, 44100, 551250 * 4},
        {"1s", 1, 8000, 16000},
        {"0.0001s", 1, 8000, 2},      // 0.8 frames: the nearest frame
        {"0.00006s", 1, 8000, 0},     // 0.48 frames
        {"1:02.5", 2, 44100, 2756250 * 4},
        {"0:07.5", 1, 48000, 360000 * 2},
        {"1:00:00", 1, 8000, 3600ull * 8000 * 2},
        {"10:00", 2, 44100, 600ull * 44100 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Seeded with a value no case expects, so a success that leaves bytes unwritten fails.
        uint64_t bytes = 12345;
        std::string why;
        ASSERT_TRUE(ParsePosition(c.text, c.channels, c.rate, bytes, why)) << why;
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST(Positions, AnythingElseIsRefusedWithTheFormsThatWork) {
    // Refused here: signs, fractional bytes or frames, minute or second fields past 59, more than
    // three fields, stray spaces or suffixes, and nan or inf.
    for (const char* text : {"", "-5", "+5", "1.5", "12.5x", "s", "f", "1.5f", "-1s", "1:60", "1:2:3:4", "1:61:00",
                             "a:05", " 5", "1e3s x", "nan s", "infs"}) {
        SCOPED_TRACE(text);
        uint64_t bytes = 7;
        std::string why;
        EXPECT_FALSE(ParsePosition(text, 2, 44100, bytes, why));
        EXPECT_NE(why.find("give data bytes, 5512f frames, 12.5s seconds or 1:02.5"), std::string::npos) << why;
        // A refusal leaves the output value untouched.
        EXPECT_EQ(bytes, 7u);
    }
}

}  // namespace
}  // namespace korvi::cli

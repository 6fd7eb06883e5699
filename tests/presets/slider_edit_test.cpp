/*
 * Tests SliderEdit, which ties a value range to a control position from 0 to 10000, with the
 * maximum at position 0 and the minimum at 10000. The mapping is linear or, when the fourth
 * argument is 1, logarithmic. The edit text shows the value divided by the fifth argument.
 * Attaching returns 1 when the range is accepted. After that, scroll codes, SetValue and
 * SetEditText all move the value and the position together, clamped to the range.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "presets/slider_edit.h"

using korvi::presets::SliderEdit;

TEST(SliderEdit, LogarithmicPairPlacesValuesByTheirLogarithm) {
    SliderEdit pair;
    ASSERT_EQ(pair.AttachTrackbar(5, 20000, 1000, 1, 1), 1);
    // ln 200 over ln 4000 is about 0.6389, so 10000 less 6389 gives 3611 after truncation.
    const int expected =
        static_cast<int>(10000.0 - 10000.0 * (std::log(1000.0) - std::log(5.0)) / (std::log(20000.0) - std::log(5.0)));
    EXPECT_EQ(expected, 3611);
    EXPECT_EQ(pair.Position(), 3611);
    EXPECT_EQ(pair.PositionOf(20000), 0);
    EXPECT_EQ(pair.PositionOf(5), 10000);
    pair.SetEditText("1000");
    EXPECT_EQ(pair.GetValue(), 1000);
}

TEST(SliderEdit, LinearPairHasItsMaximumAtTheTopAndArrowsMoveByAtLeastOne) {
    SliderEdit pair;
    ASSERT_EQ(pair.AttachTrackbar(2, 100, 2, 0, 1), 1);
    // Value 2 is the minimum, so its position is the bottom, 10000.
    EXPECT_EQ(pair.Position(), 10000);
    EXPECT_EQ(pair.EditText(), "2");
    EXPECT_EQ(pair.PositionOf(100), 0);
    // The span of 98 is less than the 10000 positions, yet one line step still changes the value
    // by 1.
    pair.OnScroll(SliderEdit::kLineUp, 0);
    EXPECT_EQ(pair.GetValue(), 3);
    pair.OnScroll(SliderEdit::kLineDown, 0);
    EXPECT_EQ(pair.GetValue(), 2);
    pair.OnScroll(SliderEdit::kLineDown, 0);  // already at the bottom
    EXPECT_EQ(pair.GetValue(), 2);
    pair.OnScroll(SliderEdit::kTop, 0);
    EXPECT_EQ(pair.GetValue(), 100);
    pair.OnScroll(SliderEdit::kLineUp, 0);
    EXPECT_EQ(pair.GetValue(), 100);
    pair.OnScroll(SliderEdit::kBottom, 0);
    EXPECT_EQ(pair.GetValue(), 2);
}

TEST(SliderEdit, EveryScrollCodeOnAWideRange) {
    // 0..20000: slope exactly -0.5, and the line step becomes ceil(20001 / 10000) = 3.
    SliderEdit pair;
    ASSERT_EQ(pair.AttachTrackbar(0, 20000, 10000, 0, 1), 1);
    EXPECT_EQ(pair.Step(), 3);
    EXPECT_EQ(pair.Position(), 5000);
    struct Case {
        int code, thumb, from, expect;
    } cases[] = {
        {SliderEdit::kLineUp, 0, 10000, 10006},   // position 5000 - 3
        {SliderEdit::kLineDown, 0, 10000, 9994},  // position 5000 + 3
        {SliderEdit::kPageUp, 0, 10000, 12000},   // position 4000
        {SliderEdit::kPageDown, 0, 10000, 8000},  // position 6000
        {SliderEdit::kThumbPosition, 2500, 10000, 15000},
        {SliderEdit::kThumbTrack, 9000, 10000, 2000},
        {SliderEdit::kTop, 0, 10000, 20000},
        {SliderEdit::kBottom, 0, 10000, 0},
        {SliderEdit::kPageDown, 0, 19000, 17000},
        {SliderEdit::kPageUp, 0, 19000, 20000},  // beyond the top: clamped
        {8, 0, 10000, 10000},                    // unknown code: ignored
    };
    for (const auto& c : cases) {
        pair.SetValue(c.from);
        pair.OnScroll(c.code, c.thumb);
        EXPECT_EQ(pair.GetValue(), c.expect) << "code " << c.code;
        EXPECT_EQ(pair.Position(), (20000 - c.expect) / 2) << "code " << c.code;
    }
    // The step only applies above 10000 values of span.
    ASSERT_EQ(pair.AttachTrackbar(-1000, 9000, 0, 0, 1), 1);
    EXPECT_EQ(pair.Step(), 1);
}

TEST(SliderEdit, EditTextShowsTheScaledValue) {
    SliderEdit pair;
    ASSERT_EQ(pair.AttachTrackbar(0, 300, 150, 0, 100), 1);
    // A scale above 1 gives two decimals in a field six wide; scale 1 shows the bare integer.
    EXPECT_EQ(pair.EditText(), "  1.50");
    ASSERT_EQ(pair.AttachTrackbar(-200, 200, -5, 0, 10), 1);
    EXPECT_EQ(pair.EditText(), " -0.50");
    ASSERT_EQ(pair.AttachTrackbar(-200, 200, -20, 0, 1), 1);
    EXPECT_EQ(pair.EditText(), "-20");
    // 500 is clamped to the maximum 200, which sits at position 0.
    pair.SetValue(500);
    EXPECT_EQ(pair.EditText(), "200");
    EXPECT_EQ(pair.Position(), 0);
}

TEST(SliderEdit, GetValueRoundsToOneDecimalThenTruncates) {
    struct Case {
        int scale;
        const char* text;
        int expect;
    } cases[] = {
        {100, "0.29", 29},                                         // 0.29 * 100 is just below 29
        {100, "0.07", 7},   {10, "1.96", 19},                      // truncated, not rounded
        {10, "12.34", 123}, {10, "-1.55", -15},                    // toward zero
        {10, "0.06", 0},    {1, "7", 7},        {10, "999", 500},  // above the range
        {10, "-999", -500}, {10, "abc", 0},     {10, "nan", -500},
    };
    for (const auto& c : cases) {
        SliderEdit pair;
        ASSERT_EQ(pair.AttachTrackbar(-500, 500, 0, 0, c.scale), 1);
        pair.SetEditText(c.text);
        EXPECT_EQ(pair.GetValue(), c.expect) << c.text << " / " << c.scale;
    }
}

TEST(SliderEdit, SpanLimitAndDetachedPairs) {
    SliderEdit pair;
    // A span of 32767 is accepted. The -1 to 32767 span of 32768 is refused, which leaves the pair
    // detached with a value of 0.
    EXPECT_EQ(pair.AttachScrollBar(0, 32767, 5, 0, 1), 1);
    EXPECT_EQ(pair.Attached(), SliderEdit::Control::ScrollBar);
    EXPECT_EQ(pair.GetValue(), 5);
    SliderEdit wide;
    EXPECT_EQ(wide.AttachTrackbar(-1, 32767, 5, 0, 1), 0);
    EXPECT_EQ(wide.Attached(), SliderEdit::Control::None);
    EXPECT_EQ(wide.GetValue(), 0);
    pair.Detach();
    EXPECT_EQ(pair.GetValue(), 0);
    // A logarithmic pair with 0 as its minimum maps from 1.
    SliderEdit log0;
    // Value 0 at the minimum still maps to the bottom, 10000.
    ASSERT_EQ(log0.AttachTrackbar(0, 100, 0, 1, 1), 1);
    EXPECT_EQ(log0.Position(), 10000);
    EXPECT_EQ(log0.PositionOf(100), 0);
}

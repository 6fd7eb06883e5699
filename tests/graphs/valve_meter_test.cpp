// The valve meter's rectangles, worked out by hand for a 20 x 108 frame:
// well {2,2,17,105}, inner {5,5,14,102}: 98 rows, bottom edge 103, zero at
// row 5 + 98 / 2 = 54. A level v lies trunc(98 * (v + 1) / 2) rows above 103.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graphs/valve_meter.h"

namespace korvi::graphs {
namespace {

bool Same(const PixelRect& a, const PixelRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(ValveMeter, WellInnerRectangleAndZeroLine) {
    const ValveMeterLayout m = LayoutValveMeter({0, 0, 19, 107}, -0.1, 0.1);
    ASSERT_TRUE(m.hasWell);
    ASSERT_TRUE(m.hasInner);
    EXPECT_TRUE(Same(m.well, {2, 2, 17, 105}));
    EXPECT_TRUE(Same(m.inner, {5, 5, 14, 102}));
    EXPECT_EQ(54, m.zeroY);
    // An odd number of rows: {5,5,14,101} has 97, the middle one is 5 + 48.
    EXPECT_EQ(53, LayoutValveMeter({0, 0, 19, 106}, 0, 0).zeroY);
    // Placed anywhere, the frame's own offset carries through.
    const ValveMeterLayout moved = LayoutValveMeter({100, 40, 119, 147}, -1, 1);
    EXPECT_TRUE(Same(moved.bar, {105, 45, 114, 142}));
    EXPECT_EQ(94, moved.zeroY);
}

TEST(ValveMeter, BarFromTheHighLevelDownToTheLowOne) {
    const struct {
        double low, high;
        PixelRect bar;
        const char* why;
    } cases[] = {
        {-1.0, 1.0, {5, 5, 14, 102}, "the whole curve: every inner row"},
        {-0.5, 0.5, {5, 30, 14, 78}, "98*1.5/2 = 73.5 -> 73 rows up (top 30), 98*0.5/2 = 24.5 -> 24 (bottom edge 79)"},
        {0.5, -0.5, {5, 30, 14, 78}, "the order of the two does not matter"},
        {0.0, 0.2, {5, 45, 14, 53}, "0 is 49 rows up (bottom edge 54), 98*1.2/2 = 58.8 -> 58 rows up (top 45)"},
        {-3.0, 2.5, {5, 5, 14, 102}, "beyond both ends: clipped to the inner rectangle"},
        {0.5, 0.5, {5, 30, 14, 31}, "min == max: two rows from the level down"},
        {0.3, 0.31, {5, 39, 14, 40}, "63.7 -> 63 and 64.19 -> 64 rows up: one row grows to two"},
        {1.0, 1.0, {5, 5, 14, 6}, "held at the top: two rows at the top"},
        {-1.0, -1.0, {5, 101, 14, 102}, "held at the bottom: the two bottom rows, not nothing"},
        {1.5, 1.5, {5, 5, 14, 6}, "past the top"},
        {-4.0, -2.0, {5, 101, 14, 102}, "wholly below the bottom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const ValveMeterLayout m = LayoutValveMeter({0, 0, 19, 107}, c.low, c.high);
        ASSERT_TRUE(m.hasBar);
        EXPECT_EQ(c.bar.left, m.bar.left);
        EXPECT_EQ(c.bar.top, m.bar.top);
        EXPECT_EQ(c.bar.right, m.bar.right);
        EXPECT_EQ(c.bar.bottom, m.bar.bottom);
    }
}

TEST(ValveMeter, SmallFramesAndOddLevels) {
    // 4 x 4: nothing left after the 2-pixel margin.
    EXPECT_FALSE(LayoutValveMeter({0, 0, 3, 3}, -1, 1).hasWell);
    // 5 x 5: a one-pixel well and no room for a bar.
    const ValveMeterLayout tiny = LayoutValveMeter({0, 0, 4, 4}, -1, 1);
    EXPECT_TRUE(tiny.hasWell);
    EXPECT_TRUE(Same(tiny.well, {2, 2, 2, 2}));
    EXPECT_FALSE(tiny.hasInner);
    EXPECT_FALSE(tiny.hasBar);
    // 11 x 11: a single inner pixel, which the bar fills whatever the level.
    for (double v : {-1.0, 0.0, 1.0}) {
        const ValveMeterLayout one = LayoutValveMeter({0, 0, 10, 10}, v, v);
        ASSERT_TRUE(one.hasBar);
        EXPECT_TRUE(Same(one.bar, {5, 5, 5, 5}));
        EXPECT_EQ(5, one.zeroY);
    }
    // Levels no arithmetic should meet still give a bar inside the rectangle.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(Same(LayoutValveMeter({0, 0, 19, 107}, -inf, inf).bar, {5, 5, 14, 102}));
    const ValveMeterLayout nan = LayoutValveMeter({0, 0, 19, 107}, std::nan(""), std::nan(""));
    ASSERT_TRUE(nan.hasBar);
    EXPECT_TRUE(Same(nan.bar, {5, 54, 14, 55}));  // read as 0: 49 rows up, two rows
}

}  // namespace
}  // namespace korvi::graphs

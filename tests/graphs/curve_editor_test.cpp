#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "graphs/curve_editor.h"

namespace korvi::graphs {
namespace {

// Rectangles compared as their four edges.
std::array<int, 4> Edges(const PixelRect& r) { return {r.left, r.top, r.right, r.bottom}; }
std::vector<std::array<int, 4>> Edges(const std::vector<PixelRect>& rs) {
    std::vector<std::array<int, 4>> out;
    for (const auto& r : rs) out.push_back(Edges(r));
    return out;
}

// A frame of 300 x 150 pixels; its area is 294 x 144 from (13, 23), the fade
// graph's +/-20 dB over the selection's 0..1000.
CurveEditor FadeLike() {
    CurveEditor e;
    e.SetFrame({10, 20, 310, 170});
    e.SetRange(0, 1000, -2000, 2000);
    return e;
}

TEST(CurveEditor, MapsValuesToPixelsAndPixelsBackUnderThePointer) {
    const CurveEditor e = FadeLike();
    EXPECT_EQ((std::array<int, 4>{13, 23, 307, 167}), Edges(e.Area()));
    // left + 294 * x / 1000 and bottom - 144 * (y + 2000) / 4000, truncated.
    EXPECT_EQ(13, e.PixelX(0));
    EXPECT_EQ(13 + 73, e.PixelX(250));
    EXPECT_EQ(307, e.PixelX(1000));
    EXPECT_EQ(167, e.PixelY(-2000));
    EXPECT_EQ(167 - 72, e.PixelY(0));
    EXPECT_EQ(167 - 72, e.PixelY(27));  // 144 * 2027 / 4000 = 72.97
    EXPECT_EQ(167 - 73, e.PixelY(28));
    EXPECT_EQ(23, e.PixelY(2000));
    // Back: the smallest value drawn at the pixel, so every pixel of the area
    // holds the value it gives and the one below it lies on another pixel.
    EXPECT_EQ(28, e.ValueY(94));
    EXPECT_EQ(500, e.ValueX(160));
    for (int py = 23; py <= 167; ++py) {
        EXPECT_EQ(py, e.PixelY(e.ValueY(py))) << py;
        if (py < 167) {
            EXPECT_NE(py, e.PixelY(e.ValueY(py) - 1)) << py;
        }
    }
    for (int px = 13; px <= 307; ++px) EXPECT_EQ(px, e.PixelX(e.ValueX(px))) << px;
    // Beyond the area the pointer is held to its edges.
    EXPECT_EQ(2000, e.ValueY(0));
    EXPECT_EQ(-2000, e.ValueY(900));
    EXPECT_EQ(1000, e.ValueX(5000));
}

TEST(CurveEditor, HitsTheFirstPointWithinEightBySixPixels) {
    const CurveEditor e = FadeLike();
    // Point 2 at pixel (86, 167 - 144 * 2500 / 4000 = 77).
    const CurvePoints pts = {{{0, 0}, {250, 500}, {750, -500}, {1000, 0}}};
    struct Case { int px, py, hit; };
    for (Case c : {Case{86, 77, 1}, Case{93, 82, 1}, Case{79, 72, 1}, Case{94, 77, -1}, Case{86, 83, -1},
                   Case{86, 71, -1}, Case{13, 95, 0}, Case{307, 95, 3}, Case{160, 95, -1}})
        EXPECT_EQ(c.hit, e.HitTest(pts, c.px, c.py)) << c.px << "," << c.py;
    // Two points on one pixel: the first one wins.
    const CurvePoints stacked = {{{0, 0}, {1, 0}, {750, 0}, {1000, 0}}};
    EXPECT_EQ(0, e.HitTest(stacked, 14, 95));
}

TEST(CurveEditor, DragKeepsEndsOnTheirSideAndInnerPointsStrictlyBetween) {
    const CurveEditor e = FadeLike();
    CurvePoints pts = {{{0, 0}, {250, 0}, {750, 0}, {1000, 0}}};
    // An end point moves only up and down: 117 pixels above the bottom is
    // 117 * 4000 / 144 = 3250 above -2000.
    e.Drag(pts, 0, 200, 50);
    EXPECT_EQ((CurvePoint{0, 1250}), pts[0]);
    e.Drag(pts, 3, 13, 400);
    EXPECT_EQ((CurvePoint{1000, -2000}), pts[3]);
    // Inner points: pointer held to the area, x strictly inside the ends.
    e.Drag(pts, 1, -40, -100);
    EXPECT_EQ((CurvePoint{1, 2000}), pts[1]);
    e.Drag(pts, 2, 900, 95);
    EXPECT_EQ((CurvePoint{999, 0}), pts[2]);
    e.Drag(pts, 2, 160, 167);
    EXPECT_EQ((CurvePoint{500, -2000}), pts[2]);
    // A narrower range pulls the heights in.
    CurveEditor narrow = e;
    narrow.SetRange(0, 1000, -300, 300);
    narrow.ClampHeights(pts);
    EXPECT_EQ(300, pts[0].y);
    EXPECT_EQ(300, pts[1].y);
    EXPECT_EQ(-300, pts[2].y);
}

TEST(CurveEditor, BezierIsSampledEveryTwoAndAHalfPixelsOfTheChord) {
    // A chord of exactly 100 pixels: 40 samples at t = i / 40, then the end.
    const PixelPoint p1{10, 10}, p2{10, 90}, p3{110, 90}, p4{110, 10};
    const auto line = CurveEditor::BezierPolyline(p1, p2, p3, p4);
    ASSERT_EQ(41u, line.size());
    EXPECT_EQ(p1, line.front());
    EXPECT_EQ(p4, line.back());
    // t = 1/2: (p1 + 3 p2 + 3 p3 + p4) / 8.
    EXPECT_EQ((PixelPoint{60, 70}), line[20]);
    // t = 1/4: weights 27, 27, 9, 1 over 64.
    EXPECT_EQ((PixelPoint{static_cast<int>(std::lround((27 * 10 + 27 * 10 + 9 * 110 + 110) / 64.0)),
                          static_cast<int>(std::lround((27 * 10 + 27 * 90 + 9 * 90 + 10) / 64.0))}),
              line[10]);
    // Ends no more than 2.5 pixels apart: the end alone.
    EXPECT_EQ((std::vector<PixelPoint>{{7, 6}}), CurveEditor::BezierPolyline({5, 5}, {9, 9}, {1, 1}, {7, 6}));
}

TEST(CurveEditor, StylesDrawTheirCurvesGuidesAndMarkers) {
    const CurveEditor e = FadeLike();
    const CurvePoints pts = {{{0, 0}, {250, 1000}, {750, -1000}, {1000, 2000}}};
    // Straight: one line end to end.
    EXPECT_EQ((std::vector<PixelPoint>{{13, 95}, {307, 23}}), e.Polyline(pts, CurveEditor::kStraight));
    EXPECT_TRUE(e.GuideLines(pts, CurveEditor::kStraight).empty());
    // Curved: the Bezier of the pixels, guides from the ends to their handles.
    const PixelPoint h2{13 + 73, 167 - 108}, h3{13 + 220, 167 - 36};
    EXPECT_EQ(CurveEditor::BezierPolyline({13, 95}, h2, h3, {307, 23}), e.Polyline(pts, CurveEditor::kCurved));
    EXPECT_EQ((std::vector<Segment>{{{13, 95}, h2}, {{307, 23}, h3}}), e.GuideLines(pts, CurveEditor::kCurved));
    // End markers 6 x 6: point 1's to the right, point 4's to the left;
    // the handles +/-3 only where they shape the curve.
    const std::vector<std::array<int, 4>> ends = {{13, 92, 18, 97}, {302, 20, 307, 25}};
    EXPECT_EQ(ends, Edges(e.Markers(pts, CurveEditor::kStraight)));
    EXPECT_EQ(ends, Edges(e.Markers(pts, CurveEditor::kExponential)));
    auto curved = e.Markers(pts, CurveEditor::kCurved);
    ASSERT_EQ(4u, curved.size());
    EXPECT_EQ((std::array<int, 4>{h2.x - 3, h2.y - 3, h2.x + 3, h2.y + 3}), Edges(curved[2]));
}

TEST(CurveEditor, ExponentialRisesAndFallsSampledEveryHundredthOfTheSpan) {
    // One pixel per unit across, ten units per pixel up: -100 .. +20 dB.
    const CurveEditor e({0, 0, 1000, 1200}, 0, 1000, -10000, 2000);
    auto py = [](double y) { return 1200 - static_cast<int>(static_cast<int>(y) + 10000) / 10; };
    const CurvePoints rising = {{{0, -10000}, {250, 0}, {750, 0}, {1000, 0}}};
    auto line = e.Polyline(rising, CurveEditor::kExponential);
    ASSERT_EQ(101u, line.size());  // x = 0, 10, .. 990, then the end point
    for (int i : {0, 50, 90, 99}) {
        const double x = 10.0 * i;
        EXPECT_EQ((PixelPoint{10 * i, py(-10000 + 10000 * std::exp(10 * x / 1000) / std::exp(10.0))}), line[i]) << i;
    }
    EXPECT_EQ((PixelPoint{1000, 200}), line.back());
    const CurvePoints falling = {{{0, 0}, {0, 0}, {100, 0}, {1000, -10000}}};
    line = e.Polyline(falling, CurveEditor::kExponential);
    ASSERT_EQ(101u, line.size());
    EXPECT_EQ((PixelPoint{0, 200}), line[0]);
    EXPECT_EQ((PixelPoint{100, py(-10000 + 10000 * std::exp(9.0) / std::exp(10.0))}), line[10]);
    EXPECT_EQ((PixelPoint{1000, 1200}), line.back());
    // A span under a hundred units is sampled at every unit.
    const CurvePoints shortSpan = {{{0, 0}, {10, 0}, {20, 0}, {40, 1000}}};
    EXPECT_EQ(41u, e.Polyline(shortSpan, CurveEditor::kExponential).size());
}

TEST(CurveEditor, ScalesAndDottedLines) {
    const CurveEditor e = FadeLike();
    const auto v = e.VerticalLabels();
    ASSERT_EQ(11u, v.size());
    EXPECT_EQ("-20.00  ", v[0].text);
    EXPECT_EQ(" -4.00  ", v[4].text);
    EXPECT_EQ(" 20.00  ", v[10].text);
    // Ticks one fortieth of the width (294 / 40 = 7) from the left edge.
    EXPECT_EQ((Segment{{13, 167}, {20, 167}}), v[0].tick);
    EXPECT_EQ((PixelPoint{13, 167 - 144 * 1600 / 4000}), v[4].anchor);
    const auto h = e.HorizontalLabels();
    ASSERT_EQ(6u, h.size());
    EXPECT_EQ("  0.00 ", h[0].text);
    EXPECT_EQ(" 40.00 ", h[2].text);
    EXPECT_EQ("100.00 ", h[5].text);
    // Up from the bottom by a twentieth of the height (144 / 20 = 7); text 3 below.
    EXPECT_EQ((Segment{{13 + 294 * 2 / 5, 167}, {13 + 294 * 2 / 5, 160}}), h[2].tick);
    EXPECT_EQ((PixelPoint{13 + 294 * 2 / 5, 170}), h[2].anchor);
    EXPECT_EQ((Segment{{13, 95}, {307, 95}}), e.ZeroLine());
    EXPECT_EQ((Segment{{160, 167}, {160, 23}}), e.MiddleLine());
    EXPECT_EQ(12, e.FontHeight());
    // A range without 0 has no zero line.
    EXPECT_FALSE(CurveEditor({0, 0, 100, 100}, 0, 1000, 100, 200).ZeroLine());
}

}  // namespace
}  // namespace korvi::graphs

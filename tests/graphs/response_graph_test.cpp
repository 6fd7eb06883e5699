#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "graphs/level_meter.h"
#include "graphs/response_graph.h"

using namespace korvi::graphs;

namespace {

// A plot of 540 x 240 pixels from (60, 20): 180 pixels a decade from 10 Hz
// to 10 kHz and 6 pixels a dB from -20 to +20 dB.
ResponseGraph Graph() {
    ResponseGraph g;
    g.SetFrame({0, 0, 600, 280}, 60, 20);
    g.SetAxes(10, 10000, -20, 20);
    return g;
}

// Rectangles compared as their four edges.
std::tuple<int, int, int, int> Edges(const PixelRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// A font of 7-pixel characters, 14 high with 3 below the baseline.
TextSize Fixed(const std::string& s) { return {7 * static_cast<int>(s.size()), 14, 3}; }

}  // namespace

TEST(ResponseGraph, MapsBothAxesAndBackWithinThePlotArea) {
    const ResponseGraph g = Graph();
    EXPECT_EQ(Edges(g.Plot()), Edges(PixelRect{60, 20, 600, 260}));
    struct {
        double f, x;
    } xs[] = {{10, 60}, {100, 240}, {1000, 420}, {10000, 600}, {std::sqrt(10.0) * 10, 150}};
    for (auto c : xs) {
        EXPECT_NEAR(g.FrequencyToX(c.f), c.x, 1e-9) << c.f;
        EXPECT_NEAR(g.XToFrequency(c.x), c.f, 1e-9 * c.f) << c.x;
    }
    struct {
        double gain, y;
    } ys[] = {{20, 20}, {0, 140}, {-20, 260}, {5, 110}, {-12.5, 215}};
    for (auto c : ys) {
        EXPECT_NEAR(g.GainToY(c.gain), c.y, 1e-9) << c.gain;
        EXPECT_NEAR(g.YToGain(c.y), c.gain, 1e-9) << c.y;
    }
    // Values outside the axes are drawn on their edges.
    EXPECT_EQ(g.PixelOf(5, 30), (Point{60, 20}));
    EXPECT_EQ(g.PixelOf(50000, -99), (Point{600, 260}));
    EXPECT_EQ(g.PixelOf(NAN, NAN), (Point{60, 260}));
}

TEST(ResponseGraph, NodesAreHitWithinTheirBoxFirstInBandOrderAndDraggedWithinThePlot) {
    ResponseGraph g = Graph();
    g.SetNodeCount(3);
    g.SetNode(0, 100, 0);   // (240, 140)
    g.SetNode(1, 110, 0);   // x = 60 + log10(11) * 180 = 247.45
    g.SetNode(2, 2e5, 40);  // held to the corner (600, 20)
    EXPECT_EQ(g.NodePixel(1), (Point{247, 140}));
    EXPECT_EQ(g.NodePixel(2), (Point{600, 20}));
    EXPECT_DOUBLE_EQ(g.GetNode(2).frequency, 10000);
    EXPECT_DOUBLE_EQ(g.GetNode(2).gain, 20);
    struct {
        int x, y, hit;
    } cases[] = {
        {244, 140, 0},  // both in reach: the first band
        {254, 140, 1},  // 7 from node 1, 14 from node 0
        {255, 140, -1}, // 8 across is out
        {240, 145, 0},  {240, 146, -1}, {240, 134, -1},  // 6 up or down is out
        {593, 25, 2},   {10, 10, -1},
    };
    for (auto c : cases) EXPECT_EQ(g.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
    EXPECT_EQ(Edges(g.NodeSquare(0, false)), Edges(PixelRect{237, 137, 243, 143}));
    EXPECT_EQ(Edges(g.NodeSquare(0, true)), Edges(PixelRect{235, 135, 245, 145}));

    struct {
        int x, y;
        double f, gain;
    } drags[] = {
        {330, 50, std::pow(10.0, 2.5), 15},
        {10, 500, 10, -20},      // held to the plot's lower left corner
        {700, -40, 10000, 20},   // and to its upper right
        {420, 140, 1000, 0},
    };
    for (auto d : drags) {
        const auto n = g.DragTo(d.x, d.y);
        EXPECT_NEAR(n.frequency, d.f, 1e-9 * d.f) << d.x;
        EXPECT_NEAR(n.gain, d.gain, 1e-9) << d.y;
    }
}

TEST(ResponseGraph, GridLinesAndLabels) {
    const ResponseGraph g = Graph();
    const auto across = g.HorizontalGrid();
    ASSERT_EQ(across.size(), 9u);  // the limits themselves get none
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(across[k].from, (Point{60, 236 - 24 * k}));
        EXPECT_EQ(across[k].to, (Point{600, 236 - 24 * k}));
    }
    const auto up = g.VerticalGrid();
    // 20..90, 100..900, 1000..9000 and 10000: 8 + 9 + 9 + 1.
    ASSERT_EQ(up.size(), 27u);
    EXPECT_EQ(up.front().from, (Point{static_cast<int>(std::lround(60 + std::log10(2.0) * 180)), 258}));
    EXPECT_EQ(up.front().to.y, 20);
    EXPECT_EQ(up[8].from.x, 240);  // 100 Hz
    EXPECT_EQ(up.back().from.x, 600);

    const auto gains = g.GainLabels(Fixed);
    ASSERT_EQ(gains.size(), 11u);
    EXPECT_EQ(gains[0].text, "-20.00  ");
    EXPECT_EQ(gains[0].topLeft, (Point{60 - 56, 260 - 11}));
    EXPECT_EQ(gains[5].text, "  0.00  ");
    EXPECT_EQ(gains[10].text, " 20.00  ");
    EXPECT_EQ(gains[10].topLeft, (Point{4, 20 - 11}));

    const auto freqs = g.FrequencyLabels(Fixed);
    ASSERT_EQ(freqs.size(), 4u);
    const char* texts[] = {"    10Hz", "   100Hz", "  1000Hz", " 10000Hz"};
    const Point at[] = {{60 - 28, 261}, {240 - 28, 263}, {420 - 28, 263}, {600 - 28, 263}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(freqs[i].text, texts[i]);
        EXPECT_EQ(freqs[i].topLeft, at[i]);
    }
    // An upper limit below the next power of ten labels none there.
    ResponseGraph h = Graph();
    h.SetAxes(10, 8000, -100, 0);
    EXPECT_EQ(h.FrequencyLabels(Fixed).size(), 3u);
    EXPECT_EQ(h.GainLabels(Fixed)[1].text, "-90.00  ");
}

TEST(ResponseGraph, PolylineHasOneVertexPerColumnAtItsHighestPoint) {
    const ResponseGraph g = Graph();
    // 100.5 Hz falls in 100 Hz's column (x 240.39); 102 Hz in column 242 (241.55).
    const double f[] = {5, 100, 100.5, 102, 20000};
    const double gain[] = {0, 0, 5, -5, 50};
    const auto line = g.Polyline(f, gain, 5);
    const std::vector<Point> want = {{60, 140}, {240, 110}, {242, 170}, {600, 20}};
    EXPECT_EQ(line, want);
}

TEST(LevelMeter, LitFromTheBottomToThePeaksShareOfTheFrame) {
    const PixelRect frame{0, 0, 9, 99};  // 100 rows
    struct {
        int peak, firstLit;
    } cases[] = {{0, 100}, {16384, 50}, {32767, 0}, {32768, 0}, {-5, 100}, {328, 99}};
    for (auto c : cases) {
        const MeterBar bar = MeterBarIn(frame, c.peak);
        EXPECT_EQ(Edges(bar.lit), Edges(PixelRect{0, c.firstLit, 9, 99})) << c.peak;
        EXPECT_EQ(Edges(bar.unlit), Edges(PixelRect{0, 0, 9, c.firstLit - 1})) << c.peak;
    }
    EXPECT_EQ(MeterFill(200, 16383), 99);
}

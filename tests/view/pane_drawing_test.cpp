/*
 * Checks the drawing helpers against hand-worked pixel values: waveform points for mono and
 * stereo, the marker pentagon, the colours of an inactive pane, the grab zone around selection
 * edges, and the split of the client area into two panes. Only NearSelectionEdge needs a loaded
 * pane; the other helpers take plain values.
 */
#include "view/pane_drawing.h"

#include <gtest/gtest.h>

#include "platform/prompter.h"
#include "support/test_support.h"

namespace korvi::view {
namespace {

// Pixel offsets below are worked out by hand: the frame height stands for
// 32767 units and every division truncates toward zero.
TEST(WaveformPoints, MonoJoinedLineAboutTheMiddle) {
    const Rect frame{0, 0, 400, 100};
    // With a count of 4, only four of the five values are drawn, 100 px apart. Each value is
    // halved: 16384 becomes 8192 units, and 8192 × 100 / 32767 truncates to 25 px above y 50, so y
    // is 25. 32767 becomes 16383 units, 49 px, so y is 1.
    const auto shape = WaveformPoints({16384, -16384, 0, 32767, 0}, 4, 1, frame, 1, 0, true);
    ASSERT_TRUE(shape.joined);
    ASSERT_EQ(1u, shape.lines.size());
    // 8192 units -> 25 px; 16383 units -> 49 px.
    EXPECT_EQ((std::vector<Point>{{0, 25}, {100, 75}, {200, 50}, {300, 1}}), shape.lines[0]);
    EXPECT_TRUE(shape.guides.empty());
    EXPECT_TRUE(shape.strokes.empty());
}

TEST(WaveformPoints, ZoomAndOffsetStayWithinTheFrame) {
    const Rect frame{0, 0, 400, 100};
    // 16384 x 4 / 2 = 32768, limited to 16384 -> 50 px up; offset -20000 limited to -16384 -> 50 px down.
    const auto up = WaveformPoints({16384, 0}, 2, 1, frame, 4, 0, true);
    EXPECT_EQ(0, up.lines[0][0].y);
    const auto down = WaveformPoints({0, 0}, 2, 1, frame, 1, -20000, true);
    EXPECT_EQ(100, down.lines[0][0].y);
}

TEST(WaveformPoints, StereoStrokesInTheirHalvesWithZeroAndSeparatorLines) {
    const Rect frame{10, 20, 210, 220};
    // Values alternate left and right, so a count of 4 gives two frames at x 10 and 110. Each
    // stroke runs from the half's zero line minus the offset to the zero line plus it: 8000 gives
    // 12 px, so 58..82 about y 70. A negative value reverses the ends, so -4000 gives 176..164.
    const auto shape = WaveformPoints({8000, -4000, 16000, 32767}, 4, 2, frame, 1, 0, false);
    ASSERT_FALSE(shape.joined);
    // Left about y = 70, right about y = 170; 2000 units -> 12 px, -1000 -> -6, 4000 -> 24, 8191 -> 49.
    EXPECT_EQ((std::vector<Segment>{{{10, 58}, {10, 82}},
                                    {{10, 176}, {10, 164}},
                                    {{110, 46}, {110, 94}},
                                    {{110, 121}, {110, 219}}}),
              shape.strokes);
    // The guides are the separator at the frame's middle, y 120, then the left and right zero
    // lines at y 70 and 170, each spanning the full width.
    EXPECT_EQ((std::vector<Segment>{{{10, 120}, {210, 120}}, {{10, 70}, {210, 70}}, {{10, 170}, {210, 170}}}),
              shape.guides);
}

TEST(WaveformPoints, NothingToDrawWithoutValues) {
    const auto shape = WaveformPoints({}, 0, 1, Rect{0, 0, 100, 100}, 1, 0, true);
    EXPECT_TRUE(shape.lines.empty());
    EXPECT_TRUE(shape.strokes.empty());
}

TEST(MarkerShape, PentagonOnTheBottomRowWithTheLineAboveIt) {
    // Font width 14 puts the pentagon's sides 7 px either side of x 100. The marker line stops at
    // 190, where the pentagon's shoulders sit, with its tip at 180.
    const auto m = MarkerShape(100, Rect{0, 0, 600, 200}, 14);
    EXPECT_EQ((Segment{{100, 0}, {100, 190}}), m.line);
    EXPECT_EQ((std::vector<Point>{{100, 180}, {107, 190}, {107, 200}, {93, 200}, {93, 190}}), m.pentagon);
    EXPECT_EQ((Point{100, 200}), m.labelCentre);
    // A narrow font still gets five pixels each side.
    EXPECT_EQ(105, MarkerShape(100, Rect{0, 0, 600, 200}, 6).pentagon[1].x);
}

TEST(PaneColours, InactivePaneIsGrey) {
    const Rgb bk{255, 255, 192}, fg{255, 255, 0};
    EXPECT_EQ(bk, PaneColours(true, bk, fg).background);
    EXPECT_EQ(fg, PaneColours(true, bk, fg).highlight);
    // An inactive pane ignores the colours passed in.
    EXPECT_EQ((Rgb{192, 192, 192}), PaneColours(false, bk, fg).background);
    EXPECT_EQ((Rgb{128, 128, 128}), PaneColours(false, bk, fg).highlight);
}

TEST(NearSelectionEdge, SixPixelsEitherSideOfEachEdge) {
    test::TempDir dir;
    platform::ScriptedPrompter prompter;
    test::WriteWave(dir.File("p.wav"), 1, 44100, test::Noise(20000, 3));
    CWavePane pane;
    pane.SetFrame({100, 10, 1124, 210});
    ASSERT_TRUE(pane.Load(prompter, dir.File("p.wav"), true));
    // 10240 bytes over the 1024-pixel frame starting at x 100 is 10 bytes a pixel, so byte 1000 is
    // at x 200 and byte 5000 at x 600.
    pane.SetView(0, 10240);  // one pixel per 10 bytes
    pane.SetSelection(1000, 5000);  // pixels 200 and 600
    // 194 and 206 are six pixels from the edge at 200 and count as near; 193 and 207 are seven
    // away and do not; 400 lies between the two edges.
    for (auto [x, near] : std::vector<std::pair<int, bool>>{
             {194, true}, {193, false}, {206, true}, {207, false}, {606, true}, {607, false}, {400, false}})
        EXPECT_EQ(near, NearSelectionEdge(pane, x)) << x;
}

TEST(LayoutPanes, PanesShareTheHeightAndFramesKeepClearOfTheirBars) {
    const Rect client{0, 0, 800, 600};
    // With and without texts, each pane's offset bar must touch its frame's right side, the zoom
    // bar must follow it, and the position bar must sit directly below the frame.
    for (bool clean : {false, true}) {
        const auto layout = LayoutPanes(client, clean);
        for (const PaneLayout* p : {&layout.source, &layout.destination}) {
            EXPECT_EQ(!clean, p->textsShown);
            EXPECT_EQ(p->frame.right, p->offset.left);
            EXPECT_EQ(p->offset.right, p->zoom.left);
            EXPECT_EQ(p->frame.bottom, p->position.top);
            EXPECT_EQ(p->frame.left, p->position.left);
            EXPECT_EQ(p->frame.right, p->position.right);
            EXPECT_LE(p->zoom.right, client.right);
            if (!clean) {
                EXPECT_LE(p->caption.bottom, p->frame.top);
            }
        }
        EXPECT_LE(layout.source.position.bottom, layout.destination.frame.top);
        EXPECT_LE(layout.destination.position.bottom, client.bottom);
        // Both panes get frames of the same height.
        EXPECT_EQ(layout.source.frame.Height(), layout.destination.frame.Height());
    }
    // The texts' room goes to the frames on a clean display.
    EXPECT_GT(LayoutPanes(client, true).source.frame.Height(), LayoutPanes(client, false).source.frame.Height());
}

}  // namespace
}  // namespace korvi::view

/*
 * Turns pane state into plain coordinates: waveform polylines or strokes, marker outlines, pane
 * colours, the selection-edge test and the two-pane layout. WaveformPoints places each summary
 * value at an x given by its frame index and a y measured from its channel's centre, with the
 * frame height standing for 32767 units. LayoutPanes splits the client area in two, and LayoutOne
 * places the texts, frame and scroll bars from the metrics.
 */
#include "view/pane_drawing.h"

#include <algorithm>
#include <cstdlib>

namespace korvi::view {

namespace {

// Vertical units the frame's height stands for.
constexpr int64_t kFullScale = 32767;

// On a 200-pixel frame, 16384 units become 100 pixels. The 64-bit product keeps d * height from
// overflowing.
int ScaleToPixels(int d, int height) { return static_cast<int>(static_cast<int64_t>(d) * height / kFullScale); }

}  // namespace

WaveformShape WaveformPoints(const std::vector<int16_t>& summary, size_t count, int channels, const Rect& frame,
                             int verticalZoom, int verticalOffset, bool joined) {
    WaveformShape shape;
    shape.joined = joined;
    const int ch = channels == 2 ? 2 : 1;
    count = std::min(count, summary.size());
    const size_t frames = count / static_cast<size_t>(ch);
    const int height = frame.Height();
    const int width = frame.Width();
    // Stereo: left in the upper half, right in the lower one.
    const int centres[2] = {ch == 2 ? frame.top + height / 4 : frame.top + height / 2, frame.top + 3 * height / 4};
    // Stereo uses a quarter of each value and mono half, and the limits keep a clamped value
    // inside its own half (stereo) or the whole frame (mono).
    const int divisor = ch == 2 ? 4 : 2;
    const int limit = ch == 2 ? 8192 : 16384;

    // The stereo divider is added before the empty check, so an empty stereo pane still shows its
    // two halves.
    if (ch == 2) shape.guides.push_back({{frame.left, frame.top + height / 2}, {frame.right, frame.top + height / 2}});
    if (frames == 0) return shape;
    if (joined) shape.lines.resize(static_cast<size_t>(ch));
    else
        for (int c = 0; c < ch; ++c) shape.guides.push_back({{frame.left, centres[c]}, {frame.right, centres[c]}});

    // Values are interleaved, so value i belongs to channel i % ch and frame i / ch. Frame k sits
    // at left + k * width / frames: frame 50 of 100 in a 400-pixel frame is 200 pixels in.
    for (size_t i = 0; i < frames * static_cast<size_t>(ch); ++i) {
        const int c = static_cast<int>(i % static_cast<size_t>(ch));
        const size_t k = i / static_cast<size_t>(ch);
        const int x = frame.left + static_cast<int>(static_cast<int64_t>(k) * width / static_cast<int64_t>(frames));
        // With zoom 2 and offset 0, mono value 8000 gives d = 8000 * 2 / 2 = 8000, while 20000
        // gives 20000 and is clamped to 16384.
        int d = verticalOffset + summary[i] * verticalZoom / divisor;
        d = std::clamp(d, -limit, limit);
        const int dy = ScaleToPixels(d, height);
        if (joined)
            shape.lines[static_cast<size_t>(c)].push_back({x, centres[c] - dy});
        else
            shape.strokes.push_back({{x, centres[c] - dy}, {x, centres[c] + dy}});
    }
    return shape;
}

WaveformShape WaveformPoints(const CWavePane& pane) {
    return WaveformPoints(pane.Summary(), pane.DrawCount(), pane.Channels(), pane.Frame(), pane.VerticalZoom(),
                          pane.VerticalOffset(), pane.DrawsJoinedLine());
}

MarkerGeometry MarkerShape(int x, const Rect& frame, int textWidthOf99) {
    // A label narrower than 10 pixels still gets a base 10 pixels wide.
    const int half = std::max(5, textWidthOf99 / 2);
    const int bottom = frame.bottom;
    MarkerGeometry m;
    m.line = {{x, frame.top}, {x, bottom - 10}};
    m.pentagon = {{x, bottom - 20}, {x + half, bottom - 10}, {x + half, bottom}, {x - half, bottom},
                  {x - half, bottom - 10}};
    m.labelCentre = {x, bottom};
    return m;
}

PaneColourPair PaneColours(bool active, Rgb background, Rgb highlight) {
    if (active) return {background, highlight};
    return {{192, 192, 192}, {128, 128, 128}};
}

bool NearSelectionEdge(const CWavePane& pane, int x) {
    constexpr int kNear = 6;
    // Both edges are tested in pixels, so the reach in data positions shrinks as the view zooms
    // in.
    return std::abs(pane.PixelOf(pane.SelStart()) - x) <= kNear || std::abs(pane.PixelOf(pane.SelEnd()) - x) <= kNear;
}

namespace {

Rect MakeRect(int left, int top, int right, int bottom) {
    Rect r;
    r.left = left;
    r.top = top;
    // Right and bottom never fall below left and top, so a pane too small for its margins gets
    // empty rects instead of inverted ones.
    r.right = std::max(left, right);
    r.bottom = std::max(top, bottom);
    return r;
}

PaneLayout LayoutOne(const Rect& area, bool cleanDisplay, const LayoutMetrics& m) {
    PaneLayout p;
    p.textsShown = !cleanDisplay;
    const int textTop = area.top + m.margin;
    const int textBottom = textTop + m.textHeight;
    // The caption and the information text keep fixed widths; the name takes the rest.
    constexpr int kCaptionWidth = 90;
    constexpr int kInfoWidth = 120;
    p.caption = MakeRect(area.left + m.margin, textTop, area.left + m.margin + kCaptionWidth, textBottom);
    p.info = MakeRect(area.right - m.margin - kInfoWidth, textTop, area.right - m.margin, textBottom);
    p.name = MakeRect(p.caption.right + m.margin, textTop, p.info.left - m.margin, textBottom);
    // A clean display starts the frame just below the top margin, so the frame gains the text
    // row's height.
    const int frameTop = cleanDisplay ? area.top + m.margin : textBottom + m.margin;
    // The frame stops two scroll bars short of the right edge, for the offset and zoom bars, and
    // one bar short of the bottom, for the position bar.
    p.frame = MakeRect(area.left + m.margin, frameTop, area.right - m.margin - 2 * m.scrollBar,
                       area.bottom - m.margin - m.scrollBar);
    p.position = MakeRect(p.frame.left, p.frame.bottom, p.frame.right, p.frame.bottom + m.scrollBar);
    p.offset = MakeRect(p.frame.right, p.frame.top, p.frame.right + m.scrollBar, p.frame.bottom);
    p.zoom = MakeRect(p.offset.right, p.frame.top, p.offset.right + m.scrollBar, p.frame.bottom);
    return p;
}

}  // namespace

ViewLayout LayoutPanes(const Rect& client, bool cleanDisplay, const LayoutMetrics& metrics) {
    // The source half rounds down, so with an odd height the extra pixel goes to the destination.
    const int middle = client.top + client.Height() / 2;
    return {LayoutOne(MakeRect(client.left, client.top, client.right, middle), cleanDisplay, metrics),
            LayoutOne(MakeRect(client.left, middle, client.right, client.bottom), cleanDisplay, metrics)};
}

}  // namespace korvi::view

// What a waveform pane draws, as coordinates: the waveform from its summary,
// the marker pentagons, the colours of an active or inactive pane, the layout
// of both panes in the window and the sizing cursor near a selection edge. The
// desktop view only hands these to the toolkit's drawing calls.
#pragma once
#include <cstdint>
#include <vector>

#include "view/wave_pane.h"

namespace korvi::view {

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
struct Segment {
    Point a, b;
    bool operator==(const Segment&) const = default;
};

struct WaveformShape {
    bool joined = false;
    // Joined: one polyline per channel, left (or mono) first.
    std::vector<std::vector<Point>> lines;
    // Otherwise one vertical stroke per summary value.
    std::vector<Segment> strokes;
    // Zero lines under the strokes, and the line between the stereo halves.
    std::vector<Segment> guides;
};

// The waveform of count summary values (interleaved left, right for stereo)
// over the frame: the frame's height stands for 32767 units; mono values are
// drawn as offset + v * zoom / 2 within +-16384 about the middle, stereo values
// as offset + v * zoom / 4 within +-8192 about the middle of their half.
WaveformShape WaveformPoints(const std::vector<int16_t>& summary, size_t count, int channels, const Rect& frame,
                             int verticalZoom, int verticalOffset, bool joined);
WaveformShape WaveformPoints(const CWavePane& pane);

// A marker at pixel x: a line from the frame top to 10 pixels above its
// bottom, and a pentagon with its apex 20 pixels above the bottom and its base
// on the bottom row, half as wide as the label "99" (at least 5 pixels each side).
struct MarkerGeometry {
    Segment line;
    std::vector<Point> pentagon;  // apex first, clockwise
    Point labelCentre;            // the label is centred here, on the bottom row
};
MarkerGeometry MarkerShape(int x, const Rect& frame, int textWidthOf99);

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
struct PaneColourPair {
    Rgb background;
    Rgb highlight;
};
// The active pane uses the chosen colours; the other one light grey and grey.
PaneColourPair PaneColours(bool active, Rgb background, Rgb highlight);

// Within 6 pixels of the selection start's or end's pixel: the left-right
// sizing cursor shows there.
bool NearSelectionEdge(const CWavePane& pane, int x);

// Where each control of one pane goes.
struct PaneLayout {
    Rect caption;      // "Source:" / "Destination:"
    Rect name;         // the file name
    Rect info;         // channels and rate
    Rect frame;        // the waveform
    Rect position;     // horizontal position scroll bar
    Rect offset;       // vertical offset scroll bar
    Rect zoom;         // vertical zoom scroll bar
    bool textsShown = true;
};
struct LayoutMetrics {
    int textHeight = 16;  // one line of caption, name or info text
    int scrollBar = 16;   // thickness of a scroll bar
    int margin = 4;
};
// Both panes share the client height equally, the source above; each frame
// spans the width left of its two vertical bars and stands above its position
// bar. A clean display hides the texts and gives their room to the frames.
struct ViewLayout {
    PaneLayout source, destination;
};
ViewLayout LayoutPanes(const Rect& client, bool cleanDisplay, const LayoutMetrics& metrics = {});

}  // namespace korvi::view

// The frequency-response graph as geometry: a logarithmic frequency axis
// across, a linear gain (or level) axis up, the plot area inside the frame
// left after the labels, draggable nodes, grid lines, labels and the curve as
// a polyline. The equalizer's graph and the spectrum analyzer's plot both
// draw what this returns; it knows no fonts, so text sizes come in measured.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "graphs/pixel_rect.h"

namespace korvi::graphs {

// A logarithmic scale from lo to hi (both > 0) onto `length` pixels from `start`.
struct LogScale {
    double lo = 10.0, hi = 22050.0;
    double ToPixel(double v, double start, double length) const;
    double FromPixel(double p, double start, double length) const;
};

// A linear scale; a negative length runs upwards (y from the bottom edge).
struct LinearScale {
    double lo = -20.0, hi = 20.0;
    double ToPixel(double v, double start, double length) const;
    double FromPixel(double p, double start, double length) const;
};

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Line {
    Point from, to;
};

// Text as the toolkit measured it: its box and the part below the baseline.
struct TextSize {
    int width = 0, height = 0, descent = 0;
};
using MeasureText = std::function<TextSize(const std::string&)>;

struct TextLabel {
    std::string text;
    Point topLeft;
};

class ResponseGraph {
public:
    // Labels use a font one fourteenth of the frame's height.
    static int LabelFontHeight(const PixelRect& frame) { return frame.Height() / 14; }
    // The widest gain label the plot leaves room for on its left.
    static constexpr const char* kLabelRoomText = "-100.000";

    // The plot is the frame less the label room on the left and one text
    // height at the top and the bottom.
    void SetFrame(const PixelRect& frame, int labelRoomWidth, int textHeight);
    void SetAxes(double minFrequency, double maxFrequency, double minGain, double maxGain);
    const PixelRect& Frame() const { return frame_; }
    const PixelRect& Plot() const { return plot_; }
    LogScale FrequencyScale() const { return freq_; }
    LinearScale GainScale() const { return gain_; }

    // Values to pixels along the plot and back, without limits.
    double FrequencyToX(double f) const;
    double XToFrequency(double x) const;
    double GainToY(double g) const;
    double YToGain(double y) const;
    double ClampFrequency(double f) const;
    double ClampGain(double g) const;
    // The pixel of a value pair once clamped into the axes.
    Point PixelOf(double f, double g) const;

    // Nodes, one per band, held clamped into the axes.
    struct Node {
        double frequency = 10.0, gain = 0.0;
    };
    void SetNodeCount(int count);
    int NodeCount() const { return static_cast<int>(nodes_.size()); }
    void SetNode(int i, double frequency, double gain);
    const Node& GetNode(int i) const { return nodes_.at(static_cast<size_t>(i)); }
    Point NodePixel(int i) const;
    // A square of +-3 pixels around the node, 2 more on each side when selected.
    PixelRect NodeSquare(int i, bool selected) const;
    // The first node (in band order) less than 8 pixels away across and
    // less than 6 up or down; -1 when none.
    int HitTest(int x, int y) const;
    // Where a node dragged to the pointer goes: the pointer held to the plot,
    // its x to a frequency and its y to a gain, both within the axes.
    Node DragTo(int x, int y) const;

    // Dotted grid: across at each tenth of the gain range strictly between
    // the limits; up from 2 pixels above the bottom to the top at 1..9 times
    // each power of ten, above the lower frequency and not above the upper.
    std::vector<Line> HorizontalGrid() const;
    std::vector<Line> VerticalGrid() const;
    // "%6.2f  " at each tenth of the gain range, right-aligned at the plot's
    // left edge with the baseline on the grid line.
    std::vector<TextLabel> GainLabels(const MeasureText& measure) const;
    // "%6.0fHz" at the lower limit and each power of ten inside the range,
    // centred under their place 3 pixels below the plot (the lower one touching it).
    std::vector<TextLabel> FrequencyLabels(const MeasureText& measure) const;

    // The curve through (frequency[i], gain[i]), clamped into the axes: one
    // vertex per pixel column. Where several points share a column the
    // highest stands for them, so a narrow peak between columns stays seen.
    std::vector<Point> Polyline(const double* frequency, const double* gain, size_t count) const;

private:
    void AddVertex(std::vector<Point>& out, double f, double g) const;

    PixelRect frame_{0, 0, 100, 100};
    PixelRect plot_{0, 0, 100, 100};
    LogScale freq_{10.0, 22050.0};
    LinearScale gain_{-20.0, 20.0};
    std::vector<Node> nodes_;
};

}  // namespace korvi::graphs

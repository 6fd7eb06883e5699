/*
 * Maps frequency and gain values to pixels inside the plot area and back, and builds from that
 * mapping the geometry the graph draws: node squares, grid lines, labels and the curve. SetFrame
 * fixes plot_ and SetAxes fixes freq_ and gain_; every other method reads these three, so both
 * setters should run before any geometry is asked for. Values are clamped into the axes before
 * they become pixels, and pixels are held to the plot before they become values. The y axis runs
 * upwards because the gain mapping starts at the plot's bottom edge with a negative length.
 */
#include "graphs/response_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvi::graphs {

namespace {
int Round(double v) { return static_cast<int>(std::lround(v)); }
}  // namespace

double LogScale::ToPixel(double v, double start, double length) const {
    // For example, lo 10, hi 10000 and length 300 put v = 100 at start + (2 - 1) * 300 / 3 = start
    // + 100; v must be above zero.
    return start + (std::log10(v) - std::log10(lo)) * length / (std::log10(hi) - std::log10(lo));
}

double LogScale::FromPixel(double p, double start, double length) const {
    return std::pow(10.0, std::log10(lo) + (p - start) * (std::log10(hi) - std::log10(lo)) / length);
}

double LinearScale::ToPixel(double v, double start, double length) const {
    // With GainToY's negative length, lo lands on the bottom edge and hi on the top: lo -20, hi
    // 20, bottom 100, height 80 puts g = 0 at 100 + 20 * -80 / 40 = 60.
    return start + (v - lo) * length / (hi - lo);
}

double LinearScale::FromPixel(double p, double start, double length) const {
    return lo + (p - start) * (hi - lo) / length;
}

void ResponseGraph::SetFrame(const PixelRect& frame, int labelRoomWidth, int textHeight) {
    frame_ = frame;
    plot_ = {frame.left + labelRoomWidth, frame.top + textHeight, frame.right, frame.bottom - textHeight};
    // A frame too small for its labels still gets a plot of one pixel.
    if (plot_.right <= plot_.left) plot_.right = plot_.left + 1;
    if (plot_.bottom <= plot_.top) plot_.bottom = plot_.top + 1;
}

void ResponseGraph::SetAxes(double minFrequency, double maxFrequency, double minGain, double maxGain) {
    // A degenerate axis would divide by zero in every mapping.
    if (!(minFrequency > 0)) minFrequency = 10.0;
    if (!(maxFrequency > minFrequency)) maxFrequency = minFrequency * 10;
    if (!(maxGain > minGain)) maxGain = minGain + 1;
    freq_ = {minFrequency, maxFrequency};
    gain_ = {minGain, maxGain};
    // Nodes already set are held inside the new axes.
    for (auto& n : nodes_) n = {ClampFrequency(n.frequency), ClampGain(n.gain)};
}

double ResponseGraph::FrequencyToX(double f) const { return freq_.ToPixel(f, plot_.left, plot_.Width()); }
double ResponseGraph::XToFrequency(double x) const { return freq_.FromPixel(x, plot_.left, plot_.Width()); }
double ResponseGraph::GainToY(double g) const { return gain_.ToPixel(g, plot_.bottom, -plot_.Height()); }
double ResponseGraph::YToGain(double y) const { return gain_.FromPixel(y, plot_.bottom, -plot_.Height()); }

double ResponseGraph::ClampFrequency(double f) const {
    // Checked first, as std::clamp passes NaN through; NaN goes to the lower limit.
    if (std::isnan(f)) return freq_.lo;
    return std::clamp(f, freq_.lo, freq_.hi);
}

double ResponseGraph::ClampGain(double g) const {
    if (std::isnan(g)) return gain_.lo;
    return std::clamp(g, gain_.lo, gain_.hi);
}

Point ResponseGraph::PixelOf(double f, double g) const {
    return {Round(FrequencyToX(ClampFrequency(f))), Round(GainToY(ClampGain(g)))};
}

// A negative count gives no nodes; every node restarts at the lowest frequency with gain 0.
void ResponseGraph::SetNodeCount(int count) { nodes_.assign(static_cast<size_t>(std::max(0, count)), Node{freq_.lo, 0.0}); }

void ResponseGraph::SetNode(int i, double frequency, double gain) {
    // An index out of range is ignored here, while GetNode throws through at().
    if (i < 0 || i >= NodeCount()) return;
    nodes_[static_cast<size_t>(i)] = {ClampFrequency(frequency), ClampGain(gain)};
}

Point ResponseGraph::NodePixel(int i) const {
    const Node& n = GetNode(i);
    return PixelOf(n.frequency, n.gain);
}

PixelRect ResponseGraph::NodeSquare(int i, bool selected) const {
    const Point p = NodePixel(i);
    const int half = selected ? 5 : 3;
    return {p.x - half, p.y - half, p.x + half, p.y + half};
}

int ResponseGraph::HitTest(int x, int y) const {
    for (int i = 0; i < NodeCount(); ++i) {
        const Point p = NodePixel(i);
        // The hit box is 15 pixels wide and 11 tall; where nodes overlap, the lowest index wins.
        if (std::abs(x - p.x) < 8 && std::abs(y - p.y) < 6) return i;
    }
    return -1;
}

ResponseGraph::Node ResponseGraph::DragTo(int x, int y) const {
    // Holding the pointer to the plot first keeps the log mapping inside the axes; the clamps
    // after it catch rounding at the edges.
    const int px = plot_.ClampX(x);
    const int py = plot_.ClampY(y);
    return {ClampFrequency(XToFrequency(px)), ClampGain(YToGain(py))};
}

std::vector<Line> ResponseGraph::HorizontalGrid() const {
    std::vector<Line> lines;
    for (int k = 1; k < 10; ++k) {
        // Only k = 1..9, and a line that rounds onto the top or bottom edge is dropped.
        const int y = Round(GainToY(gain_.lo + k * (gain_.hi - gain_.lo) / 10));
        if (y <= plot_.top || y >= plot_.bottom) continue;
        lines.push_back({{plot_.left, y}, {plot_.right, y}});
    }
    return lines;
}

namespace {
// Every 1..9 times a power of ten above lo and not above hi, in order.
template <class Fn>
void ForEachDecadeStep(double lo, double hi, Fn fn) {
    // Starts at the power of ten at or below lo: lo 20 gives 10, whose steps 10 and 20 are skipped
    // as not above lo, so 30 comes first. The guard stops after 40 decades.
    double decade = std::pow(10.0, std::floor(std::log10(lo)));
    for (int guard = 0; guard < 40 && decade <= hi; ++guard, decade *= 10) {
        for (int m = 1; m <= 9; ++m) {
            const double f = m * decade;
            // A relative tolerance, so 10 x 10^k counts as a power of ten at the upper limit.
            if (f > lo * (1 + 1e-12) && f <= hi * (1 + 1e-12)) fn(f, m);
        }
    }
}
}  // namespace

std::vector<Line> ResponseGraph::VerticalGrid() const {
    std::vector<Line> lines;
    ForEachDecadeStep(freq_.lo, freq_.hi, [&](double f, int) {
        // The tolerance can admit an f just above hi, so it is held to hi.
        const int x = Round(FrequencyToX(std::min(f, freq_.hi)));
        lines.push_back({{x, plot_.bottom - 2}, {x, plot_.top}});
    });
    return lines;
}

std::vector<TextLabel> ResponseGraph::GainLabels(const MeasureText& measure) const {
    std::vector<TextLabel> labels;
    for (int k = 0; k <= 10; ++k) {
        const double g = gain_.lo + k * (gain_.hi - gain_.lo) / 10;
        char text[48];
        // Eleven labels, both limits included; the two trailing spaces widen the measured text and
        // keep it off the plot's edge.
        std::snprintf(text, sizeof text, "%6.2f  ", g);
        const TextSize size = measure(text);
        const int baseline = Round(GainToY(g));
        // height minus descent is the part above the baseline, so the baseline sits on the value's
        // row.
        labels.push_back({text, {plot_.left - size.width, baseline - (size.height - size.descent)}});
    }
    return labels;
}

std::vector<TextLabel> ResponseGraph::FrequencyLabels(const MeasureText& measure) const {
    std::vector<TextLabel> labels;
    auto add = [&](double f, int gap) {
        char text[48];
        std::snprintf(text, sizeof text, "%6.0fHz", f);
        const TextSize size = measure(text);
        const int x = Round(FrequencyToX(std::min(f, freq_.hi)));
        labels.push_back({text, {x - size.width / 2, plot_.bottom + gap}});
    };
    // A lower limit that is itself a power of ten is not labelled twice, as the decade steps start
    // strictly above lo.
    add(freq_.lo, 1);
    ForEachDecadeStep(freq_.lo, freq_.hi, [&](double f, int m) {
        if (m == 1) add(f, 3);
    });
    return labels;
}

void ResponseGraph::AddVertex(std::vector<Point>& out, double f, double g) const {
    const Point p = PixelOf(f, g);
    // Only consecutive points merge, so the one-vertex-per-column rule relies on frequencies given
    // in ascending order; the smaller y is the higher gain.
    if (!out.empty() && out.back().x == p.x) {
        if (p.y < out.back().y) out.back().y = p.y;
        return;
    }
    out.push_back(p);
}

std::vector<Point> ResponseGraph::Polyline(const double* frequency, const double* gain, size_t count) const {
    std::vector<Point> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) AddVertex(out, frequency[i], gain[i]);
    return out;
}

}  // namespace korvi::graphs

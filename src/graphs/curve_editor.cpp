/*
 * Maps between the editor's integer value ranges and its pixel area, and builds the drawable
 * pieces of the four-point curve. PixelX and PixelY scale values into the area with 64-bit
 * intermediates, and ValueX and ValueY invert them with a ceiling division so a dragged point
 * lands on the smallest value drawn at that pixel. HitTest, Drag's targets and every drawing
 * helper go through ToPixel, so range and area must be set before they are used.
 */
#include "graphs/curve_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace korvi::graphs {

namespace {

// Ceiling of a / b for a >= 0, b > 0.
long long CeilDiv(long long a, long long b) { return (a + b - 1) / b; }

// Formats one double into a 64-byte buffer; snprintf truncates longer text.
std::string Format(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

}  // namespace

void CurveEditor::SetRange(int xmin, int xmax, int ymin, int ymax) {
    xmin_ = xmin;
    ymin_ = ymin;
    // An empty range would divide by zero.
    xmax_ = xmax > xmin ? xmax : xmin + 1;
    ymax_ = ymax > ymin ? ymax : ymin + 1;
}

int CurveEditor::PixelX(int x) const {
    // Width times offset is computed in long long before dividing: width 200, range 0..1000 and x
    // 250 give left + 50.
    return area_.left + static_cast<int>(static_cast<long long>(area_.Width()) * (x - xmin_) / (xmax_ - xmin_));
}

int CurveEditor::PixelY(int y) const {
    // Values grow upward: ymin lands on bottom and ymax on bottom minus the height.
    return area_.bottom - static_cast<int>(static_cast<long long>(area_.Height()) * (y - ymin_) / (ymax_ - ymin_));
}

int CurveEditor::ValueX(int px) const {
    if (area_.Width() <= 0) return xmin_;
    // With width 200 and range 0..1000, pixel offset 51 gives ceil(51000/200) = 255, and
    // PixelX(255) draws at left + 51 again.
    const long long k = area_.ClampX(px) - area_.left;
    return xmin_ + static_cast<int>(CeilDiv(k * (xmax_ - xmin_), area_.Width()));
}

int CurveEditor::ValueY(int py) const {
    if (area_.Height() <= 0) return ymin_;
    const long long k = area_.bottom - area_.ClampY(py);
    return ymin_ + static_cast<int>(CeilDiv(k * (ymax_ - ymin_), area_.Height()));
}

int CurveEditor::HitTest(const CurvePoints& points, int px, int py) const {
    // Points are tried from 0 to 3, so where two overlap the lower index wins.
    for (int i = 0; i < 4; ++i) {
        const PixelPoint p = ToPixel(points[static_cast<size_t>(i)]);
        if (std::abs(p.x - px) < kHitX && std::abs(p.y - py) < kHitY) return i;
    }
    return -1;
}

void CurveEditor::Drag(CurvePoints& points, int which, int px, int py) const {
    if (which < 0 || which > 3 || Empty()) return;
    CurvePoint& p = points[static_cast<size_t>(which)];
    // Every point's height follows the pointer, held to the range; x changes only for the inner
    // points.
    p.y = std::clamp(ValueY(py), ymin_, ymax_);
    if (which == 1 || which == 2) {
        // Ends at x 10 and 11 give lo 11 and hi 10, so an inner point is put at 11.
        const int lo = points[0].x + 1, hi = points[3].x - 1;
        // With the ends closer than two units there is no room inside: keep to the first end's right.
        p.x = hi >= lo ? std::clamp(ValueX(px), lo, hi) : lo;
    }
}

void CurveEditor::ClampHeights(CurvePoints& points) const {
    for (CurvePoint& p : points) p.y = std::clamp(p.y, ymin_, ymax_);
}

std::vector<PixelPoint> CurveEditor::BezierPolyline(PixelPoint p1, PixelPoint p2, PixelPoint p3, PixelPoint p4) {
    // The sample count comes from the straight chord between the ends, not from the curve's
    // length.
    const double d = std::hypot(static_cast<double>(p4.x - p1.x), static_cast<double>(p4.y - p1.y));
    // A chord no longer than one step draws as the end pixel alone.
    if (d <= kBezierStep) return {p4};
    // A chord of 10 pixels gives 4 samples at t 0, 0.25, 0.5 and 0.75; t stays below 1.
    const int n = static_cast<int>(std::floor(d / kBezierStep));
    std::vector<PixelPoint> line;
    line.reserve(static_cast<size_t>(n) + 1);
    auto at = [](double t, int a, int b, int c, int e) {
        const double s = 1.0 - t;
        // The cubic in Bernstein form, rounded to the nearest pixel.
        return static_cast<int>(std::lround(s * s * s * a + 3 * s * s * t * b + 3 * s * t * t * c + t * t * t * e));
    };
    for (int i = 0; i < n; ++i) {
        const double t = i * kBezierStep / d;
        line.push_back({at(t, p1.x, p2.x, p3.x, p4.x), at(t, p1.y, p2.y, p3.y, p4.y)});
    }
    // The samples stop short of the end by up to two steps; the curve reaches its marker.
    if (line.back() != p4) line.push_back(p4);
    return line;
}

std::vector<PixelPoint> CurveEditor::Polyline(const CurvePoints& pts, Style style) const {
    const PixelPoint p1 = ToPixel(pts[0]), p4 = ToPixel(pts[3]);
    switch (style) {
    case kCurved: return BezierPolyline(p1, ToPixel(pts[1]), ToPixel(pts[2]), p4);
    case kExponential: {
        // The exponential is computed in values, not pixels, and each sample is then mapped with
        // PixelX and PixelY.
        const int x1 = pts[0].x, x4 = pts[3].x, y1 = pts[0].y, y4 = pts[3].y;
        const int span = x4 - x1;
        if (span <= 0) return {p1, p4};
        // A span under 100 units would give a step of 0.
        const int step = std::max(1, span / 100);
        const double e10 = std::exp(10.0);
        std::vector<PixelPoint> line;
        line.reserve(static_cast<size_t>(span / step) + 2);
        // Runs while x1 + x is below x4, so the end point is added once after the loop.
        for (int x = 0; x1 + x < x4; x += step) {
            const double u = static_cast<double>(x) / span;
            // Rising starts at y1 plus (y4-y1)/e^10, near y1, and reaches y4 at u = 1; falling
            // starts at y1 and decays toward y4. The value is truncated toward zero before PixelY.
            const double y = y1 < y4 ? y1 + (y4 - y1) * std::exp(10.0 * u) / e10
                                     : y4 + (y1 - y4) * std::exp(10.0 * (1.0 - u)) / e10;
            line.push_back({PixelX(x1 + x), PixelY(static_cast<int>(y))});
        }
        line.push_back(p4);
        return line;
    }
    default: return {p1, p4};
    }
}

std::vector<Segment> CurveEditor::GuideLines(const CurvePoints& pts, Style style) const {
    if (style != kCurved) return {};
    // The second guide runs from point 4 to point 3, so each guide starts at an end.
    return {{ToPixel(pts[0]), ToPixel(pts[1])}, {ToPixel(pts[3]), ToPixel(pts[2])}};
}

std::vector<PixelRect> CurveEditor::Markers(const CurvePoints& pts, Style style) const {
    const PixelPoint p1 = ToPixel(pts[0]), p4 = ToPixel(pts[3]);
    // Six pixels a side: right and bottom are the last pixels inside.
    std::vector<PixelRect> squares = {{p1.x, p1.y - 3, p1.x + 5, p1.y + 2}, {p4.x - 5, p4.y - 3, p4.x, p4.y + 2}};
    if (style == kCurved) {
        for (int i : {1, 2}) {
            const PixelPoint p = ToPixel(pts[static_cast<size_t>(i)]);
            // Inner handles are seven pixels a side, centred on the point.
            squares.push_back({p.x - 3, p.y - 3, p.x + 3, p.y + 3});
        }
    }
    return squares;
}

std::vector<AxisLabel> CurveEditor::VerticalLabels() const {
    std::vector<AxisLabel> labels;
    // Ticks are a fortieth of the width long; eleven labels from ymin to ymax show the value
    // divided by 100, so 1000 reads 10.00.
    const int tick = area_.Width() / 40;
    for (int i = 0; i <= 10; ++i) {
        const int y = ymin_ + static_cast<int>(static_cast<long long>(ymax_ - ymin_) * i / 10);
        const int py = PixelY(y);
        labels.push_back({Format("%6.2f  ", y * 0.01), {{area_.left, py}, {area_.left + tick, py}}, {area_.left, py}});
    }
    return labels;
}

std::vector<AxisLabel> CurveEditor::HorizontalLabels() const {
    std::vector<AxisLabel> labels;
    const int tick = area_.Height() / 20;
    for (int i = 0; i <= 5; ++i) {
        // Six labels at fifths of the x range show the value divided by 10, so 1000 reads 100.00,
        // set 3 pixels below the bottom.
        const int x = xmin_ + static_cast<int>(static_cast<long long>(xmax_ - xmin_) * i / 5);
        const int px = PixelX(x);
        labels.push_back(
            {Format("%6.2f ", x * 0.1), {{px, area_.bottom}, {px, area_.bottom - tick}}, {px, area_.bottom + 3}});
    }
    return labels;
}

std::optional<Segment> CurveEditor::ZeroLine() const {
    // No zero line when 0 lies outside ymin..ymax.
    if (ymin_ > 0 || ymax_ < 0) return std::nullopt;
    const int py = PixelY(0);
    return Segment{{area_.left, py}, {area_.right, py}};
}

Segment CurveEditor::MiddleLine() const {
    // Integer halving: the range 0..999 puts the line at x 499.
    const int px = PixelX(xmin_ + (xmax_ - xmin_) / 2);
    return {{px, area_.bottom}, {px, area_.top}};
}

}  // namespace korvi::graphs

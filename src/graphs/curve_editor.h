// The small curve editor of the fade graph and the change-speed curve: four
// points (two ends, two inner handles) over a value range, drawn in a pixel
// area. Everything a window needs to draw it and drag its points, in pixels,
// without toolkit types.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "graphs/pixel_rect.h"

namespace korvi::graphs {

struct PixelPoint {
    int x = 0, y = 0;
    bool operator==(const PixelPoint&) const = default;
};

struct Segment {
    PixelPoint a, b;
    bool operator==(const Segment&) const = default;
};

// A value on the editor's axes: x across the range, y its height.
struct CurvePoint {
    int x = 0, y = 0;
    bool operator==(const CurvePoint&) const = default;
};

// Point 1 (start), points 2 and 3 (inner handles), point 4 (end).
using CurvePoints = std::array<CurvePoint, 4>;

struct AxisLabel {
    std::string text;
    Segment tick;
    // Vertical scale: the text's right end and baseline. Horizontal scale:
    // the text's centre and top.
    PixelPoint anchor;
};

class CurveEditor {
public:
    enum Style : int { kStraight = 0, kCurved = 1, kExponential = 2 };
    static constexpr int kFrameInset = 3;
    static constexpr int kHitX = 8;  // a point is hit closer than this horizontally
    static constexpr int kHitY = 6;  // and closer than this vertically
    static constexpr double kBezierStep = 2.5;

    CurveEditor() = default;
    CurveEditor(const PixelRect& area, int xmin, int xmax, int ymin, int ymax) : area_(area) {
        SetRange(xmin, xmax, ymin, ymax);
    }

    // The drawing area lies inside the control's frame by kFrameInset pixels.
    void SetFrame(const PixelRect& frame) { area_ = frame.Shrunk(kFrameInset); }
    void SetArea(const PixelRect& area) { area_ = area; }
    const PixelRect& Area() const { return area_; }
    void SetRange(int xmin, int xmax, int ymin, int ymax);
    int XMin() const { return xmin_; }
    int XMax() const { return xmax_; }
    int YMin() const { return ymin_; }
    int YMax() const { return ymax_; }
    // An area too small to draw or drag in.
    bool Empty() const { return area_.Width() <= 0 || area_.Height() <= 0; }

    // Values to pixels, integer arithmetic.
    int PixelX(int x) const;
    int PixelY(int y) const;
    PixelPoint ToPixel(CurvePoint p) const { return {PixelX(p.x), PixelY(p.y)}; }
    // Pixels to values for dragging: the smallest value drawn at that pixel
    // (held to the area), so a dragged point lands under the pointer.
    int ValueX(int px) const;
    int ValueY(int py) const;

    // The first point drawn less than kHitX pixels horizontally and kHitY
    // vertically from (px, py), or -1.
    int HitTest(const CurvePoints& points, int px, int py) const;
    // Moves a point to the pointer, held to the area: the end points keep
    // their x, the inner points stay strictly between the ends' x, heights
    // stay within the range.
    void Drag(CurvePoints& points, int which, int px, int py) const;
    // Heights pulled into the range (after the range changed).
    void ClampHeights(CurvePoints& points) const;

    // The curve as a polyline of pixels: a line for the straight style, the
    // Bezier through the four points for the curved one, the exponential
    // rise or fall between the ends for the exponential one.
    std::vector<PixelPoint> Polyline(const CurvePoints& points, Style style) const;
    // The dotted guide lines of the curved style: point 1 to 2, point 4 to 3.
    std::vector<Segment> GuideLines(const CurvePoints& points, Style style) const;
    // The green squares: the end markers (point 1's to the right of it,
    // point 4's to the left), and in the curved style the inner handles.
    std::vector<PixelRect> Markers(const CurvePoints& points, Style style) const;

    // Scales: ten divisions of the height, five of the width.
    std::vector<AxisLabel> VerticalLabels() const;
    std::vector<AxisLabel> HorizontalLabels() const;
    // Dotted: across the area at height 0 (when 0 is in range), and from the
    // bottom to the top at the middle of the x range.
    std::optional<Segment> ZeroLine() const;
    Segment MiddleLine() const;
    int FontHeight() const { return area_.Height() / 12; }

    // The cubic Bezier through four pixels, sampled every kBezierStep pixels
    // of the chord from the first to the last, ending at the last.
    static std::vector<PixelPoint> BezierPolyline(PixelPoint p1, PixelPoint p2, PixelPoint p3, PixelPoint p4);

private:
    PixelRect area_;
    int xmin_ = 0, xmax_ = 1000, ymin_ = 0, ymax_ = 1000;
};

}  // namespace korvi::graphs

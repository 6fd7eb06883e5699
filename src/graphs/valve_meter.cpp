#include "graphs/valve_meter.h"

#include <algorithm>
#include <cmath>

namespace korvi::graphs {

namespace {

bool Empty(const PixelRect& r) { return r.right < r.left || r.bottom < r.top; }

// Rows above the inner bottom edge for a level: -1 -> 0, +1 -> all rows.
// Levels far outside the curve's range are held well beyond the rectangle
// first, so the integer conversion cannot overflow.
int RowsFromBottom(int rows, double level) {
    if (!std::isfinite(level)) level = level > 0 ? 2.0 : -2.0;
    level = std::clamp(level, -2.0, 2.0);
    return static_cast<int>(rows * (level + 1.0) / 2.0);
}

}  // namespace

ValveMeterLayout LayoutValveMeter(const PixelRect& frame, double low, double high) {
    ValveMeterLayout m;
    m.well = frame.Shrunk(2);
    m.hasWell = !Empty(m.well);
    if (!m.hasWell) return m;
    m.inner = m.well.Shrunk(3);
    m.hasInner = !Empty(m.inner);
    if (!m.hasInner) return m;
    if (std::isnan(low)) low = 0.0;
    if (std::isnan(high)) high = 0.0;
    if (low > high) std::swap(low, high);

    const int rows = m.inner.bottom - m.inner.top + 1;
    const int bottomEdge = m.inner.bottom + 1;  // just below the last row
    m.zeroY = m.inner.top + rows / 2;

    // Rows [top, bottom): from the high level down to the low one.
    int top = bottomEdge - RowsFromBottom(rows, high);
    int bottom = bottomEdge - RowsFromBottom(rows, low);
    top = std::clamp(top, m.inner.top, bottomEdge);
    bottom = std::clamp(bottom, m.inner.top, bottomEdge);
    // A signal that stayed at one point still shows as a bar, and one held
    // at an end of the curve shows there instead of vanishing past it.
    if (bottom - top < 2) {
        bottom = top + 2;
        if (bottom > bottomEdge) {
            bottom = bottomEdge;
            top = std::max(m.inner.top, bottom - 2);
        }
    }
    m.hasBar = bottom > top;
    if (m.hasBar) m.bar = {m.inner.left, top, m.inner.right, bottom - 1};
    return m;
}

}  // namespace korvi::graphs

// A peak meter standing in its frame: green from the bottom up to the peak's
// share of full scale, black above.
#pragma once
#include <cstdint>

#include "graphs/pixel_rect.h"

namespace korvi::graphs {

// Height of the lit part of a meter of frameHeight pixels; a peak beyond
// full scale (|-32768|) fills the frame and no more.
inline int MeterFill(int frameHeight, int peak, int fullScale = 32767) {
    if (frameHeight <= 0 || peak <= 0 || fullScale <= 0) return 0;
    const int64_t fill = static_cast<int64_t>(frameHeight) * peak / fullScale;
    return fill > frameHeight ? frameHeight : static_cast<int>(fill);
}

struct MeterBar {
    PixelRect lit;    // empty (bottom < top) when nothing is lit
    PixelRect unlit;  // empty when the whole frame is lit
};

// The frame's rows from the bottom: `fill` lit rows, the rest unlit. The
// frame is the drawn area itself, height = bottom - top + 1 rows.
inline MeterBar MeterBarIn(const PixelRect& frame, int peak, int fullScale = 32767) {
    const int rows = frame.bottom - frame.top + 1;
    const int fill = MeterFill(rows, peak, fullScale);
    const int split = frame.bottom + 1 - fill;  // first lit row
    return {{frame.left, split, frame.right, frame.bottom}, {frame.left, frame.top, frame.right, split - 1}};
}

}  // namespace korvi::graphs

// A rectangle of pixels, as the drawn controls' geometry sees it: no toolkit
// types in the core. right and bottom are the last columns and rows inside.
#pragma once

namespace korvi::graphs {

struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    PixelRect Shrunk(int by) const { return {left + by, top + by, right - by, bottom - by}; }
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    int ClampX(int x) const { return x < left ? left : (x > right ? right : x); }
    int ClampY(int y) const { return y < top ? top : (y > bottom ? bottom : y); }
};

}  // namespace korvi::graphs

// The valve amplifier's meter: a narrow vertical bar showing which stretch of
// the transfer curve the signal used during the last block (-1 at the bottom,
// +1 at the top), over a navy well with a white line at zero.
#pragma once

#include "graphs/pixel_rect.h"

namespace korvi::graphs {

struct ValveMeterLayout {
    // The navy well: the frame less 2 pixels all round.
    bool hasWell = false;
    PixelRect well;
    // Where the bar may go: the well less 3 more pixels.
    bool hasInner = false;
    PixelRect inner;
    // The bar across the inner width, at least 2 rows tall unless the inner
    // rectangle itself is shorter; clipped to it.
    bool hasBar = false;
    PixelRect bar;
    // The zero line: row zeroY from inner.left to inner.right.
    int zeroY = 0;
};

// Rectangles are inclusive of their right and bottom pixels. low and high are
// the block's lowest and highest curve input; their order does not matter.
ValveMeterLayout LayoutValveMeter(const PixelRect& frame, double low, double high);

}  // namespace korvi::graphs

// Fills a short gap in one channel from the audio on both sides of it: an
// all-pole model fitted by Burg's method to the audio before the gap and, in
// reverse, to the audio after it; the two extrapolations are crossfaded.
#pragma once
#include <cstdint>

namespace korvi::restoration {

constexpr int kPredictBurg = 5;
// The most array elements a gap may span.
constexpr long kMaxGapElements = 2048;

// Replaces [gapStart, gapEnd) of the window with predicted values limited to
// 16 bits, written from output on. With stride 1 every element is a sample;
// with stride 1 set (stereo) only every second element from the given start
// belongs to the channel: windowStart, gapStart and gapEnd then point at this
// channel's elements. Returns 1 when the gap was replaced, 0 (nothing changed)
// when it is longer than kMaxGapElements or the arguments do not describe a gap
// inside the window.
int PredictGap(int32_t* windowStart, int32_t* windowEnd, int32_t* gapStart, int32_t* gapEnd, int32_t* output,
               int mode, int strideFlag);

// Burg's maximum-entropy coefficients d[0..order-1] of the data (prediction
// x[n] = sum d[k] x[n-1-k]); exposed for tests and other analysis.
void BurgCoefficients(const double* data, int n, int order, double* d);

}  // namespace korvi::restoration

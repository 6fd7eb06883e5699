// The program's one real FFT: a mixed-radix transform of a real sequence
// (factors 4, 2, 3, 5 and a general odd radix), unscaled, with the result in
// half-complex order:
//   [0]      sum of all samples
//   [2k-1]   real part of bin k,  sum x_j cos(2 pi j k / n)
//   [2k]     imaginary part,     -sum x_j sin(2 pi j k / n)   (k = 1 .. (n-1)/2)
//   [n-1]    for even n, the Nyquist term sum (-1)^j x_j
// Backward after forward gives n times the input.
//
// The caller owns one work area per length and reuses it for every frame:
// doubles 0 .. n-1 are scratch for the passes, n .. 2n-1 the twiddle factors,
// and from double 2n on the factor table as 32-bit integers (n, the number of
// factors, the factors in the order the passes use them).
#pragma once
#include <cstddef>

namespace korvi::restoration {

// Doubles a work area for length n needs; the callers in this program give 3n + 2.
inline size_t RealFftWorkLength(int n) { return 3 * static_cast<size_t>(n > 0 ? n : 1) + 2; }

// Factorises n and fills twiddles and factor table; once per length and area.
void RealFftInit(int n, double* work);
// Real samples to half-complex order, in place.
void RealFftForward(int n, double* frame, double* work);
// Half-complex order back to real samples (times n), in place.
void RealFftBackward(int n, double* frame, double* work);

}  // namespace korvi::restoration

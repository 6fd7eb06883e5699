// Constants shared by the kernels. The values are deliberately shortened: the
// kernels' output is compared sample for sample, so each keeps exactly the
// digits it has always had, and each distinct value has one name.
#pragma once

namespace korvi::dsp {

// pi and its multiples to 13 decimals, as the filter designs use them.
constexpr double kPi = 3.1415926535898;
constexpr double kHalfPi = 1.5707963267949;
constexpr double kTwoPi = 6.2831853071796;
constexpr double kFourPi = 12.5663706143592;
constexpr double kSixPi = 18.8495559215388;
// The transform's twiddle factors use one more digit of 2 pi.
constexpr double kTwoPiFine = 6.28318530717959;

// Root two as the second-order Butterworth high-pass uses it, as the low-pass
// uses it, and to full precision in the transform's radix-4 pass.
constexpr double kSqrt2 = 1.414213;
constexpr double kSqrt2LowPass = 1.41421356;
constexpr double kSqrt2Full = 1.414213562373095;

// Natural logarithm of 2^(1/2): a bandwidth of one octave spans f0 / e^x to
// f0 e^x with x this value.
constexpr double kHalfOctaveLog = 0.346575;

}  // namespace korvi::dsp

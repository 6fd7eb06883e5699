// Small filter sections shared by the effects: value types holding their own
// coefficients and state, each step written once in the order the effects
// compute it (the results are compared sample for sample).
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

namespace korvi::effects {

constexpr double kPi = 3.1415926535898;
constexpr double kHalfPi = 1.5707963267949;
constexpr double kSqrt2 = 1.414213;

// Double to sample value, truncated toward zero. Values beyond the integer
// range saturate (the writer clips them anyway) and NaN becomes 0, so a
// runaway value can never reach an undefined conversion.
inline int32_t TruncSample(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// A first-order or Butterworth section is only stable while its corner stays
// below half the sample rate; corners are held a little below that.
inline double LimitCorner(double fc, double fs) {
    const double limit = 0.475 * fs;
    return fc > limit ? limit : fc;
}

// First-order low-pass from the bilinear transform:
// w[n] = u[n] - b w[n-1], y[n] = a (w[n] + w[n-1]).
struct OnePoleLowPass {
    double a = 0.0, b = 0.0, w1 = 0.0;

    void Design(double fc, double fs) {
        const double c = 1.0 / std::tan(kPi * fc / fs);
        a = 1.0 / (1.0 + c);
        b = (1.0 - c) / (1.0 + c);
    }
    double operator()(double u) {
        const double w = u - b * w1;
        const double y = a * (w + w1);
        w1 = w;
        return y;
    }
};

// tan(pi fc / fs), written through the complementary angle.
inline double WarpedCorner(double fc, double fs) {
    return 1.0 / std::tan((1.0 - 2.0 * fc / fs) * kHalfPi);
}

// First-order high-pass, direct form II: w = u - b1 w1; y = a0 w + a1 w1.
struct OnePoleHighPass {
    double a0 = 0.0, a1 = 0.0, b1 = 0.0, w1 = 0.0;

    void Design(double fc, double fs) {
        const double m = WarpedCorner(fc, fs);
        a0 = 1.0 / (m + 1.0);
        a1 = -1.0 / (m + 1.0);
        b1 = (m - 1.0) / (m + 1.0);
    }
    double operator()(double u) {
        const double w = u - b1 * w1;
        const double y = a0 * w + a1 * w1;
        w1 = w;
        return y;
    }
};

// A second-order section in direct form II; each design fills the coefficients.
struct Biquad {
    double a0 = 0.0, a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0, w1 = 0.0, w2 = 0.0;

    double operator()(double u) {
        const double w = u - b1 * w1 - b2 * w2;
        const double y = a0 * w + a1 * w1 + a2 * w2;
        w2 = w1;
        w1 = w;
        return y;
    }
};

// Second-order Butterworth high-pass, direct form II.
struct BiquadHighPass : Biquad {
    void Design(double fc, double fs) {
        const double m = WarpedCorner(fc, fs);
        const double d = (m + kSqrt2) * m + 1.0;
        a0 = 1.0 / d;
        a1 = -2.0 / d;
        a2 = 1.0 / d;
        b1 = (2.0 * m * m - 2.0) / d;
        b2 = (m * m - kSqrt2 * m + 1.0) / d;
    }
};

// Schroeder all-pass over a circular line: (z^-N - g) / (1 - g z^-N). The
// line is allocated for the longest length it will be given, so the length
// can change between blocks while the contents and index stay.
struct AllPassLine {
    std::vector<double> line;
    size_t index = 0;
    size_t length = 1;

    double operator()(double u, double g) {
        const double z = line[index];
        const double w = u + g * z;
        const double y = z - g * w;
        line[index] = w;
        index = (index + 1) % length;
        return y;
    }
};

}  // namespace korvi::effects

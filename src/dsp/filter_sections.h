// Small filter sections shared by the kernels: value types holding their own
// coefficients and state, each step written once in the order the kernels
// compute it (the results are compared sample for sample).
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/constants.h"

namespace korvi::dsp {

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

// tan(pi fc / fs), written through the complementary angle.
inline double WarpedCorner(double fc, double fs) {
    return 1.0 / std::tan((1.0 - 2.0 * fc / fs) * kHalfPi);
}

// Butterworth low-pass or high-pass of order 1..3 from the bilinear transform,
// for direct form II: w = u - b1 w1 - b2 w2 - b3 w3, y = a0 w + a1 w1 + ...
// Low pass uses C = cot(pi fc / fs), high pass C = cot((1 - 2 fc / fs) pi / 2).
struct ButterworthCoefficients {
    double a[4] = {0, 0, 0, 0};
    double b[4] = {0, 0, 0, 0};  // b[0] unused
};

inline ButterworthCoefficients DesignButterworth(bool highPass, int order, double fc, double fs) {
    ButterworthCoefficients k;
    double* a = k.a;
    double* b = k.b;
    const double C = highPass ? WarpedCorner(fc, fs) : 1.0 / std::tan(kPi * fc / fs);
    if (order == 1) {
        const double D = C + 1.0;
        a[0] = 1.0 / D;
        a[1] = highPass ? -1.0 / D : 1.0 / D;
        b[1] = highPass ? -(1.0 - C) / D : (1.0 - C) / D;
    } else if (order == 2) {
        // The two designs were tuned with differently rounded root-two constants.
        const double r2 = highPass ? kSqrt2 : kSqrt2LowPass;
        const double D = C * C + r2 * C + 1.0;
        a[0] = 1.0 / D;
        a[1] = highPass ? -2.0 / D : 2.0 / D;
        a[2] = 1.0 / D;
        b[1] = highPass ? -(2.0 - 2.0 * C * C) / D : (2.0 - 2.0 * C * C) / D;
        b[2] = (C * C - r2 * C + 1.0) / D;
    } else {
        const double C2 = C * C, C3 = C * C * C;
        const double D = C3 + 2.0 * C2 + 2.0 * C + 1.0;
        a[0] = 1.0 / D;
        a[1] = highPass ? -3.0 / D : 3.0 / D;
        a[2] = 3.0 / D;
        a[3] = highPass ? -1.0 / D : 1.0 / D;
        const double t1 = (3.0 + 2.0 * C - 2.0 * C2 - 3.0 * C3) / D;
        const double t3 = (1.0 - 2.0 * C + 2.0 * C2 - C3) / D;
        b[1] = highPass ? -t1 : t1;
        b[2] = (3.0 - 2.0 * C - 2.0 * C2 + 3.0 * C3) / D;
        b[3] = highPass ? -t3 : t3;
    }
    return k;
}

// A Butterworth section of the order it was designed for, in direct form II.
struct ButterworthSection {
    int order = 1;
    ButterworthCoefficients k;
    double w1 = 0, w2 = 0, w3 = 0;

    void Design(bool highPass, int ord, double fc, double fs) {
        order = ord;
        k = DesignButterworth(highPass, ord, fc, fs);
        Clear();
    }
    void Clear() { w1 = w2 = w3 = 0; }
    double operator()(double u) {
        const double* a = k.a;
        const double* b = k.b;
        double w0, y;
        switch (order) {
            case 1:
                w0 = u - b[1] * w1;
                y = a[0] * w0 + a[1] * w1;
                break;
            case 2:
                w0 = u - b[1] * w1 - b[2] * w2;
                y = a[0] * w0 + a[1] * w1 + a[2] * w2;
                break;
            default:
                w0 = u - b[1] * w1 - b[2] * w2 - b[3] * w3;
                y = a[0] * w0 + a[1] * w1 + a[2] * w2 + a[3] * w3;
                break;
        }
        w3 = w2;
        w2 = w1;
        w1 = w0;
        return y;
    }
};

// The first-order Butterworth low-pass with its two taps factored:
// w[n] = u[n] - b w[n-1], y[n] = a (w[n] + w[n-1]).
struct OnePoleLowPass {
    double a = 0.0, b = 0.0, w1 = 0.0;

    void Design(double fc, double fs) {
        const ButterworthCoefficients k = DesignButterworth(false, 1, fc, fs);
        a = k.a[0];
        b = k.b[1];
    }
    double operator()(double u) {
        const double w = u - b * w1;
        const double y = a * (w + w1);
        w1 = w;
        return y;
    }
};

// First-order high-pass, direct form II: w = u - b1 w1; y = a0 w + a1 w1.
struct OnePoleHighPass {
    double a0 = 0.0, a1 = 0.0, b1 = 0.0, w1 = 0.0;

    void Design(double fc, double fs) {
        const ButterworthCoefficients k = DesignButterworth(true, 1, fc, fs);
        a0 = k.a[0];
        a1 = k.a[1];
        b1 = k.b[1];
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

    // Second-order Butterworth coefficients; the state carries on.
    void DesignButterworth(bool highPass, double fc, double fs) {
        const ButterworthCoefficients k = dsp::DesignButterworth(highPass, 2, fc, fs);
        a0 = k.a[0];
        a1 = k.a[1];
        a2 = k.a[2];
        b1 = k.b[1];
        b2 = k.b[2];
    }

    double operator()(double u) {
        const double w = u - b1 * w1 - b2 * w2;
        const double y = a0 * w + a1 * w1 + a2 * w2;
        w2 = w1;
        w1 = w;
        return y;
    }
};

// Second-order Butterworth high-pass, direct form II, as the valve amplifier's
// split has always computed it: the denominator in Horner form rounds
// differently from DesignButterworth's, so it keeps its own few lines.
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

// Band-pass resonator on the difference of the input and the input two
// samples earlier: y = 2 (alpha (u - u2) + gamma y1 - beta y2), unity gain at
// the centre. Kernels that read the input from the block's history pass u2;
// the one-argument form keeps the input history itself.
struct BandPassResonator {
    double alpha = 0.0, beta = 0.0, gamma = 0.0;
    double y1 = 0.0, y2 = 0.0;
    double x1 = 0.0, x2 = 0.0;

    // t = tan(pi bandwidth / fs), in whatever order the caller writes the
    // bandwidth; f0 is the centre.
    void Design(double t, double f0, double fs) {
        beta = 0.5 * (1 - t) / (1 + t);
        gamma = (0.5 + beta) * std::cos(kTwoPi * f0 / fs);
        alpha = (0.5 - beta) * 0.5;
    }
    void DesignBand(double lower, double upper, double f0, double fs) {
        Design(std::tan(kPi * (upper - lower) / fs), f0, fs);
    }
    // New coefficients start from a silent output; the input history stays.
    void ClearOutputs() { y1 = y2 = 0; }

    double operator()(double u, double u2) {
        const double y = 2.0 * (alpha * (u - u2) + gamma * y1 - beta * y2);
        y2 = y1;
        y1 = y;
        return y;
    }
    double operator()(double u) {
        const double y = (*this)(u, x2);
        x2 = x1;
        x1 = u;
        return y;
    }
};

}  // namespace korvi::dsp

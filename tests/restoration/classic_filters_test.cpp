/*
 * Checks the classic restoration kernels (low, high and band pass, notch, averaging, median and
 * the outlier marker) against reference computations written out in the test, run through
 * RunKernel on generated noise, tones and hand-built sample lists. Butterworth references come
 * from Design, which builds coefficients for order one to three, and Filter, which runs them in
 * direct form II. PlusOffset and Quantize wrap that path, so the reference sees the same 0.01
 * input offset and final Store conversion the expected outputs need. Later tests cover bypass, the
 * values a filter's settings open with, preset loading, and a batch run that reads presets from an
 * INI file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "support/kernel_run.h"
#include "restoration/classic_filters.h"

using namespace korvi;
using korvi::test::Channel;
using korvi::test::KernelRun;
using korvi::test::RunKernel;
using korvi::test::Store;
using korvi::test::Widen;

namespace {

const double kPi = 3.1415926535898;

// Butterworth coefficients evaluated straight from the design formulas.
struct Coeffs {
    // Filter order, 1 to 3; Filter reads only a[0..order] and b[1..order].
    int order;
    // a holds the feedforward and b the feedback coefficients; b[0] is never set or read, and
    // entries past the order stay zero.
    double a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
};

// Returns the coefficients for order 1, order 2, or any other value treated as order 3. Setting
// high selects the high-pass form, which negates a[1], b[1], a[3] and b[3] of the low-pass form
// and derives C from a different angle.
Coeffs Design(bool high, int order, double fc, double fs) {
    Coeffs k{order};
    // For the low-pass form C grows without bound as fc approaches zero; for the high-pass form it
    // grows as fc approaches half of fs.
    double C = high ? 1.0 / std::tan((1.0 - 2.0 * fc / fs) * 1.5707963267949) : 1.0 / std::tan(kPi * fc / fs);
    if (order == 1) {
        double D = C + 1;
        k.a[0] = 1 / D;
        k.a[1] = high ? -1 / D : 1 / D;
        k.b[1] = high ? -(1 - C) / D : (1 - C) / D;
    } else if (order == 2) {
        // The damping term r is written with fewer digits for the high-pass form, so the two
        // second-order forms are not exact mirrors.
        double r = high ? 1.414213 : 1.41421356;
        double D = C * C + r * C + 1;
        k.a[0] = 1 / D;
        k.a[1] = (high ? -2 : 2) / D;
        k.a[2] = 1 / D;
        k.b[1] = high ? -(2 - 2 * C * C) / D : (2 - 2 * C * C) / D;
        k.b[2] = (C * C - r * C + 1) / D;
    } else {
        // Third-order denominator C^3 + 2C^2 + 2C + 1; with C = 1 it is 6, giving a[0] = 1/6.
        double D = C * C * C + 2 * C * C + 2 * C + 1;
        k.a[0] = 1 / D;
        k.a[1] = (high ? -3 : 3) / D;
        k.a[2] = 3 / D;
        k.a[3] = (high ? -1 : 1) / D;
        double b1 = (3 + 2 * C - 2 * C * C - 3 * C * C * C) / D;
        double b3 = (1 - 2 * C + 2 * C * C - C * C * C) / D;
        k.b[1] = high ? -b1 : b1;
        k.b[2] = (3 - 2 * C - 2 * C * C + 3 * C * C * C) / D;
        k.b[3] = high ? -b3 : b3;
    }
    return k;
}

// Direct form II over one channel; returns the unrounded outputs.
std::vector<double> Filter(const Coeffs& k, const std::vector<double>& in) {
    // w[i] holds the intermediate value from i samples back; it starts at zero, so every channel
    // begins from silence. Index 0 is unused.
    double w[4] = {0, 0, 0, 0};
    std::vector<double> out;
    for (double u : in) {
        double w0 = u;
        // Feedback first: subtract b[i] times each delayed value to form the new intermediate
        // value w0.
        for (int i = 1; i <= k.order; ++i) w0 -= k.b[i] * w[i];
        double y = k.a[0] * w0;
        for (int i = 1; i <= k.order; ++i) y += k.a[i] * w[i];
        // Shifts all three delay slots whatever the order; slots past the order are never read.
        for (int i = 3; i > 1; --i) w[i] = w[i - 1];
        w[1] = w0;
        out.push_back(y);
    }
    return out;
}

// Adds 0.01 to every sample before filtering; every filter reference in these tests starts from
// inputs offset this way.
std::vector<double> PlusOffset(const std::vector<int>& x) {
    std::vector<double> v;
    for (int s : x) v.push_back(s + 0.01);
    return v;
}

// Converts each reference output back to a stored sample with the test helper Store, the last step
// of every reference path.
std::vector<int> Quantize(const std::vector<double>& v) {
    std::vector<int> q;
    for (double d : v) q.push_back(Store(d));
    return q;
}

// Builds run parameters with the first three values set and the other five zero; p3 defaults to 0
// for the filters that take only two values.
engine::RunParams Params(int p1, int p2, int p3 = 0) { return {p1, p2, p3, 0, 0, 0, 0, 0}; }

}  // namespace

// Runs each low- or high-pass case over the same noise and compares every channel with Design and
// Filter evaluated at the cutoff the case expects. Cutoffs at or above half the rate are expected
// to clamp to 0.475 of the rate, so 15000 and 11025 at 22050 Hz both run at 10473.75 Hz, while
// 11024 runs unchanged.
TEST(LowHighPass, MatchesDesignAndClampsAtHalfRate) {
    struct Case {
        int type, slope, p2, channels;
        uint32_t rate;
        double fc;  // the cutoff the run must use
    };
    // At 11025 Hz, half the rate in whole hertz is 5512, so a P2 of 5512 counts as reaching it and
    // runs at 0.475 * 11025.
    const Case cases[] = {
        {engine::kOpLowPass, 0, 1000, 1, 44100, 1000},
        {engine::kOpLowPass, 1, 1000, 2, 44100, 1000},
        {engine::kOpLowPass, 2, 300, 1, 8000, 300},
        {engine::kOpLowPass, 7, 300, 1, 8000, 300},  // any slope above 1 is third order
        {engine::kOpLowPass, 0, 15000, 1, 22050, 10473.75},
        {engine::kOpLowPass, 1, 11025, 1, 22050, 10473.75},  // exactly half the rate clamps too
        {engine::kOpLowPass, 1, 11024, 1, 22050, 11024},
        {engine::kOpLowPass, 1, 5512, 1, 11025, 0.475 * 11025},  // half of 11025 in whole hertz
        {engine::kOpHighPass, 0, 200, 1, 44100, 200},
        {engine::kOpHighPass, 1, 2500, 2, 44100, 2500},
        {engine::kOpHighPass, 2, 50, 2, 22050, 50},
        {engine::kOpHighPass, 2, 30000, 1, 22050, 10473.75},
    };
    // One block of test noise is shared by every case; it is read as interleaved frames when a
    // case has two channels.
    const auto noise = test::Noise(6000, 3, 12000);
    for (const auto& c : cases) {
        auto r = RunKernel({.type = c.type, .params = Params(c.slope, c.p2), .channels = c.channels,
                            .rate = c.rate, .samples = noise});
        // The run must return 0 and give one output sample per input sample.
        ASSERT_EQ(r.result, 0);
        ASSERT_EQ(r.out.size(), noise.size());
        // This is the slope-to-order mapping the kernel must follow: slope 0 gives order 1, slope
        // 1 gives order 2, and slope 2 or 7 gives order 3.
        const int order = c.slope > 1 ? 3 : c.slope + 1;
        const Coeffs k = Design(c.type == engine::kOpHighPass, order, c.fc, c.rate);
        for (int ch = 0; ch < c.channels; ++ch) {
            // Each channel is filtered on its own from a zeroed state, so the stereo cases check
            // that channels do not share filter state.
            auto expected = Quantize(Filter(k, PlusOffset(Channel(noise, c.channels, ch))));
            EXPECT_EQ(Channel(r.out, c.channels, ch), expected)
                << "type " << c.type << " slope " << c.slope << " P2 " << c.p2 << " channel " << ch;
        }
    }
}

// Band pass is checked as a high pass at the lower edge followed by a low pass at the upper edge,
// both of order slope + 1, with the unrounded high-pass output fed straight into the low pass.
// Unlike the single filters, an edge exactly at half the rate stays as it is; only edges above it
// clamp, as when 11026 at 22050 Hz runs at 10473.75 Hz.
TEST(BandPass, HighPassThenLowPassWithEdgeClampAboveHalfRate) {
    struct Case {
        int slope, p2, p3;
        uint32_t rate;
        double lo, hi;
    };
    // When both edges exceed half the rate they clamp to the same 10473.75 Hz, so both stages run
    // at one frequency.
    const Case cases[] = {
        {0, 300, 3000, 44100, 300, 3000},
        {1, 1000, 11025, 22050, 1000, 11025},  // an edge of exactly half the rate stays
        {2, 1000, 11026, 22050, 1000, 10473.75},
        {1, 12000, 15000, 22050, 10473.75, 10473.75},
    };
    const auto noise = test::Noise(5000, 11, 15000);
    for (const auto& c : cases) {
        auto r = RunKernel({.type = engine::kOpBandPass, .params = Params(c.slope, c.p2, c.p3), .channels = 2,
                            .rate = c.rate, .samples = noise});
        ASSERT_EQ(r.result, 0);
        const int order = c.slope + 1;
        for (int ch = 0; ch < 2; ++ch) {
            // Stage one keeps full precision; only the final low-pass output goes through
            // Quantize, so the conversion happens once.
            auto stage1 = Filter(Design(true, order, c.lo, c.rate), PlusOffset(Channel(noise, 2, ch)));
            auto expected = Quantize(Filter(Design(false, order, c.hi, c.rate), stage1));
            EXPECT_EQ(Channel(r.out, 2, ch), expected) << "P2 " << c.p2 << " P3 " << c.p3 << " channel " << ch;
        }
    }
}

// With bypass set, every filter except the outlier marker must return its input unchanged, in mono
// and in stereo.
TEST(ClassicFilters, BypassPassesInputExactlyExceptMMSqerr) {
    const auto noise = test::Noise(9000, 5, 32000);
    struct Case {
        int type;
        engine::RunParams params;
    };
    const Case cases[] = {
        {engine::kOpLowPass, Params(2, 500)},  {engine::kOpHighPass, Params(1, 500)},
        {engine::kOpBandPass, Params(0, 300, 900)}, {engine::kOpNotch, Params(0, 1000, 100)},
        {engine::kOpAveraging, Params(0, 10)}, {engine::kOpMedian, Params(0, 7)},
    };
    for (int channels : {1, 2})
        for (const auto& c : cases) {
            auto r = RunKernel({.type = c.type, .params = c.params, .channels = channels, .samples = noise,
                                .bypass = true});
            EXPECT_EQ(r.out, noise) << "type " << c.type << " channels " << channels;
        }
    // The outlier marker ignores the switch: its output is never the input.
    auto r = RunKernel({.type = engine::kOpMMSqerr, .params = Params(0, 10, 15), .samples = noise, .bypass = true});
    // Every output value must be one of the three marker levels.
    for (int16_t v : r.out) ASSERT_TRUE(v == 0 || v == 20000 || v == 30000);
}

// Compares the notch kernel with a reference resonator whose band edges are given by each case,
// then checks the response on sine tones.
TEST(Notch, BandEdgesAndResponse) {
    // Reference resonator with explicitly given band edges.
    auto reference = [](const std::vector<int>& x, double f0, double upper, double lower, double fs) {
        // The bandwidth upper - lower sets beta, the centre f0 sets gamma through its cosine, and
        // alpha follows from beta.
        double t = std::tan(kPi * (upper - lower) / fs);
        double beta = 0.5 * (1 - t) / (1 + t);
        double gamma = (0.5 + beta) * std::cos(6.2831853071796 * f0 / fs);
        double alpha = (0.5 - beta) * 0.5;
        double y1 = 0, y2 = 0;
        std::vector<int> out;
        for (size_t n = 0; n < x.size(); ++n) {
            // Samples before the start count as zero, as does the starting history y1 and y2.
            int x2 = n >= 2 ? x[n - 2] : 0;
            // The band-pass part v uses x[n] + 0.01 - x[n-2], with the offset on the current
            // sample only; the notch output is the offset input minus twice v.
            double v = alpha * (x[n] + 0.01 - x2) + gamma * y1 - beta * y2;
            y2 = y1;
            // The recursion keeps 2v, not v, as its history.
            y1 = 2 * v;
            out.push_back(Store(x[n] + 0.01 - 2 * v));
        }
        return out;
    };
    struct Case {
        int f0, p3;
        uint32_t rate;
        double upper, lower;
    };
    // Each edge is f0 multiplied or divided by exp(0.346575 * p3 / 100); with p3 = 7 the exponent
    // is 0.07 * 0.346575. At 18000 Hz the upper edge, about 25456 Hz, passes 22050, so the
    // expected band runs from 22050 down to 2 * 18000 - 22050 = 13950 Hz.
    const Case cases[] = {
        // One octave around 1 kHz: 1414.2 and 707.1 Hz.
        {1000, 100, 44100, 1000 * std::exp(0.346575), 1000 / std::exp(0.346575)},
        {200, 7, 8000, 200 * std::exp(0.07 * 0.346575), 200 / std::exp(0.07 * 0.346575)},
        // The upper edge passes half the rate: held there, band kept symmetric in hertz.
        {18000, 100, 44100, 22050, 2 * 18000 - 22050},
    };
    // Pins the first case's edges to the octave values named above, so a change to the exponent
    // constant is caught.
    EXPECT_NEAR(cases[0].upper, 1414.2, 0.05);
    EXPECT_NEAR(cases[0].lower, 707.1, 0.05);
    const auto noise = test::Noise(9000, 9, 20000);
    for (const auto& c : cases)
        for (int channels : {1, 2}) {
            auto r = RunKernel({.type = engine::kOpNotch, .params = Params(0, c.f0, c.p3), .channels = channels,
                                .rate = c.rate, .samples = noise});
            for (int ch = 0; ch < channels; ++ch)
                EXPECT_EQ(Channel(r.out, channels, ch),
                          reference(Channel(noise, channels, ch), c.f0, c.upper, c.lower, c.rate))
                    << "f0 " << c.f0 << " channels " << channels;
        }

    // A tone at the centre is removed; one two octaves up passes.
    auto tone = [](double f) {
        std::vector<int16_t> s;
        // One second of a sine with amplitude 10000 at 44100 Hz, truncated to 16-bit samples.
        for (int n = 0; n < 44100; ++n) s.push_back(static_cast<int16_t>(10000 * std::sin(2 * M_PI * f * n / 44100)));
        return s;
    };
    auto peak = [](const std::vector<int16_t>& s) {
        int m = 0;
        // Takes the largest magnitude over the second half only, after the filter has settled.
        for (size_t i = s.size() / 2; i < s.size(); ++i) m = std::max(m, std::abs(static_cast<int>(s[i])));
        return m;
    };
    // With p3 = 20 the 1000 Hz tone must fall below 50, while the 4000 Hz tone keeps above 9800 of
    // its 10000 amplitude.
    EXPECT_LT(peak(RunKernel({.type = engine::kOpNotch, .params = Params(0, 1000, 20), .samples = tone(1000)}).out), 50);
    EXPECT_GT(peak(RunKernel({.type = engine::kOpNotch, .params = Params(0, 1000, 20), .samples = tone(4000)}).out),
              9800);
}

// Checks the moving average on constant, negative, stereo and long noise inputs, with history
// before the start counted as zero.
TEST(Averaging, ZeroedHistoryAndWindows) {
    std::vector<int16_t> ramp(8, 1000);
    auto r = RunKernel({.type = engine::kOpAveraging, .params = Params(0, 4), .samples = ramp});
    // A mono window of 4 over the samples before the current one: the first output sees only
    // zeros, the second 1000/4 = 250, and from the fifth on the window holds four 1000s.
    EXPECT_EQ(Widen(r.out), (std::vector<int>{0, 250, 500, 750, 1000, 1000, 1000, 1000}));

    std::vector<int16_t> negative(6, -1001);  // the division truncates toward zero
    r = RunKernel({.type = engine::kOpAveraging, .params = Params(0, 4), .samples = negative});
    // The third output is -3003 / 4 = -750.75, truncated to -750; a full window gives -1001
    // exactly.
    EXPECT_EQ(Widen(r.out), (std::vector<int>{0, -250, -500, -750, -1001, -1001}));

    // Stereo includes the current frame: N = 2 over L 100, 300, 500 and R 10, 20, 30.
    r = RunKernel({.type = engine::kOpAveraging, .params = Params(0, 2), .channels = 2,
                   .samples = {100, 10, 300, 20, 500, 30}});
    // Left gives (0 + 100) / 2 = 50, (100 + 300) / 2 = 200 and (300 + 500) / 2 = 400; right gives
    // 5, 15 and 25.
    EXPECT_EQ(Widen(r.out), (std::vector<int>{50, 5, 200, 15, 400, 25}));

    // Long window across block edges against a direct sum.
    const auto noise = test::Noise(10000, 21, 30000);
    r = RunKernel({.type = engine::kOpAveraging, .params = Params(0, 100), .samples = noise});
    ASSERT_EQ(r.out.size(), noise.size());
    for (size_t n = 0; n < noise.size(); ++n) {
        int sum = 0;
        // The reference sums the 100 samples before n, leaving out sample n itself, with zeros
        // before the start; integer division truncates toward zero as the kernel must.
        for (size_t k = 1; k <= 100; ++k) sum += n >= k ? noise[n - k] : 0;
        ASSERT_EQ(r.out[n], sum / 100) << "sample " << n;
    }
}

TEST(Median, WindowOrderStatistic) {
    // A stereo window of 3: the third left frame sees 2, 5 and 1, sorted descending to 5, 2, 1
    // with element 1 being 2; the third right frame sees 9, 0 and 0, giving 0.
    auto r = RunKernel({.type = engine::kOpMedian, .params = Params(0, 3), .channels = 2,
                        .samples = {1, 0, 5, 0, 2, 9}});
    ASSERT_EQ(r.out.size(), 6u);
    EXPECT_EQ(r.out[4], 2);
    EXPECT_EQ(r.out[5], 0);

    // Direct sort of each window (descending, element N/2), with the window
    // length held to 2..100.
    const auto noise = test::Noise(9000, 4, 25000);
    // Pairs of requested P2 and the length the kernel must use: values up to 100 pass, 1 is raised
    // to 2 and 500 is lowered to 100. For even lengths, element n/2 of the descending sort is the
    // lower of the two middle values.
    for (auto [p2, n] : std::vector<std::pair<int, int>>{{4, 4}, {3, 3}, {20, 20}, {1, 2}, {500, 100}}) {
        for (int channels : {1, 2}) {
            r = RunKernel({.type = engine::kOpMedian, .params = Params(0, p2), .channels = channels,
                           .samples = noise});
            for (int ch = 0; ch < channels; ++ch) {
                auto x = Channel(noise, channels, ch);
                std::vector<int> expected;
                for (size_t i = 0; i < x.size(); ++i) {
                    std::vector<int> w;
                    // The window holds n samples ending at i, the current sample included, with
                    // zeros before the start.
                    for (int k = 0; k < n; ++k) w.push_back(i >= static_cast<size_t>(k) ? x[i - k] : 0);
                    std::sort(w.begin(), w.end(), std::greater<int>());
                    expected.push_back(w[static_cast<size_t>(n / 2)]);
                }
                EXPECT_EQ(Channel(r.out, channels, ch), expected) << "P2 " << p2 << " channels " << channels;
            }
        }
    }
}

// Checks outlier marking on constant input, silence, a single spike and one spike per stereo
// channel.
TEST(MMSqerr, MarksOutliers) {
    // Constant input: no outliers once the window has left the zeroed
    // history (the step from that silence is itself marked).
    auto r = RunKernel({.type = engine::kOpMMSqerr, .params = Params(0, 10, 15),
                        .samples = std::vector<int16_t>(300, 1234)});
    ASSERT_EQ(r.out.size(), 300u);
    // With a window of 10, only outputs from index 10 onward must be zero.
    EXPECT_EQ(std::vector<int>(r.out.begin() + 10, r.out.end()), std::vector<int>(290, 0));
    r = RunKernel({.type = engine::kOpMMSqerr, .params = Params(0, 10, 15), .samples = std::vector<int16_t>(300, 0)});
    // All-zero input has no spread, and no sample lies outside the mean, so nothing may be marked.
    EXPECT_EQ(Widen(r.out), std::vector<int>(300, 0));

    // A spike over silence is marked half a window later, and nowhere else.
    std::vector<int16_t> spike(200, 0);
    spike[50] = 8000;
    r = RunKernel({.type = engine::kOpMMSqerr, .params = Params(0, 10, 15), .samples = spike});
    std::vector<int> expected(200, 0);
    // The sample tested at i is the one n/2 = 5 back, so the spike at 50 shows at 55, at the top
    // level 30000.
    expected[55] = 30000;
    EXPECT_EQ(Widen(r.out), expected);

    // Stereo marks each channel on its own.
    std::vector<int16_t> stereo(400, 0);
    stereo[2 * 50] = -8000;
    stereo[2 * 120 + 1] = 9000;
    r = RunKernel({.type = engine::kOpMMSqerr, .params = Params(0, 10, 15), .channels = 2, .samples = stereo});
    // The marker keeps the input's channel count.
    ASSERT_EQ(r.outChannels, 2);
    std::vector<int> left(200, 0), right(200, 0);
    // The left spike at frame 50 is marked at 55 and the right spike at frame 120 at 125, and
    // neither appears in the other channel.
    left[55] = 30000;
    right[125] = 30000;
    EXPECT_EQ(Channel(r.out, 2, 0), left);
    EXPECT_EQ(Channel(r.out, 2, 1), right);
}

// Recomputes the marker over 9000 noise samples with a window of 25 and a P3 of 30.
TEST(MMSqerr, MatchesStatisticsAcrossBlocks) {
    const auto noise = test::Noise(9000, 8, 30000);
    const int n = 25, p3 = 30;
    auto r = RunKernel({.type = engine::kOpMMSqerr, .params = Params(0, n, p3), .samples = noise});
    ASSERT_EQ(r.out.size(), noise.size());
    // Threshold factor k = 0.05 * 30 = 1.5 standard deviations; twice that, 3, gives the top
    // level.
    const double k = 0.05 * p3;
    // Samples before the start count as zero, matching zeroed history.
    auto at = [&](long i) { return i >= 0 ? static_cast<double>(noise[static_cast<size_t>(i)]) : 0.0; };
    int marked = 0;
    for (long i = 0; i < static_cast<long>(noise.size()); ++i) {
        double t = 0, s2 = 0;
        for (int j = 0; j < n; ++j) {
            t += at(i - j);
            s2 += at(i - j) * at(i - j);
        }
        // Population mean and deviation over the window ending at i; the tested sample is the one
        // n/2 = 12 back, the window's centre.
        double mu = t / n, sigma = std::sqrt(s2 / n - mu * mu), g = at(i - n / 2);
        int e = (g < mu - 2 * k * sigma || g > mu + 2 * k * sigma) ? 30000
                : (g < mu - k * sigma || g > mu + k * sigma)       ? 20000
                                                                   : 0;
        marked += e != 0;
        ASSERT_EQ(r.out[static_cast<size_t>(i)], e) << "sample " << i;
    }
    // Guards against a run that passes only because nothing is marked.
    EXPECT_GT(marked, 0);
}

// Checks the values each filter's settings open with, given a stored Default record of 300, 7, 2,
// and how a loaded preset maps to run parameters and back.
TEST(FilterSettings, OpeningAndPresetValues) {
    using restoration::FilterSettings;
    // Record order is the first value, the second value, then the slope, followed by unused
    // entries.
    presets::PresetValues stored{300, 7, 2, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        int type;
        int first, second;  // after opening with the stored "Default"
    };
    // The median ignores the stored record, the notch takes both stored values, and the marker
    // opens at 100 and 15.
    const Case cases[] = {
        {engine::kOpLowPass, 1000, 2000},  // the stored values are read but not applied
        {engine::kOpHighPass, 1000, 2000},
        {engine::kOpBandPass, 1000, 2000},
        {engine::kOpAveraging, 100, 200},  // first taken, held to 2..100
        {engine::kOpMedian, 20, 200},
        {engine::kOpNotch, 300, 7},
        {engine::kOpMMSqerr, 100, 15},
    };
    for (const auto& c : cases) {
        FilterSettings m(c.type);
        m.ApplyOpeningRecord(stored);
        EXPECT_EQ(m.first, c.first) << c.type;
        EXPECT_EQ(m.second, c.second) << c.type;
        EXPECT_EQ(m.slope, 0) << "the slope always opens at 6dB/Octave";
        // Run parameters put the slope first, then the two values, unlike the record order.
        EXPECT_EQ(m.RunParameters(), (engine::RunParams{0, c.first, c.second, 0, 0, 0, 0, 0}));
    }
    // A selected preset loads all three values.
    FilterSettings band(engine::kOpBandPass);
    band.ApplyFallback();
    band.ApplyRecord({250, 4000, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 11);
    EXPECT_EQ(band.RunParameters(), (engine::RunParams{1, 250, 4000, 0, 0, 0, 0, 0}));
    EXPECT_EQ(band.Record(), (presets::PresetValues{250, 4000, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    // PresetName already ends in Set, so appending one more gives the doubled suffix; for the
    // marker the name is MMSQSet.
    EXPECT_EQ(band.PresetName() + "Set", "BandPassSetSet");
    EXPECT_EQ(FilterSettings(engine::kOpMMSqerr).PresetName() + "Set", "MMSQSetSet");
}

// Runs the batch tool on a mono wave with a presets file and checks its output against the same
// references the kernel tests use.
TEST(ClassicFilters, BatchUsesTheDialogsValues) {
    test::TempDir dir;
    const auto noise = test::Noise(3000, 12, 15000);
    test::WriteWave(dir.File("s.wav"), 1, 44100, noise);
    test::WriteAll(dir.File("p.ini"), [] {
        // INI text with a Default record for the low pass (300, 0, slope 2) and one for averaging
        // (window 4).
        const std::string text = "[LowPassSet]\nDefault=300,0,2,0,0,0,0,0,0,0, 0\n[AveragingSet]\nDefault=4,0,0,0,0,0,0,0,0,0, 0\n";
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    test::BatchSetting setting;
    setting.configDir = dir.Path();
    setting.discardStderr = true;
    // Each call rewrites d.wav from s.wav and returns its samples widened to int; a non-zero exit
    // fails the check named by args.
    auto run = [&](const std::string& args) {
        EXPECT_EQ(test::RunBatch("apply " + args + " --yes --presets-file " + dir.File("p.ini") + " " +
                                     dir.File("s.wav") + " " + dir.File("d.wav"),
                                 setting),
                  0)
            << args;
        return Widen(test::ParseWave(dir.File("d.wav")).samples);
    };
    const auto x = Channel(noise, 1, 0);
    // The low pass opens at 1000 Hz, 6 dB/octave whatever its stored "Default" says.
    EXPECT_EQ(run("lowpass"), Quantize(Filter(Design(false, 1, 1000, 44100), PlusOffset(x))));
    // Values given on the command line follow record order, so 300,0,2 runs a third-order low pass
    // at 300 Hz.
    EXPECT_EQ(run("lowpass --values 300,0,2"), Quantize(Filter(Design(false, 3, 300, 44100), PlusOffset(x))));
    // Averaging opens with its stored window length.
    auto averaged = run("averaging");
    ASSERT_EQ(averaged.size(), x.size());
    // A window of 4 over the four samples before index 4, as in the mono averaging test.
    EXPECT_EQ(averaged[4], (x[0] + x[1] + x[2] + x[3]) / 4);
}

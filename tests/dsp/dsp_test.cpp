// The shared filter sections measured from outside: sines through them and
// the gain read off the settled output; byte order against hand-written bytes.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/byte_order.h"
#include "dsp/filter_sections.h"

namespace korvi {
namespace {

constexpr double kFs = 44100;

// Peak output over the last half of three seconds of a unit sine at f.
template <typename Filter>
double SineGain(Filter filter, double f) {
    const int n = static_cast<int>(3 * kFs);
    double peak = 0;
    for (int i = 0; i < n; ++i) {
        const double y = filter(std::sin(2 * M_PI * f * i / kFs));
        if (i >= n / 2) peak = std::max(peak, std::fabs(y));
    }
    return peak;
}

// The magnitude of an order-n Butterworth filter after the bilinear transform:
// 1 / sqrt(1 + r^2n), r the ratio of the warped frequencies (stop over pass).
double ButterworthGain(bool highPass, int order, double fc, double f) {
    const double wc = std::tan(M_PI * fc / kFs), w = std::tan(M_PI * f / kFs);
    const double r = highPass ? wc / w : w / wc;
    return 1 / std::sqrt(1 + std::pow(r, 2 * order));
}

TEST(ButterworthSection, GainFollowsTheButterworthCurve) {
    for (int order = 1; order <= 3; ++order) {
        for (bool highPass : {false, true}) {
            dsp::ButterworthSection s;
            s.Design(highPass, order, 1000, kFs);
            for (double f : {100.0, 250.0, 1000.0, 4000.0, 10000.0}) {
                const double expected = ButterworthGain(highPass, order, 1000, f);
                EXPECT_NEAR(SineGain(s, f), expected, 0.002 + 0.01 * expected)
                    << "order " << order << (highPass ? " high" : " low") << " pass at " << f << " Hz";
            }
        }
    }
}

TEST(ButterworthSection, TheFactoredAndBiquadFormsFilterAlike) {
    dsp::ButterworthSection second;
    second.Design(false, 2, 3000, kFs);
    dsp::Biquad biquad;
    biquad.DesignButterworth(false, 3000, kFs);
    dsp::ButterworthSection first;
    first.Design(true, 1, 200, kFs);
    dsp::OnePoleHighPass onePole;
    onePole.Design(200, kFs);
    dsp::ButterworthSection firstLow;
    firstLow.Design(false, 1, 200, kFs);
    dsp::OnePoleLowPass onePoleLow;
    onePoleLow.Design(200, kFs);
    for (int i = 0; i < 2000; ++i) {
        const double x = ((i * 7919) % 2001) - 1000.0;
        ASSERT_EQ(second(x), biquad(x)) << i;
        ASSERT_EQ(first(x), onePole(x)) << i;
        ASSERT_NEAR(firstLow(x), onePoleLow(x), 1e-9) << i;  // its two taps summed first
    }
}

TEST(BandPassResonator, PassesItsCentreAndBlocksDcAndTheEdgesAreHalfPower) {
    const double f0 = 1000, lower = 800, upper = 1250;
    dsp::BandPassResonator r;
    r.DesignBand(lower, upper, f0, kFs);
    // Fed with its own input history, as the kernels without a block history do.
    auto filter = [r](double u) mutable { return r(u); };
    EXPECT_NEAR(SineGain(filter, f0), 1.0, 0.005);
    EXPECT_LT(SineGain(filter, 5), 0.01);
    EXPECT_LT(SineGain(filter, 20000), 0.01);
    // Half power at w0 -+ b/2 about a middle m with cos m = cos w0 cos(b/2),
    // b the bandwidth as an angle (the second-order band-pass's edges).
    const double b = 2 * M_PI * (upper - lower) / kFs, w0 = 2 * M_PI * f0 / kFs;
    const double m = std::acos(std::cos(w0) * std::cos(b / 2));
    for (double w : {m - b / 2, m + b / 2}) EXPECT_NEAR(SineGain(filter, w * kFs / (2 * M_PI)), std::sqrt(0.5), 0.003);
}

TEST(BandPassResonator, NewCoefficientsKeepTheInputHistory) {
    dsp::BandPassResonator a;
    a.DesignBand(100, 200, 150, kFs);
    for (int i = 0; i < 5; ++i) a(i * 10.0);
    a.ClearOutputs();
    // Silent outputs, and the input two samples back is still 30.
    EXPECT_DOUBLE_EQ(a(60.0), 2.0 * a.alpha * (60.0 - 30.0));
}

TEST(ByteOrder, FieldsAndSamplesAreLittleEndian) {
    const uint8_t field[4] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(dsp::LoadU32(field), 0x12345678u);
    EXPECT_EQ(dsp::LoadU16(field), 0x5678u);
    uint8_t out[4] = {};
    dsp::StoreU32(out, 0x12345678u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(field, field + 4));
    dsp::StoreU16(out, 0xBEEF);
    EXPECT_EQ(out[0], 0xEF);
    EXPECT_EQ(out[1], 0xBE);

    const struct {
        uint8_t lo, hi;
        int16_t sample;
    } samples[] = {{0x00, 0x00, 0}, {0xFF, 0xFF, -1}, {0x00, 0x80, -32768}, {0xFF, 0x7F, 32767}, {0x34, 0x12, 0x1234}};
    for (const auto& s : samples) {
        const uint8_t b[2] = {s.lo, s.hi};
        EXPECT_EQ(dsp::LoadSample(b), s.sample);
        uint8_t w[2] = {};
        dsp::StoreSample(w, s.sample);
        EXPECT_EQ(w[0], s.lo);
        EXPECT_EQ(w[1], s.hi);
    }
    // A value beyond 16 bits keeps its low 16 bits: clipping is the caller's.
    uint8_t w[2];
    dsp::StoreSample(w, 40000);  // 0x9C40
    EXPECT_EQ(w[0], 0x40);
    EXPECT_EQ(w[1], 0x9C);
}

}  // namespace
}  // namespace korvi

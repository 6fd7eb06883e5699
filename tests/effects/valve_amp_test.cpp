/*
 * Checks the valve amplifier kernel against RefValve, a per-sample model that splits each channel
 * with a second-order high-pass and shapes the upper band through a tube transfer curve. An
 * envelope can reduce the curve's drive, and the shaped result is high-passed and mixed back with
 * the untouched low band. CurveOf and RefCurve supply the curves. RefValve recomputes coefficients
 * only at 4096-sample block starts when the setting has changed, keeps every filter state, and can
 * record the meter range the kernel reports once per block. Further tests cover the
 * ValveMeterGuard hook stack while a dialog closes, and how ValveModel and the batch tool choose
 * the values that run.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "effects/valve_amp.h"
#include "support/kernel_run.h"
#include "wavefile/block_stream.h"

using namespace korvi;
using effects::ValveModel;
using engine::RunParams;

namespace {

// Kernel number passed to Run to select the valve amplifier.
constexpr int kValve = 24;

// ---- the transfer curves, written out term by term ----

struct Curve {
    double lo, hi;                // limits of u
    std::vector<double> coef;     // y = coef[0] + coef[1] u + ...
    // Maps input x and operating point p to the polynomial argument u; curves 5 and 7 ignore p.
    std::function<double(double x, double p)> u;
};

// Negative indexes and any index above 8 map to curve 8, so every tube value picks a curve; entry
// 6 has no coefficients and RefCurve handles it before this lookup.
const Curve& CurveOf(int index) {
    static const std::vector<Curve> curves = {
        {-0.4, 0.6, {0.3833, -2.3046, 2.0504, 8.8085, -10.585, -13.751, 17.338},
         [](double x, double p) { return 0.1 - (x + p) * 0.5; }},
        {-0.9, 0.1, {0.1584, -3.0246, -4.156, -2.5713, -0.4509, 0.1386},
         [](double x, double p) { return -(x + p) * 0.5 - 0.4; }},
        {-0.9, 0.1, {0.1272, -1.7053, 2.5421, 23.276, 60.829, 67.826, 27.132},
         [](double x, double p) { return -(x + p) * 0.5 - 0.4; }},
        {-1.0, 0.0, {0.081, 0.2699, -1.119, -12.799, -16.31, -5.8861},
         [](double x, double p) { return -(x + p) * 0.5 - 0.5; }},
        {0.0, 1.0, {-0.1053, -2.6452, 2.889, -1.2186}, [](double x, double p) { return 0.5 - (x + p) * 0.5; }},
        {-0.5, 0.5, {2e-16, -1.886, -8e-15, 6.3889, 3e-14, -11.491}, [](double x, double) { return -0.5 * x; }},
        {0, 0, {}, nullptr},  // the exciter has no polynomial
        {-0.5, 0.5, {-0.0002, 2.0992, -0.0017, -7.6713, 0.0415, 13.102, -0.1293}, [](double x, double) { return x; }},
        {-0.2, 0.8, {0.7534, -2.348, -0.8811, 13.151, -19.519, 9.2432},
         [](double x, double p) { return 0.3 - (x + p) * 0.5; }},
    };
    return curves[static_cast<size_t>(std::clamp(index < 0 ? 8 : index, 0, 8))];
}

// Sums c[i] * u^i by carrying the running power un; c must hold at least one coefficient.
double Poly(const std::vector<double>& c, double u) {
    double y = c[0], un = 1.0;
    for (size_t i = 1; i < c.size(); ++i) {
        un *= u;
        y += c[i] * un;
    }
    return y;
}

// Polynomial curves clamp u into [lo, hi] first, so far inputs hold the end values; index 6 is an
// unclamped closed form where m is x for negative x and 0 otherwise.
double RefCurve(int index, double x, double p) {
    if (index == 6) {
        const double m = x < 0 ? x : 0.0;
        // Example x = 2, p = 0.5: m = 0 and 2 * (0.5 + 1) - 2 = 1, so the result is -0.1.
        return -0.1 * ((x + m) * (p + x * (1 - p)) - x);
    }
    const Curve& c = CurveOf(index);
    return Poly(c.coef, std::min(std::max(c.u(x, p), c.lo), c.hi));
}

// ---- the amplifier over the whole signal ----

struct Setting {
    // Mix, detail, operating point, drive, tube and spectrum in RunParams order; op may be
    // negative, down to -100 in the cases here.
    int mix, detail, op, drive, tube, spectrum;
};
RunParams Params(const Setting& s) { return {s.mix, s.detail, s.op, s.drive, s.tube, s.spectrum, 0, 0}; }

// Holds a corner at 0.475 fs, so at 4000 Hz a 2500 Hz corner becomes 1900 Hz.
double Corner(double fc, double fs) { return std::min(fc, 0.475 * fs); }
// Equals tan(pi fc/fs), written as one over the tangent of the complement; that divisor reaches
// zero at fc = fs/2, which Corner prevents.
double Warp(double fc, double fs) { return 1.0 / std::tan((1.0 - 2.0 * fc / fs) * 1.5707963267949); }

// One set of coefficients and states per channel, chosen by sample index modulo the channel count.
struct RefChannel {
    // split high-pass (second order), envelope low-pass, output high-pass
    double s0 = 0, s1 = 0, s2 = 0, sb1 = 0, sb2 = 0, sw1 = 0, sw2 = 0;
    // Envelope low-pass: ea and eb are set once for a 150 Hz corner and never recomputed; ew1 is
    // its state.
    double ea = 0, eb = 0, ew1 = 0;
    // Output first-order high-pass: o0, o1 and ob1 are coefficients, ow1 the state.
    double o0 = 0, o1 = 0, ob1 = 0, ow1 = 0;
};

// Lowest and highest p + k, the curve input plus the operating point, over one block.
struct Meter {
    double low, high;
};

std::vector<int16_t> RefValve(const std::vector<int16_t>& in, int ch, double fs,
                              const std::function<Setting(size_t)>& params, std::vector<Meter>* meters = nullptr) {
    std::vector<int16_t> out;
    RefChannel st[2];
    for (RefChannel& c : st) {
        // Envelope coefficients depend only on the rate, so they are set once before the loop.
        const double cc = 1.0 / std::tan(3.1415926535898 * Corner(150, fs) / fs);
        c.ea = 1.0 / (1.0 + cc);
        c.eb = (1.0 - cc) / (1.0 + cc);
    }
    // mix -1 forces the first block to compute everything and marks it as the first setting for
    // the meter.
    Setting cur{-1, 0, 0, 0, 0, 0};
    double p = 0, g = 0, c = 0, wet = 0, dry = 0, y0 = 0, n = 0;
    Meter m{0, 0};
    // Settings are read only at every 4096th interleaved sample, so a change lands at the next
    // block; params receives that block's first frame.
    const size_t perBlock = 4096;
    for (size_t i = 0; i < in.size(); ++i) {
        const size_t frame = i / static_cast<size_t>(ch);
        if (i % perBlock == 0) {
            const Setting s = params(frame);
            if (s.mix != cur.mix || s.detail != cur.detail || s.op != cur.op || s.drive != cur.drive ||
                s.tube != cur.tube || s.spectrum != cur.spectrum) {
                const bool first = cur.mix < 0;
                cur = s;
                // Spectrum picks the split and output corners: 0 gives 2500 and 500 Hz, 1 gives
                // 700 and 200 Hz, 2 (Full Range) gives 20 and 10 Hz.
                const double f1 = s.spectrum == 0 ? 2500 : s.spectrum == 1 ? 700 : 20;
                const double f2 = s.spectrum == 0 ? 500 : s.spectrum == 1 ? 200 : 10;
                // Full Range zeroes c, so the envelope cannot reduce drive and Detail has no
                // effect; otherwise detail 25 gives c about 0.0833.
                c = s.spectrum == 2 ? 0.0 : s.detail * 0.0033333333333333335;
                // Full Range scales wet by 0.00707 and takes dry as 1 - mix/100, so mix 100 leaves
                // no dry share; otherwise dry is 1 - wet/2, e.g. mix 60 gives wet 0.6 and dry 0.7.
                wet = s.spectrum == 2 ? s.mix * 0.00707 : s.mix * 0.01;
                dry = s.spectrum == 2 ? 1 - s.mix * 0.01 : 1 - wet / 2;
                // Tubes 5 and 7 run with p 0, whatever op says.
                p = (s.tube == 5 || s.tube == 7) ? 0.0 : s.op * 0.01;
                // Drive 50 gives g = 5 / 32767, about 1.53e-4 per sample unit.
                g = s.drive * 0.1 / 32767;
                // y0 is the curve at zero input, subtracted later so silence produces no offset.
                y0 = RefCurve(s.tube, 0, p);
                // b averages the curve's slope over steps of 0.2 either side of zero; n = 2 /
                // (g*b) then sets the small-signal gain of the shaped path, and the 1e-100 keeps
                // the divisor nonzero when drive is 0.
                const double b = (std::fabs(5 * (RefCurve(s.tube, 0.2, p) - y0)) +
                                  std::fabs(-5 * (RefCurve(s.tube, -0.2, p) - y0))) *
                                 0.5;
                n = 2 / (g * b + 1e-100);
                // m1 and m2 are tan(pi fc/fs) at the held split and output corners.
                const double m1 = Warp(Corner(f1, fs), fs), m2 = Warp(Corner(f2, fs), fs);
                // Second-order Butterworth high-pass by the bilinear transform, with 1.414213
                // close to the square root of two; coefficients are rewritten per channel while
                // the sw states carry on.
                const double d = (m1 + 1.414213) * m1 + 1;
                for (RefChannel& r : st) {
                    r.s0 = 1 / d, r.s1 = -2 / d, r.s2 = 1 / d;
                    r.sb1 = (2 * m1 * m1 - 2) / d;
                    r.sb2 = (m1 * m1 - 1.414213 * m1 + 1) / d;
                    // First-order high-pass for the shaped output: o1 is -o0 and ob1 feeds back
                    // the state.
                    r.o0 = 1 / (m2 + 1), r.o1 = -1 / (m2 + 1), r.ob1 = (m2 - 1) / (m2 + 1);
                }
                // On the first block nothing has been measured, so the entry pushed next is {p,
                // p}; later pushes carry the range of the block just finished.
                if (first) m = {p, p};
            }
            // One entry per block start, then the range restarts at p; with the final {p, p} after
            // the loop there is one more entry than blocks.
            if (meters) meters->push_back(m);
            m = {p, p};
        }
        // In stereo, interleaved samples alternate between the two channel states.
        RefChannel& r = st[i % static_cast<size_t>(ch)];
        const double x = in[i];
        // Direct form II: w takes the input plus a 0.01 offset minus the fed-back states, and h is
        // the upper band.
        const double w = (x + 0.01) - r.sb1 * r.sw1 - r.sb2 * r.sw2;
        const double h = r.s0 * w + r.s1 * r.sw1 + r.s2 * r.sw2;
        r.sw2 = r.sw1, r.sw1 = w;
        // Envelope of |h| through the 150 Hz low-pass.
        const double ew = std::fabs(h) - r.eb * r.ew1;
        const double env = r.ea * (ew + r.ew1);
        r.ew1 = ew;
        // The envelope divides the drive: with c*env near 0, k is h*g, and c*env = 100 halves it.
        const double k = h * g * 100 / (c * env + 100);
        m.low = std::min(m.low, p + k), m.high = std::max(m.high, p + k);
        // Curve output minus its rest value y0, scaled by n.
        const double o = (RefCurve(cur.tube, k, p) - y0) * n;
        // The output high-pass filters the shaped signal after scaling by wet; its result q is
        // scaled by wet again when mixed.
        const double ow = wet * o - r.ob1 * r.ow1;
        const double q = r.o0 * ow + r.o1 * r.ow1;
        r.ow1 = ow;
        // x - h is the low band at full level; only the upper band is split into dry and shaped
        // shares.
        const double y = (x - h) + dry * h + wet * q;
        // Truncates toward zero, then clamps to 16 bits.
        out.push_back(static_cast<int16_t>(std::clamp(std::trunc(y), -32768.0, 32767.0)));
    }
    if (meters) meters->push_back({p, p});
    return out;
}

class ValveTest : public test::KernelRunTest {};

}  // namespace

// Beyond its interval a curve holds its end value, so high drive clips hard.
TEST(ValveCurve, HeldAtTheIntervalEdgesAndIgnoringPWhereForced) {
    // Each polynomial curve is checked at plus and minus 40, far past any interval, where it must
    // equal one of its end values; which end depends on whether u rises or falls with x. Curve 6
    // has no interval and is skipped.
    for (int index = 0; index <= 8; ++index) {
        if (index == 6) continue;
        SCOPED_TRACE(index);
        const Curve& c = CurveOf(index);
        const double a = Poly(c.coef, c.lo), b = Poly(c.coef, c.hi);
        const double far1 = effects::ValveCurve(index, 40.0, 0.3), far2 = effects::ValveCurve(index, -40.0, 0.3);
        EXPECT_TRUE((far1 == a && far2 == b) || (far1 == b && far2 == a)) << far1 << " " << far2;
        // Points inside and outside the intervals must match RefCurve exactly.
        for (double x : {-0.7, -0.2, 0.0, 0.13, 0.45, 0.9})
            EXPECT_EQ(effects::ValveCurve(index, x, 0.3), RefCurve(index, x, 0.3)) << x;
    }
    // Curves 5 and 7 give the same value whatever p is.
    for (double x : {-0.3, 0.0, 0.25}) {
        EXPECT_EQ(effects::ValveCurve(5, x, 0.8), effects::ValveCurve(5, x, 0.0));
        EXPECT_EQ(effects::ValveCurve(7, x, -0.6), effects::ValveCurve(7, x, 0.0));
    }
    // The exciter has no limits.
    EXPECT_EQ(effects::ValveCurve(6, -3.0, 0.5), -0.1 * ((-6.0) * (0.5 + -3.0 * 0.5) + 3.0));
    EXPECT_EQ(effects::ValveCurve(6, 2.0, 0.5), -0.1 * (2.0 * (0.5 + 2.0 * 0.5) - 2.0));
}

TEST_F(ValveTest, MatchesTheAmplifierSampleForSample) {
    struct Case {
        int channels;
        double fs;
        Setting s;
        int amplitude;
    };
    // The cases cover tubes 0 to 7, tube 9, all three spectra, negative operating points and rates
    // from 8000 to 48000.
    const Case cases[] = {
        {1, 44100, {75, 25, 50, 50, 0, 0}, 12000},   {2, 44100, {60, 80, -40, 70, 1, 1}, 12000},
        {1, 48000, {100, 10, 90, 30, 2, 0}, 12000},  {2, 22050, {40, 50, 20, 60, 3, 1}, 12000},
        {1, 44100, {75, 25, -100, 90, 4, 0}, 12000}, {2, 44100, {75, 25, 50, 50, 5, 2}, 12000},
        {1, 44100, {50, 60, 30, 40, 6, 0}, 12000},   {2, 32000, {90, 0, 70, 20, 7, 1}, 12000},
        {1, 44100, {75, 25, 10, 50, 9, 0}, 12000},  // not a button: the fallback curve
        {1, 8000, {75, 40, 50, 80, 1, 0}, 12000},     // lowest common rate, corners untouched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("tube " + std::to_string(c.s.tube) + " spectrum " + std::to_string(c.s.spectrum) + " rate " +
                     std::to_string(c.fs));
        const auto in = test::Noise(static_cast<size_t>(10000 * c.channels), 41, c.amplitude);
        const auto out = Run(kValve, c.channels, static_cast<uint32_t>(c.fs), in, Params(c.s));
        ASSERT_EQ(last_.result, 0);
        ASSERT_EQ(out, RefValve(in, c.channels, c.fs, [&](size_t) { return c.s; }));
    }
}

// Full drive pushes the curve input far past the interval, where the curve
// holds its end values.
TEST_F(ValveTest, FullDriveRunsIntoTheCurvesEnds) {
    for (int tube : {0, 4, 7}) {
        SCOPED_TRACE(tube);
        // Drive 100 makes g = 10 / 32767 and detail 0 leaves the envelope without effect, so an
        // upper-band sample of 30000 gives k of about 9.2.
        const Setting s{100, 0, 50, 100, tube, 0};
        const auto in = test::Noise(2 * 6000, 67, 30000);
        std::vector<effects::ValveMeterRange> shown;
        effects::ValveMeterGuard meter([&](const effects::ValveMeterRange& r) { shown.push_back(r); });
        const auto out = Run(kValve, 2, 44100, in, Params(s));
        ASSERT_EQ(out, RefValve(in, 2, 44100, [&](size_t) { return s; }));
        // Entry 0 is pushed before any sample, so entry 1 is the first block's measured range.
        ASSERT_GE(shown.size(), 2u);
        EXPECT_GT(shown[1].high, 2.5);  // u of every curve is beyond its limits there
        EXPECT_LT(shown[1].low, -2.5);
    }
}

// "Full Range": no envelope (Detail plays no part); Mix 100 leaves no dry share.
TEST_F(ValveTest, FullRangeHasNoEnvelopeAndMixHundredNoDryShare) {
    const auto in = test::Noise(2 * 9000, 43, 15000);
    // Detail 0 and 100 under Full Range must give identical output.
    const auto a = Run(kValve, 2, 44100, in, {100, 0, 50, 70, 0, 2, 0, 0});
    const auto b = Run(kValve, 2, 44100, in, {100, 100, 50, 70, 0, 2, 0, 0});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, RefValve(in, 2, 44100, [](size_t) { return Setting{100, 100, 50, 70, 0, 2}; }));
    // Where Detail does count, it changes the result.
    EXPECT_NE(Run(kValve, 2, 44100, in, {100, 0, 50, 70, 0, 0, 0, 0}),
              Run(kValve, 2, 44100, in, {100, 100, 50, 70, 0, 0, 0, 0}));
}

TEST_F(ValveTest, BypassWritesTheSourceUnchanged) {
    const auto in = test::Noise(2 * 7000, 47, 32000);
    const test::KernelRun bypass{.bypass = true};
    for (int tube : {0, 3, 6})
        EXPECT_EQ(Run(kValve, 2, 44100, in, {100, 50, 50, 100, tube, 0, 0, 0}, bypass), in) << tube;
    // Mono run over the same samples, with tube 2 and Full Range.
    EXPECT_EQ(Run(kValve, 1, 44100, in, {100, 50, 50, 100, 2, 2, 0, 0}, bypass), in);
}

// Split and output corners at or above half the rate would make the filters
// blow up (or divide by zero); they are held just below it.
TEST_F(ValveTest, CornersAtHalfTheRateAreHeldBelowIt) {
    // At both rates the 2500 Hz split corner is held, at 1900 Hz for 4000 and 2375 Hz for 5000;
    // the 500 Hz output corner stays.
    for (double fs : {4000.0, 5000.0}) {
        SCOPED_TRACE(fs);
        const Setting s{75, 25, 50, 50, 1, 0};
        const auto in = test::Noise(6000, 53, 6000);
        const auto out = Run(kValve, 1, static_cast<uint32_t>(fs), in, Params(s));
        EXPECT_EQ(out, RefValve(in, 1, fs, [&](size_t) { return s; }));
        // The clip count must stay zero.
        EXPECT_EQ(wavefile::gStream.clip, 0);
        double diff = 0, level = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            diff += std::fabs(out[i] - in[i]);
            level += std::fabs(in[i]);
        }
        EXPECT_LT(diff, level);  // still the signal, shaped, not noise or silence
    }
}

TEST_F(ValveTest, LiveChangesKeepFilterStatesAndTheMeterFollowsEachBlock) {
    const Setting before{75, 25, 50, 50, 0, 0}, after{60, 80, -30, 90, 2, 1};
    // Three full blocks plus 500 samples make four blocks, so five meter entries.
    const auto in = test::Noise(3 * 4096 + 500, 59, 12000);
    int blocks = 0;
    // Re-posts itself until its second run, which applies the new setting; the kernel picks it up
    // at sample 4096.
    std::function<void()> tick = [&] {
        if (++blocks == 2) engine::UpdateRunParameters(Params(after));
        else loop_.Post(tick);
    };
    loop_.Post(tick);
    std::vector<effects::ValveMeterRange> shown;
    effects::ValveMeterGuard meter([&](const effects::ValveMeterRange& r) { shown.push_back(r); });
    const auto out = Run(kValve, 1, 44100, in, Params(before));
    std::vector<Meter> meters;
    // In mono the switch at frame 4096 starts the second block; the model also records its meter
    // entries for comparison.
    EXPECT_EQ(out, RefValve(in, 1, 44100, [&](size_t f) { return f < 4096 ? before : after; }, &meters));
    ASSERT_EQ(shown.size(), meters.size());
    for (size_t i = 0; i < meters.size(); ++i) {
        EXPECT_EQ(shown[i].low, meters[i].low) << i;
        EXPECT_EQ(shown[i].high, meters[i].high) << i;
    }
    // The first block ran with p 0.5, and its measured range must straddle it.
    EXPECT_LT(shown[1].low, 0.5);
    EXPECT_GT(shown[1].high, 0.5);
    EXPECT_EQ(effects::LastValveMeterRange().low, -0.3);  // collapsed at p at the end
    EXPECT_EQ(effects::LastValveMeterRange().high, -0.3);
}

// The dialog that shows the meter is closed while its run goes on: by an event
// handled between blocks, or from inside its own meter call. Either way the
// rest of the meter goes to the hook beneath, and nothing calls the dialog.
TEST_F(ValveTest, AMeterDialogClosedDuringItsRunIsNeverCalledAgain) {
    const Setting s{75, 25, 50, 50, 0, 0};
    // Four full blocks plus 300 samples make five blocks; the model's entries give the total
    // number of meter calls expected.
    const auto in = test::Noise(4 * 4096 + 300, 61, 12000);
    std::vector<Meter> meters;
    RefValve(in, 1, 44100, [&](size_t) { return s; }, &meters);
    ASSERT_GE(meters.size(), 4u);

    // Owns a ValveMeterGuard as a dialog would; with closeOnSecond it destroys itself from inside
    // its second meter call.
    struct Dialog {
        std::function<void()> closeMe;
        bool closeOnSecond = false;
        std::shared_ptr<size_t> shown = std::make_shared<size_t>(0);
        effects::ValveMeterGuard meter{[this, shown = shown](const effects::ValveMeterRange&) {
            if (*shown == 1 && closeOnSecond) closeMe();  // destroys this dialog and its guard
            ++*shown;  // the meter's own state, still there after the close
        }};
    };
    for (bool fromMeter : {false, true}) {
        SCOPED_TRACE(fromMeter);
        size_t beneath = 0;
        // Installed first, so it receives the meter calls once the dialog's guard is gone.
        effects::ValveMeterGuard program([&](const effects::ValveMeterRange&) { ++beneath; });
        auto dialog = std::make_unique<Dialog>();
        // Kept outside the dialog so the count can be read after the dialog is destroyed.
        const auto shownByDialog = dialog->shown;
        // Resetting the unique_ptr destroys the dialog and its guard together.
        dialog->closeMe = [&] { dialog.reset(); };
        dialog->closeOnSecond = fromMeter;
        int ticks = 0;
        std::function<void()> tick = [&] {
            // Once the dialog is gone the tick stops re-posting itself.
            if (!dialog) return;
            // Without fromMeter the second tick closes the dialog between blocks.
            if (++ticks == 2 && !fromMeter) dialog.reset();
            else loop_.Post(tick);
        };
        loop_.Post(tick);
        Run(kValve, 1, 44100, in, Params(s));
        ASSERT_EQ(last_.result, 0);
        EXPECT_EQ(dialog, nullptr);
        EXPECT_GE(*shownByDialog, 1u);
        EXPECT_GE(beneath, 1u);
        // Every meter call lands on one of the two hooks, so their counts add up to the model's
        // entries.
        EXPECT_EQ(*shownByDialog + beneath, meters.size());
    }
}

TEST(ValveModel, AdvancedControlsDecideWhatTheDialogRuns) {
    test::TempDir dir;
    platform::IniFile settings(dir.File("korvi.ini"));
    // A stored record with advanced values: detail 80, op -20, tube 3 and Full Range.
    const presets::PresetValues stored{60, 80, -20, 90, 3, 2, 0, 0, 0, 0, 0};

    // Advanced off (the default setting): the opening forces the simple values.
    ValveModel simple;
    simple.LoadAdvanced(settings);
    EXPECT_FALSE(simple.Advanced());
    simple.ApplyOpeningRecord(stored);
    // With Advanced off, detail, op, tube and spectrum here become 15, 50, 1 and 1, while mix and
    // drive stay 60 and 90.
    EXPECT_EQ(simple.RunParameters(), (RunParams{60, 15, 50, 90, 1, 1, 0, 0}));
    EXPECT_FALSE(simple.DetailVisible());
    EXPECT_FALSE(simple.OperatingPointVisible());

    // Advanced on: the entry as stored.
    EXPECT_TRUE(settings.WriteInt("TubeSound", "Advanced", 1));
    ValveModel advanced;
    advanced.LoadAdvanced(settings);
    advanced.ApplyOpeningRecord(stored);
    EXPECT_EQ(advanced.RunParameters(), (RunParams{60, 80, -20, 90, 3, 2, 0, 0}));
    EXPECT_FALSE(advanced.DetailVisible());  // Full Range
    EXPECT_TRUE(advanced.OperatingPointVisible());
    // Tube 7 runs with p 0, and the operating point control is hidden for it.
    advanced.SetTube(7);
    EXPECT_FALSE(advanced.OperatingPointVisible());

    // Selecting a preset: fallbacks first, tube and spectrum stay.
    advanced.ApplyFallback();
    // The fallback sets mix 50, detail 50, op 50 and drive 30, and keeps tube 7 and Full Range.
    EXPECT_EQ(advanced.Record(), (presets::PresetValues{50, 50, 50, 30, 7, 2, 0, 0, 0, 0, 0}));
    advanced.SetAdvanced(false);
    EXPECT_TRUE(advanced.SaveAdvanced(settings));
    // SaveAdvanced stores 0 under TubeSound, Advanced, read back here with -1 as the default.
    EXPECT_EQ(settings.ReadInt("TubeSound", "Advanced", -1), 0);
    // Turning Advanced off rewrites the record to the simple values, with tube 1 and spectrum 1.
    EXPECT_EQ(advanced.Record(), (presets::PresetValues{50, 15, 50, 30, 1, 1, 0, 0, 0, 0, 0}));

    ValveModel opening(true);
    EXPECT_EQ(opening.Record(), (presets::PresetValues{75, 25, 50, 50, 0, 0, 0, 0, 0, 0, 0}));
    // Opening without a "Default" entry: the simple layout's values all the same.
    ValveModel plain;
    plain.ApplyOpeningRecord(stored);
    // After the reset the opening mix 75 and drive 50 return, and without Advanced detail, op and
    // tube become 15, 50 and 1 while spectrum stays 0.
    plain.ResetToOpening();
    EXPECT_EQ(plain.RunParameters(), (RunParams{75, 15, 50, 50, 1, 0, 0, 0}));
    EXPECT_EQ(opening.PresetName(), "TubeSound");
}

// korvi-batch takes the record as given, as the dialog does with Advanced Controls on.
TEST(ValveBatch, UsesTheRecordAsGiven) {
    test::TempDir dir;
    const auto in = test::Noise(5000, 61, 10000);
    test::WriteWave(dir.File("s.wav"), 1, 44100, in);
    std::string out;
    // These values include detail, op, tube 3 and Full Range, which the simple layout would
    // replace; the output must match the model run with them unchanged.
    ASSERT_EQ(test::RunBatch("apply valve --values 60,80,-20,90,3,2 " + dir.File("s.wav") + " " + dir.File("d.wav"),
                             dir.Path(), out),
              0)
        << out;
    EXPECT_EQ(test::ParseWave(dir.File("d.wav")).samples,
              RefValve(in, 1, 44100, [](size_t) { return Setting{60, 80, -20, 90, 3, 2}; }));
}

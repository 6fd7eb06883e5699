/*
 * Tests the dynamics effect, a compressor with an optional gate and de-esser, against `Reference`,
 * a per-frame rewrite of its formulas. `Reference::Set` turns the integer settings into filter and
 * envelope coefficients: levels in tenths of a dB, ratios in tenths, attack in 0.1 ms and release
 * in 10 ms. `Mono` or `Stereo` then run the gate, the optional 4 kHz split and the compressor for
 * one frame, keeping their state between calls. `Expected` drives the reference over an
 * interleaved buffer and can switch settings part way. `ModelFor` builds a model from `Settings`,
 * and `RunDyn` runs the kernel with that model. The tests cover record limits, preset loading,
 * meters, live changes, low sample rates and batch use.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "effects/dynamics.h"
#include "presets/preset_store.h"
#include "support/kernel_run.h"

using namespace korvi;
using effects::DynamicsModel;

namespace {

// The defaults match the opening record: threshold -10.0 dB, release 3 s, ratio 3:1, attack 1 ms,
// output 0 dB, gate threshold -2.0 dB and gate ratio 3.
struct Settings {
    int threshold = -100, release = 300, ratio = 30, attack = 10, output = 0, gateThreshold = -20, gateRatio = 30;
    bool deEsser = false, gate = false;
};

// The processor written out from its description, one frame at a time, with
// every filter corner held at 0.475 of the sample rate at most.
class Reference {
public:
    Reference(double fs) : fs_(fs) {}

    // Set only recomputes coefficients; the filter and envelope state is kept, so a switch inside
    // `Expected` continues from the current envelopes.
    void Set(const Settings& s) {
        const double pi = 3.1415926535898;
        // The corner is held below half the rate so the tangent argument stays under pi/2. For
        // example, attack 0.1 ms gives 10 kHz, which is held to 3800 Hz at 8000 Hz.
        auto corner = [this](double fc) { return fc > 0.475 * fs_ ? 0.475 * fs_ : fc; };
        T_ = std::pow(10.0, s.threshold * 0.1 * 0.05);
        invR_ = 10.0 / s.ratio;
        const double tA = s.attack * 0.0001;
        const double tR = s.release * 0.01;
        gout_ = std::pow(10.0, s.output * 0.1 * 0.05);
        tg_ = std::pow(10.0, s.gateThreshold * 0.1 * 0.05);
        rg_ = s.gateRatio * 0.1;
        // The per-sample decay is chosen so the envelope falls to 0.38 of its value over the time:
        // kR^(tR·fs) = 0.38. With release 300 at 44100 Hz, that takes 132300 samples.
        kR_ = std::pow(0.38, 1.0 / (tR * fs_));
        kA_ = std::pow(0.38, 1.0 / (tA * fs_));
        // This is a bilinear one-pole low-pass with c = cot(pi·fc/fs), which smooths the rectified
        // detector at a corner of 1/attack.
        double c = 1.0 / std::tan(pi * corner(1.0 / tA) / fs_);
        aA_ = 1.0 / (1.0 + c);
        bA_ = (1.0 - c) / (1.0 + c);
        c = 1.0 / std::tan(pi * corner(1.0 / tR) / fs_);
        aG_ = 1.0 / (1.0 + c);
        bG_ = (1.0 - c) / (1.0 + c);
        // This is a second-order Butterworth low-pass at 4 kHz; 1.41421356 is √2. It splits off
        // the low band for the de-esser.
        c = 1.0 / std::tan(pi * corner(4000.0) / fs_);
        const double d = c * c + 1.41421356 * c + 1.0;
        a0_ = 1.0 / d;
        a1_ = 2.0 / d;
        a2_ = 1.0 / d;
        b1_ = (2.0 - 2.0 * c * c) / d;
        b2_ = (c * c - 1.41421356 * c + 1.0) / d;
        deEsser_ = s.deEsser;
        gate_ = s.gate;
    }

    // One mono frame.
    double Mono(double x) {
        // The detector works on the sample scaled to about ±1. The 0.01 offset enters the detector
        // and the low-pass input only, never the output path.
        double d = (x + 0.01) / 32768;
        d = GateStep(d);
        double lp = 0;
        // With the de-esser on, the compressor sees only the high band x − lp. The low band then
        // gets gate and output gain, and the high band gets the compressor gain alone.
        if (deEsser_) {
            lp = LowPass(0, gateGain_ * (x + 0.01));
            d = (x - lp) / 32768;
        }
        Compress(d);
        if (deEsser_) return gout_ * gateGain_ * lp + compGain_ * (x - lp);
        return gout_ * compGain_ * gateGain_ * x;
    }

    void Stereo(double l, double r, double& yl, double& yr) {
        // The stereo detector divides the channel sum by 65536, so two equal full-scale channels
        // read about 1.
        double d = (l + r + 0.01) / 65536;
        d = GateStep(d);
        double lpL = 0, lpR = 0;
        if (deEsser_) {
            lpL = LowPass(0, l + 0.01);
            lpR = LowPass(1, r + 0.01);
            // In stereo the gate gain scales the high-band detector, whereas the mono path scales
            // the low-pass input instead.
            d = gateGain_ * ((l - lpL) + (r - lpR)) / 65536;
        }
        Compress(d);
        if (deEsser_) {
            yl = gout_ * gateGain_ * lpL + compGain_ * (l - lpL);
            yr = gout_ * gateGain_ * lpR + compGain_ * (r - lpR);
        } else {
            yl = gout_ * compGain_ * gateGain_ * l;
            yr = gout_ * compGain_ * gateGain_ * r;
        }
    }

    // These are the gains from the last frame. Both start at 1 and are read by the output formulas
    // in Mono and Stereo.
    double compGain_ = 1.0, gateGain_ = 1.0;

private:
    // The envelope jumps up to the smoothed level and otherwise decays by kA_ per sample. The gain
    // (delta + tg)/(tg + delta·rg) is 1 at the threshold. As the envelope nears 0, delta nears tg
    // and the gain nears 2/(1 + rg); for rg = 5 that is 2/6.
    double GateStep(double d) {
        if (!gate_) {
            gateGain_ = 1.0;
            return d;
        }
        const double g = std::fabs(d) - bG_ * g1_;
        const double s = aG_ * (g + g1_);
        g1_ = g;
        eG_ = s >= eG_ ? s : eG_ * kA_;
        double delta = tg_ - eG_;
        // The negated test also catches NaN. Above the gate threshold, delta becomes 1e-6, which
        // gives a gain just under 1.
        if (!(delta >= 0)) delta = 0.000001;
        gateGain_ = (delta + tg_) / (tg_ + delta * rg_);
        return d * gateGain_;
    }
    // Gain = (T + delta/R)/(T + delta), with delta taken over the threshold. With T = 0.316 (-10
    // dB), an envelope of 1.0 and a ratio of 3:1, the gain is (0.316 + 0.228)/1.0 = 0.544. At 1:1
    // it is exactly 1.
    void Compress(double d) {
        const double c = std::fabs(d) - bA_ * c1_;
        const double s = aA_ * (c + c1_);
        c1_ = c;
        e_ = s >= e_ ? s : e_ * kR_;
        double delta = e_ - T_;
        if (!(delta >= 0)) delta = 0.000001;
        compGain_ = (T_ + delta * invR_) / (T_ + delta);
    }
    // This is a direct-form II biquad with separate w1/w2 state for each channel index.
    double LowPass(int ch, double u) {
        const double w = u - b1_ * w1_[ch] - b2_ * w2_[ch];
        const double y = a0_ * w + a1_ * w1_[ch] + a2_ * w2_[ch];
        w2_[ch] = w1_[ch];
        w1_[ch] = w;
        return y;
    }

    double fs_;
    double T_ = 0, invR_ = 0, gout_ = 0, tg_ = 0, rg_ = 0, kR_ = 0, kA_ = 0;
    double aA_ = 0, bA_ = 0, aG_ = 0, bG_ = 0, a0_ = 0, a1_ = 0, a2_ = 0, b1_ = 0, b2_ = 0;
    bool deEsser_ = false, gate_ = false;
    // The envelope and filter state start at zero and are never reset by Set.
    double c1_ = 0, e_ = 0, g1_ = 0, eG_ = 0, w1_[2] = {}, w2_[2] = {};
};

// Truncates toward zero, then holds the value to 16 bits.
int16_t Clip(double y) {
    const int v = static_cast<int>(y);
    return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// Frames from index `switchAt` on use `later`.
std::vector<int16_t> Expected(const std::vector<int16_t>& in, int channels, double fs, const Settings& s,
                              size_t switchAt = SIZE_MAX, const Settings* later = nullptr) {
    Reference ref(fs);
    ref.Set(s);
    std::vector<int16_t> out;
    for (size_t n = 0; n < in.size(); n += static_cast<size_t>(channels)) {
        // n counts samples, not frames, so `switchAt` must be a multiple of the channel count
        // (4096 is, for both 1 and 2).
        if (later && n == switchAt) ref.Set(*later);
        if (channels == 1) {
            out.push_back(Clip(ref.Mono(in[n])));
        } else {
            double yl, yr;
            ref.Stereo(in[n], in[n + 1], yl, yr);
            out.push_back(Clip(yl));
            out.push_back(Clip(yr));
        }
    }
    return out;
}

// The record order is threshold, release, ratio, attack, output, a reserved 0, the de-esser flag,
// gate threshold, gate ratio, the gate flag and a final 0.
DynamicsModel ModelFor(const Settings& s) {
    DynamicsModel m;
    m.ApplyRecord({s.threshold, s.release, s.ratio, s.attack, s.output, 0, s.deEsser ? 1 : 0, s.gateThreshold,
                   s.gateRatio, s.gate ? 1 : 0, 0},
                  11);
    return m;
}

// Quiet passages with loud bursts, so both the gate and the compressor move.
std::vector<int16_t> Program(size_t count, uint32_t seed) {
    // Each 4500-sample cycle has a loud middle third. The outer thirds are divided by 40 with
    // integer division, which truncates toward zero.
    auto noise = test::Noise(count, seed, 20000);
    for (size_t n = 0; n < count; ++n) {
        const bool loud = (n / 1500) % 3 == 1;
        noise[n] = static_cast<int16_t>(loud ? noise[n] : noise[n] / 40);
    }
    return noise;
}

class DynamicsTest : public test::KernelRunTest {
protected:
    // The model itself is passed as well as its parameters, so the run can use its switches and
    // report meter gains back to it.
    std::vector<int16_t> RunDyn(DynamicsModel& m, int channels, uint32_t rate, const std::vector<int16_t>& in,
                                bool bypass = false) {
        test::KernelRun s;
        s.type = engine::kOpDynamics;
        s.channels = channels;
        s.rate = rate;
        s.params = m.RunParameters();
        s.model = &m;
        s.bypass = bypass;
        s.samples = in;
        return Run(s);
    }
};

}  // namespace

TEST(DynamicsModel, OpeningFallbackRecordAndParameterBlock) {
    DynamicsModel m;
    EXPECT_EQ(m.Record(), (presets::PresetValues{-100, 300, 30, 10, 0, 0, 0, -20, 30, 0, 0}));
    EXPECT_EQ(m.RunParameters(), (engine::RunParams{-100, 300, 30, 10, 0, -20, 30, 0}));
    m.ApplyRecord({-300, 50, 100, 500, -50, 99, 1, -400, 200, 1, 77}, 11);
    // The last slot is stored as 0 whatever is given; here 77 is dropped.
    EXPECT_EQ(m.Record(), (presets::PresetValues{-300, 50, 100, 500, -50, 99, 1, -400, 200, 1, 0}));
    // The parameter block leaves out the reserved value and both flags, and places the gate
    // threshold and gate ratio after the output level.
    EXPECT_EQ(m.RunParameters(), (engine::RunParams{-300, 50, 100, 500, -50, -400, 200, 0}));
    EXPECT_TRUE(m.DeEsser());
    EXPECT_TRUE(m.Gate());

    // Selecting a preset that is not there leaves the fallback: output level +5.0 dB.
    m.ApplyFallback();
    EXPECT_EQ(m.RunParameters(), (engine::RunParams{-20, 300, 30, 10, 50, -20, 30, 0}));

    // On opening, "Default" sets the compressor, the reserved value and DeEsser only.
    DynamicsModel opened;
    opened.ApplyOpeningRecord({-300, 50, 100, 500, -50, 99, 1, -400, 200, 1, 0});
    // The gate threshold, gate ratio and gate flag keep their opening -20, 30 and 0.
    EXPECT_EQ(opened.Record(), (presets::PresetValues{-300, 50, 100, 500, -50, 99, 1, -20, 30, 0, 0}));

    // Values beyond a pair's range are limited to it, as the pair shows them.
    m.ApplyRecord({-900, 1, 0, 0, 999, 0, 5, 10, 9999, 2, 0}, 11);
    // Each value is held to its pair's range: -900 to -500, 1 to 5, 0 to 10, 0 to 1, 999 to 200,
    // 10 to 0 and 9999 to 300. A de-esser value of 5 counts as on.
    EXPECT_EQ(m.RunParameters(), (engine::RunParams{-500, 5, 10, 1, 200, 0, 300, 0}));
    EXPECT_TRUE(m.DeEsser());
}

TEST(DynamicsModel, SelectingAnUnreadableEntryLeavesTheFallbackSilently) {
    test::TempDir dir;
    platform::ScriptedPrompter prompter;
    const std::string file = dir.File("KorviPresets.INI");
    // A three-value entry is too short to load.
    EXPECT_TRUE(platform::IniFile(file).WriteString("CompressorSet", "Short", "1,2,3"));
    presets::PresetStore store(prompter, file);
    store.SetSection("Compressor");
    presets::PresetList combo;
    DynamicsModel m;
    engine::OpenModelPresets(store, combo, m);
    m.SetValue(DynamicsModel::kOutputLevel, -150);
    for (const char* name : {"Short", "Missing"}) {
        if (combo.Find(name) < 0) combo.Add(name);
        combo.Select(combo.Find(name));
        // Each failed load returns false and still replaces the output level of -150 with the
        // fallback's +5.0 dB.
        EXPECT_FALSE(engine::LoadSelectedPresetIntoModel(store, combo, m));
        EXPECT_EQ(m.RunParameters(), (engine::RunParams{-20, 300, 30, 10, 50, -20, 30, 0})) << name;
    }
    // No message is shown for either the short entry or the missing one.
    EXPECT_TRUE(prompter.Records().empty());
}

TEST(DynamicsModel, MeterScaleAndBars) {
    std::array<int, 10> comp{};
    for (int k = 1; k <= 10; ++k)
        comp[static_cast<size_t>(k - 1)] = static_cast<int>(-20 * std::log10(k * 3276 / 32767.0));
    EXPECT_EQ(DynamicsModel::CompressorScaleLabels(), comp);
    EXPECT_EQ(comp[0], 20);  // 3276/32767 is just under -20 dB
    EXPECT_EQ(comp[9], 0);
    EXPECT_EQ(DynamicsModel::GateScaleLabels(), (std::array<int, 5>{-13, -7, -4, -1, 0}));
    // These outputs fit a bar of width × (1 − gain).
    EXPECT_EQ(DynamicsModel::MeterBarWidth(100, 1.0), 0);
    EXPECT_EQ(DynamicsModel::MeterBarWidth(100, 0.25), 75);
}

TEST_F(DynamicsTest, MatchesTheFormulasForEverySwitchMonoAndStereo) {
    const auto in = Program(12000, 4);
    Settings s;
    s.threshold = -200;
    s.ratio = 80;
    s.attack = 30;
    s.release = 40;
    s.output = 35;
    s.gateThreshold = -250;
    s.gateRatio = 60;
    for (int channels : {1, 2}) {
        // Bit 0 turns on the gate and bit 1 the de-esser, so the loop runs all four combinations
        // and each must match exactly.
        for (int mode = 0; mode < 4; ++mode) {
            s.gate = mode & 1;
            s.deEsser = mode & 2;
            DynamicsModel m = ModelFor(s);
            EXPECT_EQ(RunDyn(m, channels, 44100, in), Expected(in, channels, 44100, s))
                << "channels " << channels << " gate " << s.gate << " de-esser " << s.deEsser;
        }
    }
}

TEST_F(DynamicsTest, OneToOneRatiosLeaveTheSignalAlone) {
    // Ratio 1.0:1 gives a compressor gain of exactly 1, gate ratio 1.0 a gate gain of 1.
    Settings s;
    s.ratio = 10;
    s.gateRatio = 10;
    s.gate = true;
    const auto in = Program(9000, 8);
    for (int channels : {1, 2}) {
        DynamicsModel m = ModelFor(s);
        EXPECT_EQ(RunDyn(m, channels, 44100, in), in) << channels;
        EXPECT_EQ(m.CompressorGain(), 1.0);
        EXPECT_EQ(m.GateGain(), 1.0);
    }
}

TEST_F(DynamicsTest, SilenceSettlesTheGateAtItsFloor) {
    Settings s;
    s.gate = true;
    s.gateRatio = 50;  // Rg = 5: the gate's floor is 2 / 6
    DynamicsModel m = ModelFor(s);
    std::vector<double> gateSeen;
    m.SetMeterListener([&gateSeen](double, double gate) { gateSeen.push_back(gate); });
    // Four blocks of 4096 zeros.
    auto out = RunDyn(m, 1, 44100, std::vector<int16_t>(4096 * 4, 0));
    EXPECT_EQ(out, std::vector<int16_t>(4096 * 4, 0));
    // The listener is called four times; the first call carries the starting gain of 1.
    ASSERT_EQ(gateSeen.size(), 4u);
    EXPECT_EQ(gateSeen[0], 1.0);  // before the first block
    // Silence leaves a detector of 0.01/32768, far below the gate threshold of about 0.794, so the
    // gate gain settles near 2/(1 + 5).
    EXPECT_NEAR(m.GateGain(), 2.0 / 6.0, 1e-5);
    EXPECT_NEAR(m.CompressorGain(), 1.0, 1e-5);
}

TEST_F(DynamicsTest, BypassPassesTheInputAndFullGainClips) {
    const auto in = Program(6000, 2);
    Settings loud;
    loud.output = 200;
    loud.threshold = 0;
    DynamicsModel m = ModelFor(loud);
    // Bypass returns the input unchanged even with +20.0 dB output.
    EXPECT_EQ(RunDyn(m, 2, 44100, in, true), in);

    std::vector<int16_t> full(4000);
    // Alternating full-scale samples at +20.0 dB output must set the clipped flag.
    for (size_t n = 0; n < full.size(); ++n) full[n] = n % 2 ? 32767 : -32768;
    RunDyn(m, 1, 44100, full);
    EXPECT_TRUE(last_.clipped);
}

TEST_F(DynamicsTest, ParameterAndSwitchChangesWaitForTheNextBlock) {
    const auto in = Program(14000, 6);
    Settings before;
    Settings after = before;
    after.ratio = 200;
    after.threshold = -300;
    after.gate = true;
    after.deEsser = true;
    for (int channels : {1, 2}) {
        DynamicsModel m = ModelFor(before);
        // The change made at block 2 takes effect from sample 4096, where `Expected` switches to
        // `after`.
        AtBlock(2, [&m] {
            m.SetValue(DynamicsModel::kRatio, 200);
            m.SetValue(DynamicsModel::kThreshold, -300);
            m.SetGate(true);
            m.SetDeEsser(true);
            engine::UpdateRunParameters(m.RunParameters());
        });
        // A switch flipped without the parameters-changed flag waits as well.
        AtBlock(3, [&m] { m.SetDeEsser(false); });
        // `Expected` switches only once, so the de-esser being turned off at block 3 without
        // `UpdateRunParameters` shows nowhere in this output.
        EXPECT_EQ(RunDyn(m, channels, 44100, in), Expected(in, channels, 44100, before, 4096, &after)) << channels;
    }
}

TEST_F(DynamicsTest, LowSampleRatesStayStable) {
    // Attack 0.1 ms puts the compressor's smoothing at 10 kHz and the de-esser
    // splits at 4 kHz: both at or beyond half of these rates.
    std::vector<int16_t> tone(8000);
    for (size_t n = 0; n < tone.size(); ++n)
        tone[n] =
            static_cast<int16_t>(std::lround(20000.0 * std::sin(2 * M_PI * 440.0 * static_cast<double>(n) / 8000.0)));
    const auto noise = test::Noise(8000, 17, 20000);
    auto peak = [](const std::vector<int16_t>& v) {
        double p = 0;
        for (size_t n = v.size() / 2; n < v.size(); ++n) p = std::max(p, std::fabs(static_cast<double>(v[n])));
        return p;
    };
    for (uint32_t rate : {8000u, 11025u}) {
        // A loud tone 10 dB over the threshold at 3:1 comes out about a third quieter.
        Settings s;
        // Attack 1 is 0.1 ms, which puts the smoothing corner at 10 kHz before it is held below
        // half the rate.
        s.attack = 1;
        DynamicsModel m = ModelFor(s);
        auto out = RunDyn(m, 1, rate, tone);
        EXPECT_EQ(out, Expected(tone, 1, rate, s)) << rate;
        EXPECT_GT(peak(out), 0.55 * peak(tone)) << rate;
        EXPECT_LT(peak(out), 0.8 * peak(tone)) << rate;

        // The de-esser splits below half the rate; at 1:1 its two bands add
        // back up to the input.
        s.deEsser = true;
        DynamicsModel d = ModelFor(s);
        out = RunDyn(d, 1, rate, noise);
        EXPECT_EQ(out, Expected(noise, 1, rate, s)) << rate;
        // Ratio 10 is 1:1, so the compressor gain is 1. With the gate off and 0 dB output, lp + (x
        // − lp) returns the input, give or take one step from truncation.
        d.SetValue(DynamicsModel::kRatio, 10);
        out = RunDyn(d, 1, rate, noise);
        ASSERT_EQ(out.size(), noise.size());
        for (size_t n = 0; n < out.size(); ++n) ASSERT_NEAR(out[n], noise[n], 1) << rate << " at " << n;
    }
}

TEST_F(DynamicsTest, BatchTakesValuesAndTheDefaultEntryAsTheDialogDoes) {
    const auto in = Program(7000, 12);
    const std::string src = dir_.File("batch_in.wav");
    test::WriteWave(src, 2, 44100, in);
    const std::string config = dir_.File("config");
    std::string out;

    // Negative values; the others as the dialog opens.
    ASSERT_EQ(
        test::RunBatch("apply dynamics --values -300,100,60,10,0,0,0,-20,30,0 '" + src + "' '" + dir_.File("v.wav") + "'", config, out),
        0)
        << out;
    Settings v;
    v.threshold = -300;
    v.release = 100;
    v.ratio = 60;
    // Settings left unset keep their opening values, the same as the values given.
    EXPECT_EQ(test::ParseWave(dir_.File("v.wav")).samples, Expected(in, 2, 44100, v));

    // The stored "Default" sets the compressor and DeEsser; the gate keeps its opening values.
    EXPECT_TRUE(platform::IniFile(config + "/KorviPresets.INI")
                    .WriteString("CompressorSet", "Default", "-250,80,90,40,20,0,1,-100,200,1,0"));
    ASSERT_EQ(test::RunBatch("apply dynamics '" + src + "' '" + dir_.File("d.wav") + "'", config, out), 0) << out;
    Settings d;
    d.threshold = -250;
    d.release = 80;
    d.ratio = 90;
    d.attack = 40;
    d.output = 20;
    d.deEsser = true;
    // The gate stays off at its opening values, because a Default applied without a selection
    // skips the gate.
    EXPECT_EQ(test::ParseWave(dir_.File("d.wav")).samples, Expected(in, 2, 44100, d));

    // A named preset is a selection: all of it, gate included.
    ASSERT_EQ(test::RunBatch("apply dynamics --preset Default '" + src + "' '" + dir_.File("p.wav") + "'", config, out),
              0)
        << out;
    // Selecting the preset by name applies the gate values and the gate switch too.
    d.gateThreshold = -100;
    d.gateRatio = 200;
    d.gate = true;
    EXPECT_EQ(test::ParseWave(dir_.File("p.wav")).samples, Expected(in, 2, 44100, d));
}

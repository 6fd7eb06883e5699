/*
 * Checks the paragraphic equalizer against Reference, a plain re-implementation driven by a Bands
 * description. The equalizer is a chain of up to ten filters: the last one is a shelf, and the
 * ones before it are peaking bands. Load copies the same Bands into a ParagraphicEqModel, and
 * RunEq runs that model through the engine. Expected steps Reference over the interleaved samples,
 * so the two outputs can be compared sample for sample. Further tests cover the model's record and
 * limits, its response plot, presets spread over four INI sections, and the batch command line.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "effects/paragraphic_eq.h"
#include "presets/preset_store.h"
#include "support/kernel_run.h"

using namespace korvi;
using effects::ParagraphicEqModel;

namespace {

struct Bands {
    double amp[10], freq[10], bw[10];
    // n counts the filters in use. The filter at index n - 1 is the shelf and those below it are
    // peaking bands, so n = 1 leaves only the shelf.
    int n = 10;
    // Output gain in tenths of a decibel, so -35 means -3.5 dB; Step applies 10 to the power
    // tenths / 200.
    int gainTenths = 0;
};

Bands Defaults() {
    Bands b;
    for (int i = 0; i < 10; ++i) {
        b.amp[i] = 1.0;
        // Default centres double from 20 Hz up to 10240 Hz at index 9, which is the shelf corner
        // when all ten filters run.
        b.freq[i] = 20.0 * std::pow(2.0, i);
        b.bw[i] = 1.0;
    }
    return b;
}

// The chain written out from its description: each peaking band a direct-form
// biquad over the previous band's output sequence, then the shelf.
class Reference {
public:
    Reference(double fs, int channels) : fs_(fs), channels_(channels) {}

    void Design(const Bands& b) {
        bands_ = b;
        for (int i = 0; i < b.n - 1; ++i) {
            double g = b.amp[i], fc = b.freq[i];
            // A band whose upper edge passes 0.55 of the rate is made flat: with g = 1 the
            // numerator and denominator coefficients match, so the band passes its input. For
            // example, band 3 at 15000 Hz under 22050 Hz already exceeds 0.55 x 22050 = 12127.5
            // Hz.
            if (fc * std::exp(0.346575 * b.bw[i]) > 0.55 * fs_) {
                g = 1.0;
                fc = 1.0;
            }
            const double w0 = 6.2831853071796 * fc / fs_;
            const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * b.bw[i] * w0 / std::sin(w0));
            // a is the square root of the band's linear amplitude, so the response at the centre
            // reaches that amplitude.
            const double a = std::sqrt(g);
            const double a0 = 1 + alpha / a;
            b0_[i] = (1 + alpha * a) / a0;
            b1_[i] = -2 * std::cos(w0) / a0;
            b2_[i] = (1 - alpha * a) / a0;
            a2_[i] = (1 - alpha / a) / a0;
        }
        double fc = b.freq[b.n - 1];
        // The shelf corner is held at 0.475 of the rate so that m stays finite. At 16000 Hz the
        // default 10240 becomes 7600, and at 11025 Hz it becomes 5236.875.
        if (fc > 0.475 * fs_) fc = 0.475 * fs_;
        const double m = 1 / std::tan((1 - 2 * fc / fs_) * 1.5707963267949);
        // c scales the shelf's added part, and k is the feedback of its one-pole state in Step.
        c_ = 1 / (m + 1);
        k_ = (m - 1) / (m + 1);
    }

    double Step(int ch, double x) {
        // u[i] holds band i's input sequence: u[0] = x, u[i] = band i-1's output.
        double u0 = x;
        double v;
        // With no peaking band (n = 1), the input takes the 0.01 offset instead. Truncation turns
        // that back into the input for positive samples and one step higher for negative ones, as
        // ShelfAloneAtUnityAddsOnlyTheOffset expects.
        if (bands_.n >= 2) {
            for (int i = 0; i < bands_.n - 1; ++i) {
                double* in = hist_[ch][i];       // this band's last two inputs
                double* out = hist_[ch][i + 1];  // its last two outputs = next band's inputs
                // Direct form: b terms over this band's inputs, minus feedback over its outputs.
                // The first feedback coefficient equals b1_, so b1_ serves both.
                const double y = b0_[i] * u0 + b1_[i] * in[0] + b2_[i] * in[1] - b1_[i] * out[0] - a2_[i] * out[1];
                in[1] = in[0];
                in[0] = u0;
                u0 = y;
            }
            // Shift the last band's outputs.
            double* last = hist_[ch][bands_.n - 1];
            last[1] = last[0];
            last[0] = u0;
            v = u0;
        } else {
            v = x + 0.01;
        }
        const double w = v - k_ * w1_[ch];
        // With the shelf's amplitude at 1, the added term vanishes and s equals v, whatever the
        // corner.
        const double s = v + (bands_.amp[bands_.n - 1] - 1) * c_ * (w - w1_[ch]);
        w1_[ch] = w;
        return s * std::pow(10.0, bands_.gainTenths * 0.1 * 0.05);
    }

private:
    double fs_;
    int channels_;
    Bands bands_;
    double b0_[10] = {}, b1_[10] = {}, b2_[10] = {}, a2_[10] = {}, c_ = 0, k_ = 0;
    // History per channel: slot i holds band i's last two inputs, which are also band i - 1's last
    // two outputs.
    double hist_[2][11][2] = {};
    double w1_[2] = {};
};

std::vector<int16_t> Expected(const std::vector<int16_t>& in, int channels, double fs, const Bands& b,
                              size_t switchAt = SIZE_MAX, const Bands* later = nullptr) {
    Reference ref(fs, channels);
    ref.Design(b);
    std::vector<int16_t> out;
    for (size_t n = 0; n < in.size(); ++n) {
        // Redesigning at switchAt keeps all filter history, in line with a live change that takes
        // effect between blocks.
        if (later && n == switchAt) ref.Design(*later);
        // Interleaved index n belongs to channel n mod channels, and the result truncates toward
        // zero before the clamp.
        const int v = static_cast<int>(ref.Step(static_cast<int>(n % static_cast<size_t>(channels)), in[n]));
        out.push_back(static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v)));
    }
    return out;
}

void Load(ParagraphicEqModel& m, const Bands& b) {
    m.SetFilterCount(b.n);
    m.SetGainTenths(b.gainTenths);
    for (int i = 0; i < 10; ++i) {
        m.SetAmplitude(i, b.amp[i]);
        m.SetFrequency(i, b.freq[i]);
        m.SetBandwidth(i, b.bw[i]);
    }
}

std::vector<int16_t> Tone(double f, double fs, size_t count, double amplitude) {
    std::vector<int16_t> v(count);
    for (size_t n = 0; n < count; ++n)
        v[n] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * f * static_cast<double>(n) / fs)));
    return v;
}

double Peak(const std::vector<int16_t>& v) {
    double p = 0;
    // Only the second half is measured, so the filters' start-up does not count.
    for (size_t n = v.size() / 2; n < v.size(); ++n) p = std::max(p, std::fabs(static_cast<double>(v[n])));
    return p;
}

class ParagraphicTest : public test::KernelRunTest {
protected:
    std::vector<int16_t> RunEq(ParagraphicEqModel& m, int channels, uint32_t rate, const std::vector<int16_t>& in,
                               bool bypass = false) {
        test::KernelRun s;
        s.type = engine::kOpParagraphicEq;
        s.channels = channels;
        s.rate = rate;
        s.model = &m;
        s.bypass = bypass;
        s.samples = in;
        return Run(s);
    }
};

}  // namespace

TEST_F(ParagraphicTest, ShelfAloneAtUnityAddsOnlyTheOffset) {
    const std::vector<int16_t> in = {0, 3, -3, 1, -1, 32767, -32768, 250, -250};
    for (int channels : {1, 2}) {
        ParagraphicEqModel m;
        m.SetFilterCount(1);
        // Stereo gets the first eight samples, so the input holds whole frames.
        auto out = RunEq(m, channels, 44100, std::vector<int16_t>(in.begin(), in.begin() + (channels == 2 ? 8 : 9)));
        ASSERT_EQ(out.size(), channels == 2 ? 8u : 9u);
        for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], in[i] < 0 ? in[i] + 1 : in[i]) << i;
    }
}

TEST_F(ParagraphicTest, UnityBandsAreAnIdentityAtEveryRate) {
    // At 16 kHz and below the default shelf (10240 Hz) lies beyond half the
    // rate; its corner is held below it, so the chain still passes the input.
    const auto in = test::Noise(9000, 31, 20000);
    for (uint32_t rate : {44100u, 22050u, 16000u, 11025u, 8000u}) {
        ParagraphicEqModel m;
        auto out = RunEq(m, 2, rate, in);
        EXPECT_EQ(out, Expected(in, 2, rate, Defaults())) << rate;
        ASSERT_EQ(out.size(), in.size());
        for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i], 1) << rate << " at " << i;
    }
}

TEST_F(ParagraphicTest, ShelfGainActsAboveItsCorner) {
    Bands b = Defaults();
    b.n = 1;
    b.freq[0] = 1000;
    // With one filter, band 0 is the shelf: corner at 1000 Hz, amplitude 4.
    b.amp[0] = 4.0;
    ParagraphicEqModel m;
    Load(m, b);
    auto low = Tone(50, 44100, 20000, 4000);
    auto high = Tone(12000, 44100, 20000, 4000);
    auto outLow = RunEq(m, 1, 44100, low);
    auto outHigh = RunEq(m, 1, 44100, high);
    EXPECT_EQ(outHigh, Expected(high, 1, 44100, b));
    // A 50 Hz tone, far below the corner, keeps its level; a 12 kHz tone, far above it, gets about
    // four times its level.
    EXPECT_NEAR(Peak(outLow) / Peak(low), 1.0, 0.05);
    EXPECT_NEAR(Peak(outHigh) / Peak(high), 4.0, 0.2);

    // Held below half the rate at 11025 Hz: a 5 kHz tone gets the shelf's gain, stably.
    b.freq[0] = 10240;
    Load(m, b);
    auto tone = Tone(5000, 11025, 20000, 2000);
    auto out = RunEq(m, 1, 11025, tone);
    EXPECT_EQ(out, Expected(tone, 1, 11025, b));
    // The bounds are loose because the tone sits just below the held corner of 5236.875 Hz.
    EXPECT_GT(Peak(out) / Peak(tone), 2.0);
    EXPECT_LT(Peak(out) / Peak(tone), 4.5);
}

TEST_F(ParagraphicTest, MatchesTheFormulasMonoAndStereo) {
    Bands b = Defaults();
    // Six filters: bands 0 to 4 are peaking bands, and band 5 is the shelf.
    b.n = 6;
    b.amp[0] = 3.0;
    b.freq[1] = 300;
    b.amp[1] = 0.2;
    b.bw[1] = 0.3;
    b.amp[2] = 5.0;
    b.freq[2] = 2500;
    b.bw[2] = 2.5;
    b.freq[3] = 15000;  // its upper edge passes 0.55 of 22050 Hz: neutralised
    b.amp[3] = 10.0;
    b.amp[4] = 0.5;
    b.amp[5] = 1.8;  // the shelf
    b.gainTenths = -35;
    const auto in = test::Noise(12000, 8, 9000);
    for (int channels : {1, 2}) {
        for (uint32_t rate : {44100u, 22050u}) {
            ParagraphicEqModel m;
            Load(m, b);
            EXPECT_EQ(RunEq(m, channels, rate, in), Expected(in, channels, rate, b)) << channels << " " << rate;
        }
    }
    // The neutralised band has no effect on the sound.
    ParagraphicEqModel loud, flat;
    Load(loud, b);
    Bands f = b;
    f.amp[3] = 1.0;
    Load(flat, f);
    auto a = RunEq(loud, 1, 22050, in);
    auto c = RunEq(flat, 1, 22050, in);
    ASSERT_EQ(a.size(), c.size());
    // Both versions of band 3 pass their input in exact arithmetic but with different
    // coefficients, so rounding may differ by one step.
    for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], c[i], 1) << i;
}

TEST_F(ParagraphicTest, BypassAndChangesAtTheNextBlock) {
    const auto in = test::Noise(10000, 12, 6000);
    Bands b = Defaults();
    b.amp[4] = 6.0;
    ParagraphicEqModel m;
    Load(m, b);
    EXPECT_EQ(RunEq(m, 1, 44100, in, true), in);

    Bands later = b;
    later.amp[4] = 0.25;
    later.freq[2] = 700;
    later.gainTenths = 40;
    ParagraphicEqModel live;
    Load(live, b);
    // The change made at block 2 means Expected switches to later at mono sample 4096.
    AtBlock(2, [&live] {
        live.SetAmplitude(4, 0.25);
        live.SetFrequency(2, 700);
        live.SetGainTenths(40);
    });
    EXPECT_EQ(RunEq(live, 1, 44100, in), Expected(in, 1, 44100, b, 4096, &later));
}

TEST(ParagraphicModel, ResponsePlot) {
    ParagraphicEqModel m;
    volatile double rate = 44100;  // the C library's results, not the compiler's
    const double fs = rate;
    auto flat = m.ResponsePlot(fs);
    // h is the plot's step in log10 frequency over 512 points, from 10 Hz up to half the rate. The
    // checks place the first two points both at 10 Hz and the last one at 10 to the power 1 +
    // 510h.
    const double h = (std::log10(fs / 2) - 1) / 512;
    EXPECT_EQ(flat.frequency[0], 10.0);
    EXPECT_DOUBLE_EQ(flat.frequency[1], 10.0);
    EXPECT_DOUBLE_EQ(flat.frequency[511], std::pow(10.0, 1 + 510 * h));
    for (double g : flat.gainDb) EXPECT_NEAR(g, 0.0, 1e-6);

    // One peaking band of +12 dB (x4) and a shelf of x0.5 at 8 kHz.
    m.SetFilterCount(2);
    m.SetAmplitude(0, 4.0);
    m.SetFrequency(0, 1000);
    m.SetBandwidth(0, 0.5);
    m.SetAmplitude(1, 0.5);
    m.SetFrequency(1, 8000);
    auto plot = m.ResponsePlot(fs);
    double top = -100;
    // p and q are built up from each filter's factor at f, first the 1000 Hz band and then the
    // 8000 Hz shelf. The plot must hold 20 log10 of their magnitude.
    for (int i = 0; i < 512; ++i) {
        const double f = plot.frequency[static_cast<size_t>(i)];
        double p = 1.0, q = 0.00001;
        double s = std::sinh(std::log(2.0) * 0.5 * 0.5) * 2.0;  // times sqrt(4)
        double hh = 2 * s * f / 1000, d = 1 - (f / 1000) * (f / 1000), k = d * d + hh * hh / 4.0;
        p = p * (d * d + hh * hh) / k;
        q = q * hh * d * (2.0 - 0.5) / k;
        double v = f / 8000, u = (0.5 - 1) * v, e = v * v + 1;
        p = p * (v * u / e + 1);
        q = q * (u / e + 1);
        EXPECT_DOUBLE_EQ(plot.gainDb[static_cast<size_t>(i)], 20 * std::log10(std::sqrt(p * p + q * q))) << i;
        if (f > 500 && f < 2000) top = std::max(top, plot.gainDb[static_cast<size_t>(i)]);
    }
    // Near the band's centre the peak reaches 20 log10(4), about 12.04 dB, within 0.3 dB.
    EXPECT_NEAR(top, 20 * std::log10(4.0), 0.3);
    // The shelf heads for its gain of x0.5 (-6 dB) above its corner.
    EXPECT_LT(plot.gainDb[511], -4.5);
    EXPECT_GT(plot.gainDb[511], 20 * std::log10(0.5));
}

TEST(ParagraphicModel, RecordControlsAndLimits) {
    ParagraphicEqModel m;
    // The record layout, as these checks use it: index 0 is the gain in tenths, 1 is the selected
    // band, and 3 is the filter count, which defaults to ten.
    EXPECT_EQ(m.Record(), (presets::PresetValues{0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0}));
    m.ApplyRecord({-55, 7, 0, 8, 0, 0, 0, 0, 0, 0, 0}, 11);
    EXPECT_EQ(m.Record(), (presets::PresetValues{-55, 7, 0, 8, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(m.OutputGain(), std::pow(10.0, -5.5 / 20));
    m.ApplyRecord({0, 9, 0, 4, 0, 0, 0, 0, 0, 0, 0}, 11);  // band 9 of 4: band 0
    EXPECT_EQ(m.SelectedBand(), 0);
    // A gain above 200 tenths is held at 200, a count of zero rises to one, and a count of 42 is
    // later held at ten.
    m.ApplyRecord({999, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 11);
    EXPECT_EQ(m.GainTenths(), 200);
    EXPECT_EQ(m.FilterCount(), 1);
    m.ApplyRecord({0, 0, 0, 42, 0, 0, 0, 0, 0, 0, 0}, 11);
    EXPECT_EQ(m.FilterCount(), 10);

    // Dragging to the right edge at 48 kHz gives 20000 Hz; gains arrive in dB.
    m.SelectBand(3);
    // 24000 Hz at 48 kHz is past the 20000 Hz limit. 6 dB becomes 10 to the power 6 / 20 = 10^0.3
    // in linear amplitude.
    m.SetFromNode(3, 24000, 6.0);
    EXPECT_EQ(m.GetBand(3).frequency, 20000.0);
    EXPECT_DOUBLE_EQ(m.GetBand(3).amplitude, std::pow(10.0, 0.3));
    EXPECT_EQ(m.FreqShown(), 20000.0);
    // Spins: Freq moves by the position change, the up arrow raises Amp by 0.01 dB.
    m.OnFreqSpin(-500);
    EXPECT_EQ(m.GetBand(3).frequency, 19500.0);
    m.OnAmpSpin(-1);
    EXPECT_NEAR(m.AmpShown(), 6.01, 1e-9);
    EXPECT_DOUBLE_EQ(m.GetBand(3).amplitude, std::pow(10.0, m.AmpShown() * 0.05));
    m.OnAmpSpin(-5000);
    EXPECT_EQ(m.AmpShown(), 20.0);
    // Stored band data beyond what the controls allow is limited to it.
    m.SetAmplitude(0, 0.0);
    m.SetFrequency(0, -5);
    m.SetBandwidth(0, 40);
    // The limits seen here: amplitude at least 0.1, frequency at least 10 Hz, and bandwidth at
    // most 3.
    EXPECT_DOUBLE_EQ(m.GetBand(0).amplitude, 0.1);
    EXPECT_EQ(m.GetBand(0).frequency, 10.0);
    EXPECT_EQ(m.GetBand(0).bandwidth, 3.0);
    m.ResetLevels();
    EXPECT_EQ(m.GetBand(0).amplitude, 1.0);
    EXPECT_EQ(m.GetBand(9).frequency, 10240.0);
    EXPECT_EQ(m.GainTenths(), 0);
}

class ParagraphicPresets : public ::testing::Test {
protected:
    // The store writes the main record to ParametricSet, and the band data to ParametricSet_amp,
    // ParametricSet_q and ParametricSet_freq.
    ParagraphicPresets() : store_(prompter_, dir_.File("KorviPresets.INI")) { store_.SetSection("Parametric"); }
    std::string Value(const std::string& section, const std::string& key) {
        return platform::IniFile(store_.File()).ReadString(section, key, "<none>");
    }
    test::TempDir dir_;
    platform::ScriptedPrompter prompter_;
    presets::PresetStore store_;
    presets::PresetList combo_;
};

TEST_F(ParagraphicPresets, SaveSelectAndDelete) {
    ParagraphicEqModel m;
    engine::OpenModelPresets(store_, combo_, m);
    m.SetFilterCount(7);
    m.SelectBand(2);
    m.SetGainTenths(-15);
    m.SetAmplitude(2, 2.5);
    m.SetBandwidth(2, 0.25);
    m.SetFrequency(2, 1234.5);
    prompter_.QueueText("Voice");
    ASSERT_EQ(m.SavePreset(store_, combo_), 0);
    // The main record is gain -15, selected band 2, count 7. Each band list ends with a comma
    // after its ten values.
    EXPECT_EQ(Value("ParametricSet", "Voice"), "-15,2,0,7,0,0,0,0,0,0,0");
    EXPECT_EQ(Value("ParametricSet_amp", "Voice"), "1,1,2.5,1,1,1,1,1,1,1,");
    EXPECT_EQ(Value("ParametricSet_q", "Voice"), "1,1,0.25,1,1,1,1,1,1,1,");
    EXPECT_EQ(Value("ParametricSet_freq", "Voice"), "20,40,1234.5,160,320,640,1280,2560,5120,10240,");

    ParagraphicEqModel other;
    // A fresh model picks the preset through the shared combo and must end up with identical
    // record and band data, with no message shown.
    ASSERT_TRUE(other.SelectPreset(store_, combo_, prompter_));
    EXPECT_EQ(other.Record(), m.Record());
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(other.GetBand(i).amplitude, m.GetBand(i).amplitude);
        EXPECT_EQ(other.GetBand(i).bandwidth, m.GetBand(i).bandwidth);
        EXPECT_EQ(other.GetBand(i).frequency, m.GetBand(i).frequency);
    }
    EXPECT_TRUE(prompter_.Messages().empty());

    // Deleting "Default" is refused and leaves its band data alone.
    EXPECT_TRUE(platform::IniFile(store_.File()).WriteString("ParametricSet_amp", "Default", "2,2,2,2,2,2,2,2,2,2,"));
    combo_.Select(combo_.Find("Default"));
    EXPECT_FALSE(m.DeletePreset(store_, combo_, prompter_));
    EXPECT_EQ(Value("ParametricSet_amp", "Default"), "2,2,2,2,2,2,2,2,2,2,");

    // A delete leaves empty keys of that name in the three band sections.
    combo_.Select(combo_.Find("Voice"));
    prompter_.QueueAnswer(platform::Answer::Yes);
    EXPECT_TRUE(m.DeletePreset(store_, combo_, prompter_));
    platform::IniFile ini(store_.File());
    EXPECT_FALSE(ini.HasKey("ParametricSet", "Voice"));
    for (const char* s : {"ParametricSet_amp", "ParametricSet_q", "ParametricSet_freq"}) {
        EXPECT_TRUE(ini.HasKey(s, "Voice")) << s;
        EXPECT_EQ(Value(s, "Voice"), "") << s;
    }
}

TEST_F(ParagraphicPresets, BandSectionsWithoutTenNumbersResetTheBands) {
    const std::string text =
        "[ParametricSet]\nShort=-40,3,0,5,0,0,0,0,0,0,0\n"
        "[ParametricSet_amp]\nShort=2,2,2,2,2,2,2,2,2,2,\n"
        "[ParametricSet_q]\nShort=1,1,1,1,1,1,1,1,1,1,\n"
        "[ParametricSet_freq]\nShort=20,40,80,160,320,640,1280,2560,5120,\n";
    // The frequency list holds only nine numbers, which makes that band data unreadable.
    test::WriteAll(store_.File(), std::vector<uint8_t>(text.begin(), text.end()));
    ParagraphicEqModel m;
    store_.FillCombo(combo_);
    combo_.Select(combo_.Find("Short"));
    m.SetAmplitude(1, 7.0);
    ASSERT_TRUE(m.SelectPreset(store_, combo_, prompter_));
    ASSERT_EQ(prompter_.Messages().size(), 1u);
    EXPECT_EQ(prompter_.Messages()[0].text, "Error load filter parameters, please delete, then re-save this filter");
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(m.GetBand(i).amplitude, 1.0);
        EXPECT_EQ(m.GetBand(i).frequency, 20.0 * std::pow(2.0, i));
    }
    // Gain, filter count and selected band still come from the main entry.
    EXPECT_EQ(m.GainTenths(), -40);
    EXPECT_EQ(m.FilterCount(), 5);
    EXPECT_EQ(m.SelectedBand(), 3);

    // A main entry that cannot be read changes nothing, silently.
    prompter_.Clear();
    combo_.Add("Nothing");
    combo_.Select(combo_.Find("Nothing"));
    m.SetAmplitude(1, 7.0);
    EXPECT_FALSE(m.SelectPreset(store_, combo_, prompter_));
    EXPECT_EQ(m.GetBand(1).amplitude, 7.0);
    EXPECT_TRUE(prompter_.Records().empty());
}

TEST_F(ParagraphicTest, BatchReadsBandSectionsAndBandOptions) {
    const auto in = test::Noise(6000, 40, 8000);
    const std::string src = dir_.File("batch_in.wav");
    test::WriteWave(src, 1, 44100, in);
    const std::string config = dir_.File("config");
    const std::string presets = dir_.File("p.INI");
    platform::IniFile ini(presets);
    // Bright has gain 25 tenths, selected band 1 and four filters. Bands 0 to 2 are therefore
    // peaking bands, and band 3 (6000 Hz, amplitude 3) is the shelf.
    EXPECT_TRUE(ini.WriteString("ParametricSet", "Bright", "25,1,0,4,0,0,0,0,0,0,0"));
    EXPECT_TRUE(ini.WriteString("ParametricSet_amp", "Bright", "0.5,2,1,3,1,1,1,1,1,1,"));
    EXPECT_TRUE(ini.WriteString("ParametricSet_q", "Bright", "1,0.5,1,2,1,1,1,1,1,1,"));
    EXPECT_TRUE(ini.WriteString("ParametricSet_freq", "Bright", "100,900,3000,6000,320,640,1280,2560,5120,10240,"));
    std::string out;
    ASSERT_EQ(test::RunBatch("apply paragraphic-eq --preset Bright --presets-file '" + presets + "' '" + src + "' '" +
                                 dir_.File("a.wav") + "'",
                             config, out),
              0)
        << out;
    Bands b = Defaults();
    b.n = 4;
    b.gainTenths = 25;
    const double amp[4] = {0.5, 2, 1, 3}, bw[4] = {1, 0.5, 1, 2}, freq[4] = {100, 900, 3000, 6000};
    for (int i = 0; i < 4; ++i) {
        b.amp[i] = amp[i];
        b.bw[i] = bw[i];
        b.freq[i] = freq[i];
    }
    EXPECT_EQ(test::ParseWave(dir_.File("a.wav")).samples, Expected(in, 1, 44100, b));

    // Band options over the defaults; --values with a negative gain.
    ASSERT_EQ(test::RunBatch("apply paragraphic-eq --values -60,0,0,3 --band-amp 2,0.5,3,1,1,1,1,1,1,1 "
                             "--band-octaves 0.5,1,2,1,1,1,1,1,1,1 --band-freq 200,1000,5000,1,1,1,1,1,1,1 '" +
                                 src + "' '" + dir_.File("b.wav") + "'",
                             config, out),
              0)
        << out;
    // Band options replace the defaults for all ten bands, but with a count of 3 only the first
    // three values reach Reference, with band 2 as the shelf.
    Bands c = Defaults();
    c.n = 3;
    c.gainTenths = -60;
    const double amp2[3] = {2, 0.5, 3}, bw2[3] = {0.5, 1, 2}, freq2[3] = {200, 1000, 5000};
    for (int i = 0; i < 3; ++i) {
        c.amp[i] = amp2[i];
        c.bw[i] = bw2[i];
        c.freq[i] = freq2[i];
    }
    EXPECT_EQ(test::ParseWave(dir_.File("b.wav")).samples, Expected(in, 1, 44100, c));

    // A band option with fewer than ten numbers fails with a message.
    EXPECT_NE(
        test::RunBatch("apply paragraphic-eq --band-amp 1,2,3 '" + src + "' '" + dir_.File("c.wav") + "'", config, out),
        0);
    EXPECT_NE(out.find("--band-amp takes ten comma-separated numbers"), std::string::npos) << out;
    EXPECT_FALSE(platform::IniFile(presets).HasKey("ParametricSet", "x"));
}

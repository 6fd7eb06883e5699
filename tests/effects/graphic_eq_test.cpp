/*
 * Checks the graphic equalizer by running its kernel through the engine and comparing every output
 * sample with Reference, a plain re-implementation of the same filter bank. Reference and
 * ModelWith both take eleven slider positions: ten band sliders, then an output gain slider. A
 * test can therefore feed one Sliders array to both. RunEq can also bypass the kernel, or,
 * together with AtBlock, move sliders in the middle of a run. Other tests cover the model's pure
 * mappings, preset loading and the batch command line.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "effects/graphic_eq.h"
#include "presets/preset_store.h"
#include "support/kernel_run.h"

using namespace korvi;
using effects::GraphicEqModel;

namespace {

using Sliders = std::array<int, 11>;

// The equalizer written out from its formulas, one sample at a time.
// weightsFrom: from this sample index on, `later` replaces `sliders`.
std::vector<int16_t> Reference(const std::vector<int16_t>& in, int channels, double fs, const Sliders& sliders,
                               bool bypass = false, size_t switchAt = SIZE_MAX, const Sliders* later = nullptr) {
    // Bands above the rate's reach are left out. At 44100 Hz all ten are kept, at 22050 Hz nine,
    // and at 11025 or 8000 Hz eight, which HighBandsDropOutAtLowRates relies on.
    const int bands = fs >= 35000 ? 10 : (fs >= 20000 ? 9 : 8);
    double alpha[10], beta[10], gamma[10];
    for (int i = 0; i < bands; ++i) {
        // Centre frequencies double from 31.25 Hz, so band 5 sits at 1000 Hz and band 9 at 16000
        // Hz.
        const double fc = 31.25 * std::pow(2.0, i);
        const double g = std::exp(0.346575);
        const double q = fc / (fc * g - fc / g);
        const double d = std::tan(3.1415926535898 * fc / (fs * q));
        beta[i] = (1.0 - d) * 0.5 / (d + 1.0);
        alpha[i] = (0.5 - beta[i]) * 0.5;
        gamma[i] = std::cos(6.2831853071796 * fc / fs) * (beta[i] + 0.5);
    }
    // Slider 50 has no weight. Above it the slope is steeper than below: 25 gives 0.5 x 2 = 1.0,
    // and 75 gives -0.5 x 0.8 = -0.4, as WeightForPosition gives too.
    auto weight = [](int p) {
        const double b = (50 - p) * 0.02;
        return b > 0 ? 2.0 * b : 0.8 * b;
    };
    double y1[2][10] = {}, y2[2][10] = {};
    std::vector<int16_t> out;
    for (size_t n = 0; n < in.size(); ++n) {
        const Sliders& s = (later && n >= switchAt) ? *later : sliders;
        const int ch = static_cast<int>(n % static_cast<size_t>(channels));
        const double x = in[n];
        // Every filtered sample carries a 0.01 offset. With all weights at zero the sum is just x
        // + 0.01, which truncation turns back into x for positive input and into x + 1 for
        // negative input (for example, -5 becomes -4.99 and then -4).
        const double v = x + 0.01;
        // This is the raw input of the same channel two frames back, at index n - 2 * channels, or
        // zero for the first two frames.
        const double x2 = n >= static_cast<size_t>(2 * channels) ? in[n - static_cast<size_t>(2 * channels)] : 0.0;
        double sum = v;
        for (int i = 0; i < bands; ++i) {
            const double y = 2.0 * (alpha[i] * (v - x2) + gamma[i] * y1[ch][i] - beta[i] * y2[ch][i]);
            y2[ch][i] = y1[ch][i];
            y1[ch][i] = y;
            // Each band's output is added to the dry signal, scaled by its slider's weight, so a
            // weight of zero leaves that band out.
            sum += weight(s[static_cast<size_t>(i)]) * y;
        }
        // The eleventh slider is the output gain: 50 gives 1, 0 gives the square root of 10, and
        // 100 gives its inverse.
        const double gain = std::pow(10.0, (50 - s[10]) * 0.02 * 0.5);
        // Bypass passes the raw sample without the offset, so the output equals the input exactly.
        double r = bypass ? x : sum * gain;
        // The conversion truncates toward zero, and only then is the value clamped to the 16-bit
        // range.
        int v32 = static_cast<int>(r);
        out.push_back(static_cast<int16_t>(v32 > 32767 ? 32767 : (v32 < -32768 ? -32768 : v32)));
    }
    return out;
}

GraphicEqModel ModelWith(const Sliders& s) {
    GraphicEqModel m;
    presets::PresetValues v{};
    for (size_t i = 0; i < 11; ++i) v[i] = s[i];
    m.ApplyRecord(v, 11);
    return m;
}

class GraphicEqTest : public test::KernelRunTest {
protected:
    std::vector<int16_t> RunEq(GraphicEqModel& m, int channels, uint32_t rate, const std::vector<int16_t>& in,
                               bool bypass = false) {
        test::KernelRun s;
        s.type = engine::kOpGraphicEq;
        s.channels = channels;
        s.rate = rate;
        s.model = &m;
        s.bypass = bypass;
        s.samples = in;
        return Run(s);
    }
};

const Sliders kNeutral = {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50};

}  // namespace

TEST(GraphicEqModel, SliderWeightsGainAndRecord) {
    EXPECT_EQ(GraphicEqModel::WeightForPosition(0), 2.0);
    EXPECT_EQ(GraphicEqModel::WeightForPosition(100), -0.8);
    EXPECT_EQ(GraphicEqModel::WeightForPosition(50), 0.0);
    EXPECT_DOUBLE_EQ(GraphicEqModel::WeightForPosition(25), 1.0);
    EXPECT_DOUBLE_EQ(GraphicEqModel::WeightForPosition(75), -0.4);
    EXPECT_DOUBLE_EQ(GraphicEqModel::GainForPosition(0), std::sqrt(10.0));
    EXPECT_DOUBLE_EQ(GraphicEqModel::GainForPosition(100), 1.0 / std::sqrt(10.0));

    GraphicEqModel m = ModelWith({0, 10, 20, 30, 40, 60, 70, 80, 90, 100, 45});
    EXPECT_EQ(m.Record(), (presets::PresetValues{0, 10, 20, 30, 40, 60, 70, 80, 90, 100, 45}));
    EXPECT_EQ(m.Weight(0), 2.0);
    EXPECT_EQ(m.Weight(9), -0.8);
    // Positions beyond the slider's range land on its end.
    m.SetPosition(3, -20);
    m.SetPosition(4, 130);
    EXPECT_EQ(m.Position(3), 0);
    EXPECT_EQ(m.Position(4), 100);
    // ResetLevels puts every slider back at 50, the gain slider included, which makes the output
    // gain exactly 1.
    m.ResetLevels();
    EXPECT_EQ(m.Record(), (presets::PresetValues{50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50}));
    EXPECT_EQ(m.OutputGain(), 1.0);
}

TEST(GraphicEqModel, PresetsKeepSlidersWhenAnEntryCannotBeRead) {
    test::TempDir dir;
    platform::ScriptedPrompter prompter;
    const std::string file = dir.File("KorviPresets.INI");
    // Default has eleven numbers, one of them after a space, and loads when the presets are
    // opened. Bad has only three numbers, and Missing has no entry at all.
    const std::string text = "[EQSet]\nDefault=0,1,2,3,4,5,6,7,8,9, 10\nBad=1,2,3\n";
    test::WriteAll(file, std::vector<uint8_t>(text.begin(), text.end()));
    presets::PresetStore store(prompter, file);
    store.SetSection("EQ");
    presets::PresetList combo;
    GraphicEqModel m;
    engine::OpenModelPresets(store, combo, m);
    EXPECT_EQ(m.Record(), (presets::PresetValues{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    for (const char* name : {"Bad", "Missing"}) {
        if (combo.Find(name) < 0) combo.Add(name);
        combo.Select(combo.Find(name));
        EXPECT_FALSE(engine::LoadSelectedPresetIntoModel(store, combo, m));
        EXPECT_EQ(m.Record(), (presets::PresetValues{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << name;
    }
}

TEST_F(GraphicEqTest, NeutralSlidersAddOnlyTheOffset) {
    // x + 0.01 truncated: negative samples come out one step higher.
    const std::vector<int16_t> in = {0, 1, -1, 5, -5, 32767, -32768, 100, -100, 7};
    for (int channels : {1, 2}) {
        GraphicEqModel m;
        auto out = RunEq(m, channels, 44100, in);
        ASSERT_EQ(out.size(), in.size());
        for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(out[i], in[i] < 0 ? in[i] + 1 : in[i]) << i;
    }
}

TEST_F(GraphicEqTest, MatchesTheFormulasAcrossBlocksMonoAndStereo) {
    // Top and bottom weights, a moved gain, and more than two blocks so the
    // look-back crosses block edges.
    const Sliders sliders = {50, 0, 100, 30, 50, 0, 80, 100, 20, 0, 40};
    // 9000 samples make two full 4096-sample blocks and a third block of 808, so the two-frame
    // look-back crosses block edges twice.
    const auto in = test::Noise(9000, 11, 12000);
    for (int channels : {1, 2}) {
        GraphicEqModel m = ModelWith(sliders);
        auto out = RunEq(m, channels, 44100, in);
        EXPECT_EQ(out, Reference(in, channels, 44100, sliders)) << channels;
    }
}

TEST_F(GraphicEqTest, HighBandsDropOutAtLowRates) {
    const auto in = test::Noise(3000, 5, 8000);
    struct Case {
        uint32_t rate;
        int deadFrom;  // first band without effect
    } cases[] = {{22050, 9}, {11025, 8}, {8000, 8}, {35000, 10}};
    for (const auto& c : cases) {
        for (int band = c.deadFrom; band < 10; ++band) {
            Sliders s = kNeutral;
            // Slider 0 is the strongest boost, so any effect from a band would show; a dead band
            // must still match the neutral reference.
            s[static_cast<size_t>(band)] = 0;
            GraphicEqModel m = ModelWith(s);
            auto out = RunEq(m, 1, c.rate, in);
            EXPECT_EQ(out, Reference(in, 1, c.rate, kNeutral)) << c.rate << " band " << band;
        }
        // The highest band still active does act.
        Sliders s = kNeutral;
        s[static_cast<size_t>(c.deadFrom - 1)] = 0;
        GraphicEqModel m = ModelWith(s);
        auto out = RunEq(m, 1, c.rate, in);
        EXPECT_EQ(out, Reference(in, 1, c.rate, s));
        EXPECT_NE(out, Reference(in, 1, c.rate, kNeutral)) << c.rate;
    }
}

TEST_F(GraphicEqTest, BandGainAtItsCentreIsOnePlusWeight) {
    // A steady 1 kHz tone through band 6 alone: x3 at the top, x0.2 at the bottom.
    std::vector<int16_t> tone(44100);
    for (size_t n = 0; n < tone.size(); ++n)
        tone[n] = static_cast<int16_t>(std::lround(8000.0 * std::sin(2 * M_PI * 1000.0 * n / 44100)));
    for (auto [pos, gain] : {std::pair{0, 3.0}, std::pair{100, 0.2}}) {
        Sliders s = kNeutral;
        // Index 5 is the 1000 Hz band, which is the tone's frequency.
        s[5] = pos;
        GraphicEqModel m = ModelWith(s);
        auto out = RunEq(m, 1, 44100, tone);
        double peak = 0;
        // Only the second half is measured, after the filter has settled.
        for (size_t n = 22050; n < out.size(); ++n) peak = std::max(peak, std::abs(static_cast<double>(out[n])));
        // The expected peak is 1 + weight: 1 + 2 = 3 at position 0, and 1 - 0.8 = 0.2 at position
        // 100, each within 1%.
        EXPECT_NEAR(peak / 8000.0, gain, gain * 0.01) << pos;
    }
}

TEST_F(GraphicEqTest, BypassPassesTheInputAndLiveChangesWaitForTheNextBlock) {
    const Sliders moved = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const auto in = test::Noise(10000, 3, 3000);
    GraphicEqModel m = ModelWith(moved);
    // With bypass on, the stereo input passes unchanged even though every slider is at 0.
    EXPECT_EQ(RunEq(m, 2, 44100, in, true), in);

    // Block 1 (4096 samples) neutral, from block 2 on every slider at the top.
    GraphicEqModel live;
    // The change made at block 2 means the reference switches at sample 4096 of the interleaved
    // stream, which is frame 2048 in stereo. The reference keeps its filter history across the
    // switch.
    AtBlock(2, [&live, &moved] {
        for (int s = 0; s < 11; ++s) live.SetPosition(s, moved[static_cast<size_t>(s)]);
    });
    auto out = RunEq(live, 2, 44100, in);
    EXPECT_EQ(out, Reference(in, 2, 44100, kNeutral, false, 4096, &moved));
}

TEST_F(GraphicEqTest, ClippingLightsTheOverloadLightOnce) {
    const Sliders loud = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    GraphicEqModel m = ModelWith(loud);
    int lit = 0;
    m.Overload().SetOnLit([&lit] { ++lit; });
    // Every slider at 0 means a weight of 2 on every band and a gain of the square root of 10.
    // Noise reaching 30000 must therefore clip many times.
    auto out = RunEq(m, 1, 44100, test::Noise(9000, 9, 30000));
    EXPECT_TRUE(last_.clipped);
    // The callback fires once when the light comes on, not once per clipped sample.
    EXPECT_EQ(lit, 1);
    EXPECT_TRUE(m.Overload().Lit());
    m.Overload().TimerFired();
    EXPECT_FALSE(m.Overload().Lit());
    EXPECT_FALSE(effects::OverloadLight::Red());
}

TEST_F(GraphicEqTest, BatchRunsTheDialogsRunFromValuesPresetsAndDefault) {
    const auto in = test::Noise(6000, 21, 9000);
    const std::string src = dir_.File("batch_in.wav");
    test::WriteWave(src, 2, 44100, in);
    const std::string config = dir_.File("config");
    std::string out;

    // --values: the slider positions as a preset stores them.
    ASSERT_EQ(
        test::RunBatch("apply graphic-eq --values 0,100,20,50,50,50,50,50,50,50,50 '" + src + "' '" + dir_.File("v.wav") + "'", config, out), 0)
        << out;
    // The --values list is read in the order Reference takes: ten band positions, then the gain.
    const Sliders partial = {0, 100, 20, 50, 50, 50, 50, 50, 50, 50, 50};
    EXPECT_EQ(test::ParseWave(dir_.File("v.wav")).samples, Reference(in, 2, 44100, partial));

    // Neither: the opening values, or the stored "Default" when there is one.
    ASSERT_EQ(test::RunBatch("apply graphic-eq '" + src + "' '" + dir_.File("n.wav") + "'", config, out), 0) << out;
    // The config directory has no presets file yet, so the opening neutral values apply.
    EXPECT_EQ(test::ParseWave(dir_.File("n.wav")).samples, Reference(in, 2, 44100, kNeutral));
    const Sliders stored = {10, 20, 30, 40, 60, 70, 80, 90, 50, 0, 60};
    platform::IniFile ini(config + "/KorviPresets.INI");
    // Writing Default into the config's presets file changes what the same command does on its
    // next run.
    EXPECT_TRUE(ini.WriteString("EQSet", "Default", "10,20,30,40,60,70,80,90,50,0, 60"));
    ASSERT_EQ(test::RunBatch("apply graphic-eq '" + src + "' '" + dir_.File("d.wav") + "'", config, out), 0) << out;
    EXPECT_EQ(test::ParseWave(dir_.File("d.wav")).samples, Reference(in, 2, 44100, stored));

    // --preset from another presets file.
    const std::string other = dir_.File("other.INI");
    EXPECT_TRUE(platform::IniFile(other).WriteString("EQSet", "Warm", "0,0,50,50,50,50,50,100,100,100,50"));
    ASSERT_EQ(test::RunBatch("apply graphic-eq --preset Warm --presets-file '" + other + "' '" + src + "' '" +
                                 dir_.File("p.wav") + "'",
                             config, out),
              0)
        << out;
    const Sliders warm = {0, 0, 50, 50, 50, 50, 50, 100, 100, 100, 50};
    EXPECT_EQ(test::ParseWave(dir_.File("p.wav")).samples, Reference(in, 2, 44100, warm));
}

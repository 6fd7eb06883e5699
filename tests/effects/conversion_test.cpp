/*
 * Tests the channel conversion effect. The first test covers the model: the mapping between radio
 * buttons and conversion types, the gain limits, and which gain controls are shown. The kernel
 * tests compare each run with `Expected`, a frame-by-frame reference that uses the same gains in
 * tenths of a dB. `ConversionTest::Convert` passes the type as the channel mode and the left and
 * right gains as the first two run parameters. The batch test checks that a source with the wrong
 * channel count is refused, that the stored Default record is used when no values are given, and
 * that Bypass works.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/file_system.h"
#include "restoration/conversion.h"
#include "support/kernel_run.h"

using namespace korvi;
using restoration::ConversionModel;

namespace {

// Conversion to int truncates toward zero, so 1.5 becomes 1 and -1.5 becomes -1, before the result
// is held to the 16-bit range.
int16_t Out(double v) {
    const int t = static_cast<int>(v);  // toward zero
    return static_cast<int16_t>(t > 32767 ? 32767 : (t < -32768 ? -32768 : t));
}

// The conversion table, frame by frame.
std::vector<int16_t> Expected(int type, const std::vector<int16_t>& in, int leftTenths, int rightTenths, bool bypass) {
    // Tenths of a dB become a linear factor as 10^(tenths/200), which equals 10^(dB/20); for
    // example, -60 gives 10^-0.3, about 0.501.
    const double g1 = std::pow(10.0, leftTenths * 0.005);
    const double g2 = std::pow(10.0, rightTenths * 0.005);
    std::vector<int16_t> out;
    // Types 0 and 1 read mono input. Type 0 writes one sample per input sample; type 1 writes each
    // sample twice, once scaled by the left gain and once by the right, giving stereo.
    if (type == 0 || type == 1) {
        for (int16_t s : in) {
            const double x = s;
            out.push_back(Out(bypass ? x : g1 * x));
            if (type == 1) out.push_back(Out(bypass ? x : g2 * x));
        }
        return out;
    }
    // The stereo types read one interleaved L,R pair per step. The n + 1 bound means a lone
    // trailing sample is never read.
    for (size_t n = 0; n + 1 < in.size(); n += 2) {
        const double l = in[n], r = in[n + 1];
        // Type 2 sums, 3 scales both channels, 4 keeps left, 5 keeps right and 6 gives L-R, or L+R
        // under Bypass. Type 8 writes difference and sum, and type 9 swaps the channels. Under
        // Bypass, types 8 and 9 still scale, with the right gain on the left input and the left
        // gain on the right input.
        switch (type) {
        case 2: out.push_back(Out(bypass ? l + r : g1 * l + g2 * r)); break;
        case 3:
            out.push_back(Out(bypass ? l : g1 * l));
            out.push_back(Out(bypass ? r : g2 * r));
            break;
        case 4: out.push_back(Out(bypass ? l : g1 * l)); break;
        case 5: out.push_back(Out(bypass ? r : g2 * r)); break;
        case 6: out.push_back(Out(bypass ? l + r : g1 * l - g2 * r)); break;
        case 8:
            out.push_back(Out(bypass ? g2 * l : g1 * l - g2 * r));
            out.push_back(Out(bypass ? g1 * r : g1 * l + g2 * r));
            break;
        case 9:
            out.push_back(Out(bypass ? g2 * l : g2 * r));
            out.push_back(Out(bypass ? g1 * r : g1 * l));
            break;
        }
    }
    return out;
}

class ConversionTest : public test::KernelRunTest {
protected:
    // The six run parameters after the two gains stay zero; `channelMode` carries the conversion
    // type.
    std::vector<int16_t> Convert(int type, int channels, const std::vector<int16_t>& in, int left, int right,
                                 bool bypass = false) {
        test::KernelRun s;
        s.type = engine::kOpConvert;
        s.channels = channels;
        s.channelMode = type;
        s.params = {left, right, 0, 0, 0, 0, 0, 0};
        s.bypass = bypass;
        s.samples = in;
        return Run(s);
    }
};

}  // namespace

TEST(ConversionModel, RadioButtonsTypesAndGainRules) {
    // Radio index i selects `types[i]`, and `RadioForType` must invert this for every listed type.
    const int types[9] = {2, 4, 5, 6, 3, 9, 8, 0, 1};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(ConversionModel::TypeForRadio(i), types[i]);
        EXPECT_EQ(ConversionModel::RadioForType(types[i]), i);
    }
    // Values with no button, 7 among them, select radio 0.
    for (int stray : {7, 10, -1, 1000}) EXPECT_EQ(ConversionModel::RadioForType(stray), 0) << stray;

    ConversionModel m;
    // The opening record has zero gains and type 2 (Mono L+R) in its third slot.
    EXPECT_EQ(m.Record(), (presets::PresetValues{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(m.ChannelMode(1), 2);
    m.SelectRadio(0);  // Mono (L+R): both -6.0 dB
    EXPECT_EQ(m.RunParameters(), (engine::RunParams{-60, -60, 0, 0, 0, 0, 0, 0}));
    m.SetLeftGain(55);
    m.SelectRadio(1);  // Left only: gains reset, the right control hidden
    EXPECT_EQ(m.LeftGain(), 0);
    EXPECT_TRUE(m.LeftShown());
    EXPECT_FALSE(m.RightShown());
    m.SelectRadio(2);
    EXPECT_FALSE(m.LeftShown());
    EXPECT_TRUE(m.RightShown());

    // A loaded record selects its button, then its own gains win (limited to -96.0 .. +10.0 dB).
    m.ApplyRecord({-30, 500, 2, 0, 0, 0, 0, 0, 0, 0, 0}, 11);
    // A right gain of 500 tenths is held at the +10.0 dB limit, stored as 100.
    EXPECT_EQ(m.Record(), (presets::PresetValues{-30, 100, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(m.RightShown());
    m.ApplyRecord({-2000, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0}, 11);
    // -2000 is held at -960 (-96.0 dB). Type 7 has no button, so the record takes the type of
    // radio 0, which is 2.
    EXPECT_EQ(m.Record(), (presets::PresetValues{-960, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
    m.ApplyRecord({10, 20, 5, 0, 0, 0, 0, 0, 0, 0, 0}, 11);
    EXPECT_EQ(m.ChannelMode(2), 5);
    // Type 5 (right only) hides the left gain control.
    EXPECT_FALSE(m.LeftShown());
}

TEST_F(ConversionTest, EveryTypeWithAndWithoutBypass) {
    const auto mono = test::Noise(5000, 3, 30000);
    const auto stereo = test::Noise(10000, 4, 30000);
    const int left = -35, right = 47;  // -3.5 dB and +4.7 dB
    for (int type : {0, 1, 2, 3, 4, 5, 6, 8, 9}) {
        // Only types 0 and 1 take a mono source; every other type is fed stereo noise.
        const bool monoIn = type <= 1;
        const auto& in = monoIn ? mono : stereo;
        for (bool bypass : {false, true}) {
            auto out = Convert(type, monoIn ? 1 : 2, in, left, right, bypass);
            EXPECT_EQ(last_.result, 0);
            // The run reports the destination channel count that `engine::DestinationChannels`
            // gives for the type.
            EXPECT_EQ(last_.outChannels, engine::DestinationChannels(type)) << type;
            EXPECT_EQ(out, Expected(type, in, left, right, bypass)) << "type " << type << " bypass " << bypass;
        }
    }
}

TEST_F(ConversionTest, SumsDifferencesAndTruncation) {
    // Two full-scale in-phase channels at -6.0 dB each: 32844.8, limited to 32767.
    auto out = Convert(2, 2, {32767, 32767, 3, 3, -3, -3}, -60, -60);
    EXPECT_EQ(out, (std::vector<int16_t>{32767, 3, -3}));  // 3.0072 -> 3, -3.0072 -> -3
    // The clipped flag is set because the first sum had to be limited.
    EXPECT_TRUE(last_.clipped);
    // Left only at -6.0 dB: 3 x 0.501 = 1.5 -> 1 and -1.5 -> -1, toward zero.
    out = Convert(4, 2, {3, 0, -3, 0, 1, 0, -1, 0}, -60, 0);
    // 1 × 0.501 gives 0.501, which truncates to 0.
    EXPECT_EQ(out, (std::vector<int16_t>{1, -1, 0, 0}));
    EXPECT_FALSE(last_.clipped);
    // L-R of identical channels is silence; with Bypass it is L+R.
    const std::vector<int16_t> same = {100, 100, -2000, -2000, 7, 7};
    EXPECT_EQ(Convert(6, 2, same, 0, 0), (std::vector<int16_t>{0, 0, 0}));
    EXPECT_EQ(Convert(6, 2, same, 0, 0, true), (std::vector<int16_t>{200, -4000, 14}));
    // +10.0 dB on a loud file clips.
    Convert(3, 2, {20000, -20000}, 100, 100);
    EXPECT_TRUE(last_.clipped);
}

TEST_F(ConversionTest, GainChangesWaitForTheNextBlock) {
    const auto in = test::Noise(9000, 5, 9000);
    AtBlock(2, [] { engine::UpdateRunParameters({-120, 60, 0, 0, 0, 0, 0, 0}); });
    auto out = Convert(3, 2, in, 0, 0);
    auto before = Expected(3, in, 0, 0, false);
    auto after = Expected(3, in, -120, 60, false);
    ASSERT_EQ(out.size(), in.size());
    // The update made at block 2 applies from sample 4096 on, so only the first 4096 output
    // samples use the opening zero gains.
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], i < 4096 ? before[i] : after[i]) << i;
}

TEST_F(ConversionTest, BatchRefusesTheWrongChannelCountAndWritesNothing) {
    const std::string mono = dir_.File("mono.wav");
    const std::string stereo = dir_.File("stereo.wav");
    test::WriteWave(mono, 1, 22050, {1, 2, 3, 4});
    test::WriteWave(stereo, 2, 22050, {100, -50, 30, 40});
    const std::string config = dir_.File("config");
    std::string out;

    // The opening conversion is Mono (L+R): it needs a stereo source.
    EXPECT_NE(test::RunBatch("apply convert '" + mono + "' '" + dir_.File("a.wav") + "'", config, out), 0);
    EXPECT_NE(out.find("Korvi32: File is a mono file. Stereo input required for selected conversion"),
              std::string::npos)
        << out;
    // A refused run must not create the destination file.
    EXPECT_FALSE(platform::FileExists(dir_.File("a.wav")));

    // The third value is the type; type 0 is mono-to-mono, so the stereo source is refused.
    EXPECT_NE(test::RunBatch("apply convert --values 0,0,0 '" + stereo + "' '" + dir_.File("b.wav") + "'", config, out),
              0);
    EXPECT_NE(out.find("Korvi32: File is a stereo file. Mono input is required for selected conversion"),
              std::string::npos)
        << out;
    EXPECT_FALSE(platform::FileExists(dir_.File("b.wav")));

    // Mono to stereo with its gains; the type travels as the channel mode.
    ASSERT_EQ(test::RunBatch("apply convert --values -60,0,1 '" + mono + "' '" + dir_.File("c.wav") + "'", config, out),
              0)
        << out;
    auto c = test::ParseWave(dir_.File("c.wav"));
    EXPECT_EQ(c.channels, 2);
    // -60,0,1 means -6.0 dB on the left copy, 0 dB on the right, and type 1.
    EXPECT_EQ(c.samples, Expected(1, {1, 2, 3, 4}, -60, 0, false));

    // The stored "Default" (gains, type) when no values are given.
    EXPECT_TRUE(platform::IniFile(config + "/KorviPresets.INI")
                    .WriteString("FileConversionsSet", "Default", "-20,30,9,0,0,0,0,0,0,0, 0"));
    ASSERT_EQ(test::RunBatch("apply convert '" + stereo + "' '" + dir_.File("d.wav") + "'", config, out), 0) << out;
    EXPECT_EQ(test::ParseWave(dir_.File("d.wav")).samples, Expected(9, {100, -50, 30, 40}, -20, 30, false));
    ASSERT_EQ(test::RunBatch("apply convert --bypass '" + stereo + "' '" + dir_.File("e.wav") + "'", config, out), 0)
        << out;
    // With Bypass, type 9 keeps each channel in place but still applies the crossed gains.
    EXPECT_EQ(test::ParseWave(dir_.File("e.wav")).samples, Expected(9, {100, -50, 30, 40}, -20, 30, true));
}

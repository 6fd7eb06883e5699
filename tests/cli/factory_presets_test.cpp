// The presets that come with Korvi, each run through korvi-batch from the
// shipped file and measured: tone levels by a Goertzel sum over whole cycles,
// tails by RMS, expected figures from the filters' own definitions.
#include <gtest/gtest.h>

#include <cmath>

#include "support/test_support.h"

namespace korvi {
namespace {

constexpr double kPi = 3.14159265358979;
constexpr uint32_t kRate = 44100;

std::vector<int16_t> Tones(const std::vector<std::pair<double, double>>& tones, double seconds) {
    std::vector<int16_t> out(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < out.size(); ++i) {
        double v = 0;
        for (const auto& [f, a] : tones) v += a * std::sin(2 * kPi * f * static_cast<double>(i) / kRate);
        out[i] = static_cast<int16_t>(std::lround(v));
    }
    return out;
}

// Amplitude of the tone at f in one channel of x, over [from, from + 1 s):
// every test frequency makes whole cycles in a second, so others do not leak in.
double Amplitude(const std::vector<int16_t>& x, double f, int channels = 1, int channel = 0, double from = 1.0) {
    double re = 0, im = 0;
    const size_t start = static_cast<size_t>(from * kRate);
    for (size_t n = 0; n < kRate; ++n) {
        const double v = x[(start + n) * static_cast<size_t>(channels) + static_cast<size_t>(channel)];
        re += v * std::cos(2 * kPi * f * static_cast<double>(n) / kRate);
        im += v * std::sin(2 * kPi * f * static_cast<double>(n) / kRate);
    }
    return 2 * std::hypot(re, im) / kRate;
}

double Db(double ratio) { return 20 * std::log10(ratio); }

class FactoryPresets : public ::testing::Test {
protected:
    // Runs OPERATION with a preset of the shipped file over in (mono unless
    // told), returns the processed samples.
    std::vector<int16_t> Run(const std::string& operation, const std::string& preset, const std::vector<int16_t>& in,
                             int channels = 1) {
        test::WriteWave(dir_.File("in.wav"), channels, kRate, in);
        std::string out;
        const int rc = test::RunCommand("cd " + test::ShellQuote(dir_.Path()) +
                                            " && KORVI_CONFIG_DIR=. XDG_CACHE_HOME=. KORVI_FACTORY_PRESETS=" +
                                            test::ShellQuote(std::string(KORVI_SOURCE_DIR) + "/data/factory-presets.ini") +
                                            " " + test::BatchPath() + " -q apply " + operation + " --yes --preset " +
                                            test::ShellQuote(preset) + " in.wav out.wav 2>&1",
                                        &out);
        EXPECT_EQ(rc, 0) << out;
        return test::ParseWave(dir_.File("out.wav")).samples;
    }
    test::TempDir dir_;
};

TEST_F(FactoryPresets, HumTakesTheMainsAndItsOddHarmonicsDownAndLeavesOneKilohertz) {
    for (double f0 : {50.0, 60.0}) {
        const std::string name = f0 == 50 ? "Hum 50 Hz" : "Hum 60 Hz";
        SCOPED_TRACE(name);
        std::vector<std::pair<double, double>> tones;
        for (int h : {1, 3, 5, 7, 9}) tones.push_back({h * f0, 2500});
        tones.push_back({1000, 2500});
        const auto in = Tones(tones, 3);
        const auto out = Run("paragraphic-eq", name, in);
        ASSERT_EQ(out.size(), in.size());
        for (int h : {1, 3, 5, 7}) {
            const double drop = Db(Amplitude(out, h * f0) / Amplitude(in, h * f0));
            EXPECT_LE(drop, -30) << "harmonic " << h;
        }
        EXPECT_LE(Db(Amplitude(out, 9 * f0) / Amplitude(in, 9 * f0)), -15);
        EXPECT_NEAR(Db(Amplitude(out, 1000) / Amplitude(in, 1000)), 0, 0.5);
    }
}

// The harmonic reject filter cuts three FFT bins per harmonic: its presets take
// the fundamental down by their 40 dB and the harmonics less far.
TEST_F(FactoryPresets, HarmonicRejectHumTakesTheMainsDownAndLeavesOneKilohertz) {
    for (double f0 : {50.0, 60.0}) {
        const std::string name = f0 == 50 ? "Hum 50 Hz" : "Hum 60 Hz";
        SCOPED_TRACE(name);
        std::vector<std::pair<double, double>> tones;
        for (int h : {1, 3, 5, 7, 9}) tones.push_back({h * f0, 2500});
        tones.push_back({1000, 2500});
        const auto in = Tones(tones, 3);
        const auto out = Run("harmonic-reject", name, in);
        ASSERT_EQ(out.size(), in.size());
        EXPECT_LE(Db(Amplitude(out, f0) / Amplitude(in, f0)), -30);
        for (int h : {3, 5, 7, 9}) EXPECT_LE(Db(Amplitude(out, h * f0) / Amplitude(in, h * f0)), -5) << h;
        EXPECT_NEAR(Db(Amplitude(out, 1000) / Amplitude(in, 1000)), 0, 0.5);
    }
}

// Butterworth magnitudes of the analog prototypes: 1 / sqrt(1 + (f/fc)^(2n))
// for the low pass, (fc/f) for the high pass; the digital filters fall off at
// least as fast below half the sample rate.
double ButterworthDb(double ratio, int order) { return -10 * std::log10(1 + std::pow(ratio, 2 * order)); }

TEST_F(FactoryPresets, RumbleTapeHissAndShellacCutWhereTheirNamesSay) {
    struct Case {
        const char* operation;
        const char* preset;
        double corner;
        int order;
        double cutAt;  // a frequency in the stop band
        std::vector<double> kept;
    };
    const Case cases[] = {
        {"highpass", "Rumble", 30, 3, 10, {100, 1000}},
        {"lowpass", "Tape hiss", 8000, 2, 16000, {1000}},
        {"lowpass", "Shellac 78", 5000, 3, 10000, {1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        std::vector<std::pair<double, double>> tones{{c.cutAt, 4000}};
        for (double f : c.kept) tones.push_back({f, 4000});
        const auto in = Tones(tones, 4);
        const auto out = Run(c.operation, c.preset, in);
        ASSERT_EQ(out.size(), in.size());
        const double ratio = c.cutAt < c.corner ? c.corner / c.cutAt : c.cutAt / c.corner;
        EXPECT_LE(Db(Amplitude(out, c.cutAt, 1, 0, 2) / Amplitude(in, c.cutAt, 1, 0, 2)),
                  ButterworthDb(ratio, c.order) + 0.5);
        for (double f : c.kept) EXPECT_NEAR(Db(Amplitude(out, f, 1, 0, 2) / Amplitude(in, f, 1, 0, 2)), 0, 0.5) << f;
    }
}

TEST_F(FactoryPresets, GentleVocalLeavesQuietPassagesAndLowersLoudOnesByItsRatio) {
    const auto quiet = Tones({{1000, 32767 * std::pow(10.0, -30 / 20.0)}}, 3);
    EXPECT_NEAR(Db(Amplitude(Run("dynamics", "Gentle vocal", quiet), 1000) / Amplitude(quiet, 1000)), 0, 0.3);

    // Above the threshold T the excess of the envelope e over T is divided by
    // the ratio: gain (T + (e - T) / R) / e. A sine's envelope lies between its
    // mean absolute value and its peak.
    const double peak = 0.5, T = std::pow(10.0, -18 / 20.0), R = 2.5;
    auto gainDb = [&](double e) { return Db((T + (e - T) / R) / e); };
    const auto loud = Tones({{1000, 32767 * peak}}, 3);
    const double drop = Db(Amplitude(Run("dynamics", "Gentle vocal", loud), 1000) / Amplitude(loud, 1000));
    EXPECT_LE(drop, gainDb(peak * 2 / kPi) + 0.3);
    EXPECT_GE(drop, gainDb(peak) - 0.3);
}

TEST_F(FactoryPresets, SmallRoomHasAShortTail) {
    std::vector<int16_t> impulse(2 * kRate, 0);
    impulse[kRate / 10] = 20000;
    const auto out = Run("reverb", "Small room", impulse);
    ASSERT_EQ(out.size(), impulse.size());
    auto rmsDb = [&](double fromMs, double toMs) {
        double sum = 0;
        const size_t a = kRate / 10 + static_cast<size_t>(fromMs * kRate / 1000);
        const size_t b = kRate / 10 + static_cast<size_t>(toMs * kRate / 1000);
        for (size_t i = a; i < b; ++i) sum += double(out[i]) * out[i];
        return Db(std::max(1e-9, std::sqrt(sum / double(b - a))) / 20000);
    };
    const double early = rmsDb(10, 60);
    EXPECT_GT(early, -60);               // there is a room
    EXPECT_LT(rmsDb(150, 300), early - 30);  // and it is small
}

TEST_F(FactoryPresets, MonoRecordKeepsTheLevelAndCancelsWhatDiffersBetweenTheChannels) {
    auto stereo = [](bool opposite) {
        const auto tone = Tones({{1000, 8000}}, 3);
        std::vector<int16_t> s;
        for (int16_t v : tone) {
            s.push_back(v);
            s.push_back(static_cast<int16_t>(opposite ? -v : v));
        }
        return s;
    };
    const auto same = stereo(false);
    const auto out = Run("convert", "Mono record (L+R)", same, 2);
    ASSERT_EQ(out.size(), same.size() / 2);
    EXPECT_NEAR(Db(Amplitude(out, 1000) / Amplitude(same, 1000, 2, 0)), 0, 0.5);
    const auto opposite = stereo(true);
    EXPECT_LE(Db(Amplitude(Run("convert", "Mono record (L+R)", opposite, 2), 1000) / Amplitude(opposite, 1000, 2, 0)),
              -40);
}

// --set in the user's units means what it says: the graphic equalizer's band
// moved by a number of decibels changes a tone at its centre by that much
// (to the slider's step).
TEST_F(FactoryPresets, GraphicEqualizerBandsSetInDecibels) {
    const auto in = Tones({{1000, 6000}}, 3);
    test::WriteWave(dir_.File("in.wav"), 1, kRate, in);
    for (double db : {6.0, -6.0, 3.0}) {
        SCOPED_TRACE(db);
        std::string out;
        char set[64];
        std::snprintf(set, sizeof set, "1kHz=%+gdB", db);
        ASSERT_EQ(test::RunCommand("cd " + test::ShellQuote(dir_.Path()) + " && KORVI_CONFIG_DIR=. " +
                                       test::BatchPath() + " -q apply graphic-eq --yes --set " + set +
                                       " in.wav out.wav 2>&1",
                                   &out),
                  0)
            << out;
        const auto processed = test::ParseWave(dir_.File("out.wav")).samples;
        EXPECT_NEAR(Db(Amplitude(processed, 1000) / Amplitude(in, 1000)), db, 0.25);
    }
}

}  // namespace
}  // namespace korvi

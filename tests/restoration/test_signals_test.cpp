/*
 * Tests the test-signal generator. Generate writes settings to a temporary wave file through
 * GenerateTestSignal with a seed, requires no prompter message and a mono 44100 Hz 16-bit header,
 * and returns the samples. The tests compare sine, square, sweep and noise output with formulas or
 * statistics. They also check the range rules reported by Invalid, the messages shown when the
 * file cannot be created or written, and the batch make-waves command line.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>

#include "platform/prompter.h"
#include "restoration/test_signals.h"
#include "support/test_support.h"

using namespace korvi;
using restoration::MakeWavesSettings;

namespace {

// The expected sine uses this rounded 2π and must equal the output sample for sample.
const double kTwoPi = 6.2831853071796;

std::vector<int16_t> Generate(const MakeWavesSettings& s, unsigned seed = 1) {
    test::TempDir dir;
    platform::ScriptedPrompter prompter;
    EXPECT_TRUE(restoration::GenerateTestSignal(s, dir.File("w.wav"), prompter, seed));
    EXPECT_TRUE(prompter.Messages().empty());
    test::ParsedWave w = test::ParseWave(dir.File("w.wav"));
    EXPECT_TRUE(w.ok);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.rate, 44100u);
    // 88200 bytes per second is 44100 · 2 and the block align is 2, one 16-bit channel.
    EXPECT_EQ(w.avgBytes, 88200u);
    EXPECT_EQ(w.blockAlign, 2);
    return w.samples;
}

// Sign changes within the last `window` samples.
int CrossingsAtEnd(const std::vector<int16_t>& s, size_t window) {
    int count = 0;
    // The window must be smaller than the sample count, since the first compared value is s[i -
    // 1]. Over d seconds a tone of f Hz gives about 2 · f · d sign changes.
    for (size_t i = s.size() - window; i < s.size(); ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++count;
    return count;
}

}  // namespace

TEST(TestSignals, DefaultSineMatchesFormula) {
    MakeWavesSettings s;
    auto w = Generate(s);
    // The default is 5 s of a 1000 Hz sine at -10 dB: 5 · 44100 = 220500 samples, amplitude
    // 10^-0.5 · 32767 = 10361.
    ASSERT_EQ(w.size(), 220500u);
    const int amp = static_cast<int>(std::pow(10.0, -0.5) * 32767);
    ASSERT_EQ(amp, 10361);
    for (size_t n = 0; n < w.size(); ++n)
        ASSERT_EQ(w[n], static_cast<int>(std::sin(kTwoPi * n * 1000.0 / 44100) * amp)) << n;
    // No whole sample lands on the crest and values are truncated.
    EXPECT_EQ(*std::max_element(w.begin(), w.end()), 10360);
}

TEST(TestSignals, LengthAndAmplitudeLimits) {
    struct Case {
        double length, db;
        size_t samples;
        int peak;
    };
    const Case cases[] = {
        {0.00001, -10, 1, 0},        // 0.441 samples round up to one (sin 0 = 0)
        {0.01, 0, 441, 32767},       // 0 dB is full scale
        {0.01, -97, 441, 0},         // below -96 dB the amplitude truncates to 0: silence
        {1.0 / 44100 * 3, -20, 3, 0},
    };
    // The square is ±amplitude, so every sample's magnitude must equal the expected amplitude
    // exactly.
    for (const auto& c : cases) {
        MakeWavesSettings s;
        s.length = c.length;
        s.amplitudeDb = c.db;
        s.shape = restoration::kSquare;  // the square shows the amplitude itself
        auto w = Generate(s);
        EXPECT_EQ(w.size(), c.samples) << c.length;
        // The amplitude is 10^(dB/20) · 32767, truncated. 0 dB gives 32767, and -97 dB gives 0.46,
        // which truncates to 0.
        const int expectedAmp = static_cast<int>(std::pow(10.0, c.db * 0.05) * 32767);
        for (int16_t v : w) ASSERT_EQ(std::abs(static_cast<int>(v)), expectedAmp) << c.db;
    }
    EXPECT_EQ(restoration::TestSignalAmplitude(0), 32767);
    EXPECT_EQ(restoration::TestSignalAmplitude(-97), 0);
}

TEST(TestSignals, SweepEndFrequencies) {
    MakeWavesSettings s;
    s.frequency = 100;
    s.length = 2;
    s.sweep = 1;
    s.stopFrequency = 10000;
    s.amplitudeDb = -6;
    const size_t window = 441;  // the last 10 ms
    auto sine = Generate(s);
    // 2 s at 44100 Hz is 88200 samples.
    ASSERT_EQ(sine.size(), 88200u);
    // Instantaneous frequency 100 + 9900 n / 88200: the window's mean is 9975.25 Hz.
    EXPECT_NEAR(CrossingsAtEnd(sine, window), 2 * 9975.25 * 0.01, 2.0);

    s.shape = restoration::kSquare;
    auto square = Generate(s);
    // The square's frequency runs at half the slope and ends near 5050 Hz.
    EXPECT_NEAR(CrossingsAtEnd(square, window), 2 * (100 + 4950 * (1 - 0.5 * 441 / 88200.0)) * 0.01, 2.0);

    // Square sample for sample, from the phase-counter description.
    const int amp = static_cast<int>(std::pow(10.0, -6 * 0.05) * 32767);
    // k = 9900 / 176400 ≈ 0.0561 Hz per sample, so the square's frequency ends at 100 + k · 88200
    // = 5050 Hz.
    const double k = (10000.0 - 100.0) / (2 * 44100 * 2.0);
    double p = 0, sign = 1;
    // p counts elapsed seconds. Whenever it passes half the current period 1 / (2f), the sign
    // flips and the half period is taken off, so the remainder carries into the next half cycle.
    for (size_t n = 0; n < square.size(); ++n) {
        p += 1 / 44100.0;
        const double h = 1 / (2 * (100 + k * static_cast<double>(n)));
        if (p > h) {
            p -= h;
            sign = -sign;
        }
        ASSERT_EQ(square[n], static_cast<int>(sign * amp)) << n;
    }
}

TEST(TestSignals, NoiseIsZeroMeanAndStaysInsideSixteenBits) {
    MakeWavesSettings s;
    s.shape = restoration::kNoise;
    s.amplitudeDb = 0;
    s.length = 1;
    auto w = Generate(s, 42);
    ASSERT_EQ(w.size(), 44100u);
    double sum = 0;
    int lo = 0, hi = 0;
    for (int16_t v : w) {
        sum += v;
        lo = std::min<int>(lo, v);
        hi = std::max<int>(hi, v);
    }
    // Uniform over -A..A: mean within a few standard errors of 0, both halves reached.
    EXPECT_LT(std::fabs(sum / w.size()), 3 * 32767 / std::sqrt(3.0 * w.size()));
    EXPECT_LT(lo, -30000);
    EXPECT_GT(hi, 30000);
    // The same seed reproduces the noise exactly and another seed changes it.
    EXPECT_EQ(Generate(s, 42), w);
    EXPECT_NE(Generate(s, 43), w);
}

TEST(TestSignals, DialogRangeValidation) {
    struct Case {
        void (*change)(MakeWavesSettings&);
        const char* invalid;  // nullptr: accepted
    };
    const Case cases[] = {
        {[](MakeWavesSettings&) {}, nullptr},
        {[](MakeWavesSettings& s) { s.frequency = 22100; }, nullptr},
        {[](MakeWavesSettings& s) { s.frequency = 22101; }, "Frequency (1-22000)"},
        {[](MakeWavesSettings& s) { s.frequency = 0.5; }, "Frequency (1-22000)"},
        {[](MakeWavesSettings& s) { s.length = 0.000009; }, "Length "},
        {[](MakeWavesSettings& s) { s.length = 601; }, "Length "},
        {[](MakeWavesSettings& s) { s.amplitudeDb = 0.5; }, "Amplitude (0 to -96)"},
        {[](MakeWavesSettings& s) { s.amplitudeDb = -97; }, nullptr},
        {[](MakeWavesSettings& s) { s.stopFrequency = 30000; }, nullptr},  // not used without the sweep
        {[](MakeWavesSettings& s) { s.sweep = 1, s.stopFrequency = 22001; }, "Stop Frequency (1-22000)"},
    };
    for (const auto& c : cases) {
        MakeWavesSettings s;
        c.change(s);
        // Invalid returns the label of the offending field, or nothing when the settings are
        // accepted. Note 22100 Hz and -97 dB pass although the labels name 22000 and -96, and the
        // stop frequency is checked only when sweep is set.
        auto bad = s.Invalid();
        if (c.invalid)
            EXPECT_EQ(bad.value_or(""), c.invalid);
        else
            EXPECT_FALSE(bad) << *bad;
    }
}

TEST(TestSignals, FailuresAreReported) {
    test::TempDir dir;
    platform::ScriptedPrompter prompter;
    MakeWavesSettings s;
    EXPECT_FALSE(restoration::GenerateTestSignal(s, dir.File("missing/dir/w.wav"), prompter));
    ASSERT_EQ(prompter.Messages().size(), 1u);
    // A missing directory means the file cannot be created, and one message is shown.
    EXPECT_EQ(prompter.Messages()[0].text, "Cannot create the wave file");
    EXPECT_EQ(prompter.Messages()[0].caption, "Record");

    // A file size limit makes a write fail part way: the message is shown and
    // the file left behind is still a valid wave file.
    prompter.Clear();
    // The default 5 s signal needs 441000 data bytes, so a 100000-byte limit stops it part way.
    // Exceeding the limit raises SIGXFSZ, which would end the process unless ignored; ignored, the
    // write fails instead.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old;
    lim.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    const bool ok = restoration::GenerateTestSignal(s, dir.File("big.wav"), prompter);
    // The limit and handler are restored before any assertion, so a failing check cannot leave
    // them set for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    ASSERT_EQ(prompter.Messages().size(), 1u);
    EXPECT_EQ(prompter.Messages()[0].text, "Error writing to the wave file");
    auto w = test::ParseWave(dir.File("big.wav"));
    ASSERT_TRUE(w.ok);
    EXPECT_LE(w.fileSize, 100000u);
    // The header's data size agrees with the samples actually present.
    EXPECT_EQ(w.dataSize, w.samples.size() * 2);
}

TEST(TestSignals, BatchMakeWaves) {
    test::TempDir dir;
    test::BatchSetting setting;
    setting.configDir = dir.Path();
    setting.discardStderr = true;
    // The config directory is the temporary one. The default command must reproduce the default
    // sine: 220500 samples peaking at 10360.
    ASSERT_EQ(test::RunBatch("make-waves " + dir.File("d.wav"), setting), 0);
    auto w = test::ParseWave(dir.File("d.wav"));
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.samples.size(), 220500u);
    EXPECT_EQ(*std::max_element(w.samples.begin(), w.samples.end()), 10360);

    ASSERT_EQ(
        test::RunBatch("make-waves --freq 100 --length 2 --amp -6 --shape square --sweep 10000 " + dir.File("s.wav"),
                       setting),
        0);
    w = test::ParseWave(dir.File("s.wav"));
    ASSERT_EQ(w.samples.size(), 88200u);
    // The amplitude is 10^-0.3 · 32767 = 16422.4, truncated to 16422.
    EXPECT_EQ(std::abs(static_cast<int>(w.samples[0])), 16422);  // -6 dB

    // An amplitude above 0 dB and an unknown shape both end the command with a non-zero status.
    EXPECT_NE(test::RunBatch("make-waves --amp 3 " + dir.File("x.wav"), setting), 0);
    EXPECT_NE(test::RunBatch("make-waves --shape triangle " + dir.File("x.wav"), setting), 0);
}

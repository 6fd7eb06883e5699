/*
 * Tests the spectrum analyser by opening it through Opened, feeding it captures of kCaptureValues
 * 16-bit values and reading back its plotted points, channel peaks, axes and average counter. The
 * first test rebuilds one analysis step by hand: it applies a Blackman-Harris window, runs a
 * direct DFT, lays the result out half-complex and converts it to dB, then compares each point.
 * Other tests check silence, axis ranges and band counts, when averaging restarts and how a
 * capture fills. The last test round-trips the settings through an ini file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "platform/prompter.h"
#include "platform/settings.h"
#include "restoration/spectrum.h"
#include "support/test_support.h"

using namespace korvi;
using restoration::SpectrumAnalyzer;

namespace {

// SetSource comes before Open and the band index after it. EXPECT rather than ASSERT is used
// because a helper that returns a value cannot use ASSERT.
SpectrumAnalyzer Opened(uint32_t rate, bool stereo, int index) {
    SpectrumAnalyzer a;
    platform::ScriptedPrompter prompter;
    a.SetSource(rate, stereo);
    EXPECT_TRUE(a.Open(prompter));
    EXPECT_TRUE(a.SetBandIndex(index));
    return a;
}

// This is the four-term window weight for sample i of n. x runs from 0 to 2π, so both end samples
// get 0.35875 - 0.48829 + 0.14128 - 0.01168 = 0.00006.
double BlackmanHarris(int i, int n) {
    const double x = 2 * M_PI * i / (n - 1);
    return 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
}

// The plotted levels from a direct DFT of the windowed frame: point i takes
// elements i and i + 1 of the half-complex frame, element n being 0.
std::vector<double> ReferenceLevels(const std::vector<double>& frame) {
    const int n = static_cast<int>(frame.size());
    // The vector has n + 1 entries, so point n - 1 reads the zero at index n. For n = 4 the layout
    // is hc[0] = DC, hc[1], hc[2] = the real and imaginary parts of bin 1, hc[3] = the Nyquist bin
    // and hc[4] = 0.
    std::vector<double> hc(static_cast<size_t>(n) + 1, 0.0);
    for (int k = 0; k <= n / 2; ++k) {
        std::complex<double> X = 0;
        for (int j = 0; j < n; ++j) X += frame[static_cast<size_t>(j)] * std::polar(1.0, -2 * M_PI * j * k / n);
        if (k == 0) hc[0] = X.real();
        else if (2 * k == n) hc[static_cast<size_t>(n - 1)] = X.real();
        else hc[static_cast<size_t>(2 * k - 1)] = X.real(), hc[static_cast<size_t>(2 * k)] = X.imag();
    }
    std::vector<double> levels;
    // Magnitudes are divided by 32767 · n · 0.25, so n = 256 gives d = 1 / (32767 · 64). The added
    // 1e-6 floors every level at 20 · log10(1e-6) = -120 dB.
    const double d = 1.0 / (32767.0 * n * 0.25);
    for (int i = 0; i < n; ++i)
        levels.push_back(20 * std::log10(d * std::hypot(hc[static_cast<size_t>(i)], hc[static_cast<size_t>(i + 1)]) +
                                         1e-6));
    return levels;
}

}  // namespace

TEST(Spectrum, AnalysisStepMatchesDirectTransform) {
    for (bool stereo : {false, true}) {
        auto a = Opened(22050, stereo, 2);  // 256 bands
        const int n = a.Bands();
        ASSERT_EQ(n, 256);
        auto noise = test::Noise(SpectrumAnalyzer::kCaptureValues, 3, 20000);
        for (size_t i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<int16_t>(noise[i] / 2 + 12000 * std::sin(2 * M_PI * 1000 * (i / (stereo ? 2 : 1)) / 22050.0));
        a.Feed(noise.data(), noise.size());

        std::vector<double> frame;
        int peakL = 0, peakR = 0;
        // Only the first n frames of the capture enter the expected frame and peaks. Stereo frames
        // are analysed as the mean of left and right, while the peaks are kept per channel.
        for (int i = 0; i < n; ++i) {
            if (stereo) {
                const int l = noise[static_cast<size_t>(2 * i)], r = noise[static_cast<size_t>(2 * i + 1)];
                frame.push_back(BlackmanHarris(i, n) * (l + r) * 0.5);
                peakL = std::max(peakL, std::abs(l));
                peakR = std::max(peakR, std::abs(r));
            } else {
                frame.push_back(BlackmanHarris(i, n) * noise[static_cast<size_t>(i)]);
                peakL = peakR = std::max(peakL, std::abs(static_cast<int>(noise[static_cast<size_t>(i)])));
            }
        }
        const auto levels = ReferenceLevels(frame);
        for (int i = 0; i < n; ++i) {
            ASSERT_NEAR(a.Points()[static_cast<size_t>(i)].level, levels[static_cast<size_t>(i)], 1e-7) << i;
            // Point i sits at i · rate / (2n), so 256 bands at 22050 Hz are 43.07 Hz apart.
            ASSERT_DOUBLE_EQ(a.Points()[static_cast<size_t>(i)].frequency, i * 22050.0 / (2 * n));
        }
        EXPECT_EQ(a.PeakLeft(), peakL);
        EXPECT_EQ(a.PeakRight(), peakR);
        if (!stereo) {
            EXPECT_EQ(a.PeakLeft(), a.PeakRight());
        }
    }
}

TEST(Spectrum, SilenceAxesAndBandSetup) {
    auto a = Opened(44100, false, 4);
    // Index 4 gives 1024 bands, so point 1 is at 44100 / 2048 = 21.53 Hz. Point 0 lies at 0 Hz,
    // below the axis, and is clamped to 10 Hz.
    ASSERT_EQ(a.Bands(), 1024);
    EXPECT_NEAR(a.Points()[1].frequency, 21.53, 0.005);
    EXPECT_EQ(a.Points()[5].level, -96.0);  // before the first capture
    EXPECT_EQ(a.FrequencyAxis().min, 10.0);
    EXPECT_EQ(a.FrequencyAxis().max, 22050.0);
    EXPECT_EQ(a.Clamped(a.Points()[0]).frequency, 10.0);

    std::vector<int16_t> silence(SpectrumAnalyzer::kCaptureValues, 0);
    a.Feed(silence.data(), silence.size());
    // Silence gives -120 dB everywhere, which is the 1e-6 floor.
    for (const auto& p : a.Points()) ASSERT_NEAR(p.level, -120.0, 1e-9);
    // Below every axis range: drawn on the bottom edge.
    for (auto [range, offset, lo, hi] : {std::tuple{0, 0, -100.0, 0.0}, std::tuple{1, 0, -40.0, 0.0},
                                         std::tuple{2, 0, -20.0, 0.0}, std::tuple{0, -40, -140.0, -40.0},
                                         std::tuple{2, 40, 20.0, 40.0}}) {
        // Range 0, 1 and 2 span 100, 40 and 20 dB, and the offset moves the top. With offset -40,
        // range 0 runs from -140 to -40, so -120 lies inside it and stays as it is.
        a.SetLevelAxis(range, offset);
        EXPECT_EQ(a.LevelAxis().min, lo);
        EXPECT_EQ(a.LevelAxis().max, hi);
        EXPECT_EQ(a.Clamped(a.Points()[3]).level, std::max(lo, -120.0));
    }
    // Logarithmic frequency axis from 10 Hz to half the rate.
    EXPECT_DOUBLE_EQ(a.FrequencyToX(10, 5, 600), 5);
    EXPECT_DOUBLE_EQ(a.FrequencyToX(22050, 5, 600), 605);
    // The axis is logarithmic, so the geometric mean of 10 and 22050 Hz lands halfway along the
    // 600-pixel width.
    EXPECT_NEAR(a.FrequencyToX(std::sqrt(10 * 22050.0), 5, 600), 305, 1e-9);
    EXPECT_EQ(SpectrumAnalyzer::MeterFill(200, 32767), 200);
    // The fill is 200 · 16383 / 32767 = 99.997, truncated to 99.
    EXPECT_EQ(SpectrumAnalyzer::MeterFill(200, 16383), 99);

    // Index 8 is refused and the band count stays unchanged. Valid indexes give 64 · 2^index
    // bands, from 64 up to 8192 at index 7.
    EXPECT_FALSE(a.SetBandIndex(8));
    EXPECT_EQ(a.Bands(), 1024);
    EXPECT_TRUE(a.SetBandIndex(0));
    EXPECT_EQ(a.Bands(), 64);
    EXPECT_TRUE(a.SetBandIndex(7));  // 8192: buffers hold the largest transform
    a.Feed(silence.data(), silence.size());
    EXPECT_NEAR(a.Points().back().level, -120.0, 1e-9);
}

TEST(Spectrum, AveragingRunsFromTheLastRestart) {
    auto a = Opened(44100, false, 1);
    a.SetAveraging(true);
    auto loud = test::Noise(SpectrumAnalyzer::kCaptureValues, 8, 30000);
    std::vector<int16_t> silence(SpectrumAnalyzer::kCaptureValues, 0);
    a.Feed(loud.data(), loud.size());
    const auto once = a.Points();
    // The counter starts at 1 and each analysed capture adds one.
    EXPECT_EQ(a.AverageCount(), 2);
    a.Feed(silence.data(), silence.size());
    EXPECT_EQ(a.AverageCount(), 3);
    // (loud + silent) / 2 in linear terms, each term carrying its 1e-6.
    for (size_t i = 0; i < once.size(); ++i)
        ASSERT_NEAR(a.Points()[i].level, 20 * std::log10((std::pow(10, once[i].level / 20) + 1e-6) / 2), 1e-9);
    // Both check boxes restart the average.
    a.SetEnabled(true);
    EXPECT_EQ(a.AverageCount(), 1);
    a.Feed(loud.data(), loud.size());
    for (size_t i = 0; i < once.size(); ++i) ASSERT_NEAR(a.Points()[i].level, once[i].level, 1e-12);
    a.SetAveraging(true);
    EXPECT_EQ(a.AverageCount(), 1);

    // Disabled: captures are not analysed.
    a.SetEnabled(false);
    a.Feed(silence.data(), silence.size());
    EXPECT_EQ(a.AverageCount(), 1);
    EXPECT_NEAR(a.Points()[3].level, once[3].level, 1e-12);
}

TEST(Spectrum, CaptureFillsBeforeEachAnalysis) {
    auto a = Opened(44100, false, 0);
    a.SetAveraging(true);
    std::vector<int16_t> chunk(4096, 1000);
    for (int i = 0; i < 3; ++i) a.Feed(chunk.data(), chunk.size());
    // Index 0 still needs a whole capture of kCaptureValues values.
    EXPECT_EQ(a.AverageCount(), 1);  // 12288 of 16384 captured
    a.RestartCapture();              // playback restarted: the capture starts over
    for (int i = 0; i < 3; ++i) a.Feed(chunk.data(), chunk.size());
    EXPECT_EQ(a.AverageCount(), 1);
    a.Feed(chunk.data(), chunk.size());
    EXPECT_EQ(a.AverageCount(), 2);
    std::vector<int16_t> big(3 * SpectrumAnalyzer::kCaptureValues + 5, 7);
    // 3 · 16384 + 5 values complete three more captures and raise the counter from 2 to 5. The
    // five left over only start the next capture.
    a.Feed(big.data(), big.size());
    EXPECT_EQ(a.AverageCount(), 5);
}

TEST(Spectrum, Settings) {
    test::TempDir dir;
    platform::IniFile ini(dir.File("k.ini"));
    restoration::SpectrumSettings s;
    s.Load(ini);
    EXPECT_EQ(s.enabled, 1);
    EXPECT_EQ(s.range, 0);
    EXPECT_EQ(s.numBands, 4);
    // Stored values 9 and 8 fall back to the default 4, while 7 and 0 are kept, the same band
    // indexes SetBandIndex accepts.
    for (auto [stored, loaded] : {std::pair{9, 4}, std::pair{8, 4}, std::pair{7, 7}, std::pair{0, 0}}) {
        EXPECT_TRUE(ini.WriteInt("Spectrum", "NumBands", stored));
        s.Load(ini);
        EXPECT_EQ(s.numBands, loaded) << stored;
    }
    s.enabled = 0;
    s.range = 2;
    s.numBands = 6;
    s.Save(ini);
    restoration::SpectrumSettings t;
    t.Load(ini);
    EXPECT_EQ(t.enabled, 0);
    EXPECT_EQ(t.range, 2);
    EXPECT_EQ(t.numBands, 6);
}

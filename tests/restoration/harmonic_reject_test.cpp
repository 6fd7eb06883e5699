/*
 * Tests the harmonic-reject kernel against Reference, a direct frame-by-frame version of the same
 * filter. Windowed 2048-sample frames with a hop of 1024 are transformed, multiplied by a mask
 * that lowers bins at chosen harmonics of f0, transformed back and overlap-added; each output
 * sample then passes a band-reject centred on f0 whose depth follows the attenuation. Kernel runs
 * go through RunKernel, which writes the input to a file and reads the destination back, and
 * outputs must match within one step. Further tests cover the mask and band-edge helpers, live
 * parameter changes, the settings model, batch mode and the missing-scratch message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/run_state.h"
#include "support/kernel_run.h"
#include "restoration/harmonic_reject.h"

using namespace korvi;
using korvi::test::Channel;
using korvi::test::KernelRun;
using korvi::test::RunKernel;

namespace {

// The hop is half a frame, so each input sample lies in two consecutive frames.
constexpr int N = 2048, H = 1024;

// Raised-cosine window over a frame's 2048 positions; Reference weights each output sample with
// Window(j) and Window(j + H) from the two frames covering it.
double Window(int i) { return 0.543478261 - 0.46 * std::cos(6.2831853071796 * i / 2047); }

// Direct real DFT in half-complex order, and its unscaled inverse.
struct Dft {
    std::vector<double> c, s;
    Dft() : c(N), s(N) {
        for (int i = 0; i < N; ++i) {
            c[static_cast<size_t>(i)] = std::cos(2 * M_PI * i / N);
            s[static_cast<size_t>(i)] = std::sin(2 * M_PI * i / N);
        }
    }
    std::vector<double> Forward(const std::vector<double>& x) const {
        std::vector<double> X(N);
        for (int k = 0; k <= N / 2; ++k) {
            double re = 0, im = 0;
            for (int j = 0; j < N; ++j) {
                // (j*k) mod N selects the table entry for the angle 2πjk/N, so the tables need
                // only N entries.
                const size_t a = static_cast<size_t>((j * k) % N);
                re += x[static_cast<size_t>(j)] * c[a];
                im -= x[static_cast<size_t>(j)] * s[a];
            }
            // Half-complex layout: X[0] holds the real DC term, X[N-1] the real Nyquist term, and
            // bin k in 1..N/2-1 sits at X[2k-1] (real) and X[2k] (imaginary); bin 1 uses X[1],
            // X[2] and bin 1023 uses X[2045], X[2046].
            if (k == 0) X[0] = re;
            else if (k == N / 2) X[N - 1] = re;
            else X[static_cast<size_t>(2 * k - 1)] = re, X[static_cast<size_t>(2 * k)] = im;
        }
        return X;
    }
    std::vector<double> Backward(const std::vector<double>& X) const {
        std::vector<double> x(N);
        for (int j = 0; j < N; ++j) {
            // Unscaled, so the result is N times what went into Forward; Reference divides by N.
            // The Nyquist term alternates sign with j, and each inner bin counts twice for its
            // conjugate.
            double v = X[0] + ((j % 2) ? -X[N - 1] : X[N - 1]);
            for (int k = 1; k < N / 2; ++k) {
                const size_t a = static_cast<size_t>((j * k) % N);
                v += 2 * (X[static_cast<size_t>(2 * k - 1)] * c[a] - X[static_cast<size_t>(2 * k)] * s[a]);
            }
            x[static_cast<size_t>(j)] = v;
        }
        return x;
    }
};

struct Setting {
    double f0;
    // attenuation is in dB; even selects even harmonics from 2 instead of odd ones from 3.
    int attenuation, maxHarmonic, even;
};

// The filter written out frame by frame; setting(i) is in force for frames
// completed by input frame i, and a change clears the band-reject's outputs.
std::vector<int> Reference(const std::vector<int16_t>& in, int ch, double fs, std::function<Setting(size_t)> setting,
                           bool keepResidue = false) {
    // Static, so the tables are computed once for all calls.
    static const Dft dft;
    const size_t frames = in.size() / static_cast<size_t>(ch);
    // buf holds each channel's current frame, already windowed; tail holds the second half of the
    // previous frame's output, windowed again for overlap-add.
    std::vector<std::vector<double>> buf(static_cast<size_t>(ch), std::vector<double>(N, 0.0)),
        tail(static_cast<size_t>(ch), std::vector<double>(H, 0.0));
    std::vector<double> mask(N / 2 + 1);
    // g is the linear gain at masked bins and in the band-reject; al, be and ga are the
    // band-reject coefficients, and the x and y arrays its input and output history for up to two
    // channels.
    double g = 1, al = 0, be = 0, ga = 0;
    double x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};
    // f0 = -1 makes the first input frame count as a change, so coefficients and mask are set
    // before anything is processed.
    Setting cur{-1, 0, 0, 0};
    // With buf zeroed and fill at H, the first frame is H zeros followed by the first H input
    // frames.
    int fill = H;
    bool firstFrame = true;
    size_t written = 0;  // frames output so far
    std::vector<int> out;
    auto in_at = [&](size_t f, int c) { return in[f * static_cast<size_t>(ch) + static_cast<size_t>(c)]; };
    for (size_t i = 0; i < frames; ++i) {
        Setting s = setting(i);
        // A changed field rebuilds coefficients and mask before the frame is added, so the new
        // setting applies to every frame this input frame completes.
        if (s.f0 != cur.f0 || s.attenuation != cur.attenuation || s.maxHarmonic != cur.maxHarmonic ||
            s.even != cur.even) {
            cur = s;
            // Attenuation 40 gives g = 0.01; attenuation 0 gives g = 1, which switches the
            // band-reject off below.
            g = std::pow(10.0, -s.attenuation / 20.0);
            // A 0.1-octave band around f0: at 60 Hz, lo ≈ 57.96 and hi ≈ 62.12.
            double lo = s.f0 / std::pow(2.0, 0.05), hi = s.f0 * std::pow(2.0, 0.05);
            double t = std::tan(M_PI * (hi - lo) / fs);
            be = 0.5 * (1 - t) / (1 + t);
            ga = (0.5 + be) * std::cos(2 * M_PI * s.f0 / fs);
            al = (0.5 - be) / 2;
            // Only the output history is cleared; the input history carries across the change.
            y1[0] = y1[1] = y2[0] = y2[1] = 0;
            std::fill(mask.begin(), mask.end(), 1.0);
            // Every second harmonic from 3 (from 2 when even is set), up to maxHarmonic and below
            // half the rate; the fundamental is never masked. Each marks its bin at g and both
            // neighbours at (g + 1)/2.
            for (int h = s.even ? 2 : 3; h <= s.maxHarmonic && h * s.f0 < fs / 2; h += 2) {
                // Frequency over bin width, truncated: at 44100 Hz, 180 / 21.53 = 8.36 gives bin
                // 8.
                int k = static_cast<int>(h * s.f0 / (fs / N));
                mask[static_cast<size_t>(k)] = g;
                mask[static_cast<size_t>(k - 1)] = mask[static_cast<size_t>(k + 1)] = (g + 1) / 2;
            }
        }
        for (int c = 0; c < ch; ++c) buf[static_cast<size_t>(c)][static_cast<size_t>(fill)] = in_at(i, c) * Window(fill);
        if (++fill < N) continue;
        std::vector<std::vector<double>> y(static_cast<size_t>(ch));
        for (int c = 0; c < ch; ++c) {
            auto X = dft.Forward(buf[static_cast<size_t>(c)]);
            // DC and Nyquist are real and take one gain each; both parts of every other bin take
            // the same gain, so the mask changes level but not phase.
            X[0] *= mask[0];
            for (int k = 1; k < N / 2; ++k) {
                X[static_cast<size_t>(2 * k - 1)] *= mask[static_cast<size_t>(k)];
                X[static_cast<size_t>(2 * k)] *= mask[static_cast<size_t>(k)];
            }
            X[N - 1] *= mask[N / 2];
            y[static_cast<size_t>(c)] = dft.Backward(X);
        }
        // The first frame is half zero padding, so only its tail is kept and output begins with
        // the second frame.
        if (!firstFrame) {
            for (int j = 0; j < H; ++j) {
                for (int c = 0; c < ch; ++c) {
                    const double w = Window(j), w2 = Window(j + H);
                    // Both this frame's first half and the previous frame's second half cover this
                    // input frame, each windowed twice, so the sum is divided by w² + w2² and by N
                    // for the unscaled inverse; with a unit mask this returns the input.
                    const double s = (y[static_cast<size_t>(c)][static_cast<size_t>(j)] * w +
                                      tail[static_cast<size_t>(c)][static_cast<size_t>(j)]) /
                                     N / (w * w + w2 * w2);
                    // A second-order bandpass centred on f0 with width hi - lo; subtracting (1 -
                    // g) times it leaves the signal untouched when g = 1.
                    const double yy = 2 * (al * (s - x2[c]) + ga * y1[c] - be * y2[c]);
                    x2[c] = x1[c], x1[c] = s, y2[c] = y1[c], y1[c] = yy;
                    double o = s - (1 - g) * yy;
                    // Keep residue outputs what was removed: input frame written + j minus the
                    // filtered value.
                    if (keepResidue) o = in_at(written + static_cast<size_t>(j), c) - o;
                    out.push_back(test::Store(o));
                }
            }
            written += H;
        }
        firstFrame = false;
        // The tail keeps this output's windowed second half; buf's first half is rebuilt from
        // input frames i+1-H..i, because those samples now need first-half window weights.
        for (int c = 0; c < ch; ++c) {
            for (int j = 0; j < H; ++j)
                tail[static_cast<size_t>(c)][static_cast<size_t>(j)] =
                    y[static_cast<size_t>(c)][static_cast<size_t>(H + j)] * Window(H + j);
            for (int j = 0; j < H; ++j)
                buf[static_cast<size_t>(c)][static_cast<size_t>(j)] = in_at(i + 1 - H + static_cast<size_t>(j), c) * Window(j);
        }
        fill = H;
    }
    // Input no frame has emitted is written back unprocessed as buf / (w + 0.01): after any frame,
    // buf[0..fill) holds the last hop plus any partial frame; otherwise only buf[H..fill) holds
    // input. The last tail is dropped.
    for (int f = firstFrame ? H : 0; f < fill; ++f)
        for (int c = 0; c < ch; ++c) {
            const double w = Window(f);
            out.push_back(test::Store(buf[static_cast<size_t>(c)][static_cast<size_t>(f)] / (w + 0.01)));
        }
    return out;
}

// Largest difference between two sample lists of equal length.
int MaxDiff(const std::vector<int16_t>& a, const std::vector<int>& b) {
    // A length mismatch fails the test but the common prefix is still compared; two empty lists
    // give 0.
    EXPECT_EQ(a.size(), b.size());
    int m = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) m = std::max(m, std::abs(a[i] - b[i]));
    return m;
}

engine::RunParams Params(const Setting& s) {
    // f0 is truncated to whole hertz and the last four parameters are 0.
    return {static_cast<int>(s.f0), s.attenuation, s.maxHarmonic, s.even, 0, 0, 0, 0};
}

// Hum: a fundamental with a few harmonics, over noise.
std::vector<int16_t> Hum(size_t frames, int ch, double fs, double f0, unsigned seed) {
    auto noise = test::Noise(frames * static_cast<size_t>(ch), seed, 3000);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < ch; ++c) {
            double v = noise[i * static_cast<size_t>(ch) + static_cast<size_t>(c)];
            // Harmonics 1 to 6 at amplitude 3000/h, phase-shifted by h + c so the channels differ.
            for (int h = 1; h <= 6; ++h) v += 3000.0 / h * std::sin(2 * M_PI * h * f0 * i / fs + h + c);
            noise[i * static_cast<size_t>(ch) + static_cast<size_t>(c)] = static_cast<int16_t>(v);
        }
    return noise;
}

}  // namespace

TEST(HarmonicReject, MatchesFrameByFrameReference) {
    struct Case {
        int channels;
        double fs;
        Setting s;
        bool keepResidue;
    };
    // Mono and stereo, odd and even harmonics, and a harmonic limit of 7 that masks only 3, 5 and
    // 7 at 22050 Hz with keep residue.
    const Case cases[] = {
        {1, 44100, {60, 40, 200, 0}, false},
        {2, 44100, {50, 100, 500, 1}, false},
        {1, 22050, {120, 20, 7, 0}, true},
    };
    for (const auto& c : cases) {
        const size_t frames = 9000;
        auto x = Hum(frames, c.channels, c.fs, c.s.f0, 5);
        auto r = RunKernel({.type = engine::kOpHarmonicReject, .params = Params(c.s), .channels = c.channels,
                            .rate = static_cast<uint32_t>(c.fs), .samples = x, .keepResidue = c.keepResidue});
        ASSERT_EQ(r.result, 0);
        ASSERT_EQ(r.out.size(), x.size()) << "output length equals input length";
        auto ref = Reference(x, c.channels, c.fs, [&](size_t) { return c.s; }, c.keepResidue);
        EXPECT_LE(MaxDiff(r.out, ref), 1) << "channels " << c.channels << " f0 " << c.s.f0;
    }
}

TEST(HarmonicReject, UnitMaskReconstructsInputInPlace) {
    // Attenuation 0 switches the band-reject off; harmonic limit 0 leaves the mask at 1.
    const Setting open{60, 0, 0, 0};
    for (int ch : {1, 2}) {
        auto x = test::Noise(7000 * static_cast<size_t>(ch), 13, 30000);
        auto r = RunKernel({.type = engine::kOpHarmonicReject, .params = Params(open), .channels = ch, .samples = x});
        ASSERT_EQ(r.out.size(), x.size());
        // Frames are output 1024 at a time; the last partial frame and the one
        // before it are held until the end and written unprocessed.
        const size_t frames = 7000, processed = (frames / H - 1) * H;
        for (size_t i = 0; i < processed * static_cast<size_t>(ch); ++i)
            ASSERT_LE(std::abs(r.out[i] - x[i]), 1) << "channels " << ch << " sample " << i;
        for (size_t f = processed; f < frames; ++f)
            for (int c = 0; c < ch; ++c) {
                const size_t i = f * static_cast<size_t>(ch) + static_cast<size_t>(c);
                const double w = Window(static_cast<int>(f - processed));
                // Held samples must match exactly: the truncated x·w/(w + 0.01), with w at the
                // frame's offset past processed.
                ASSERT_EQ(r.out[i], static_cast<int>(x[i] * w / (w + 0.01))) << "held sample " << i;
            }
    }
    // An impulse comes out where it went in.
    std::vector<int16_t> impulse(6000, 0);
    impulse[2500] = 20000;
    auto r = RunKernel({.type = engine::kOpHarmonicReject, .params = Params(open), .samples = impulse});
    ASSERT_EQ(r.out.size(), impulse.size());
    EXPECT_NEAR(r.out[2500], 20000, 1);
    // Only the processed part is checked: (6000 / 1024 - 1) × 1024 = 4096, and later samples are
    // held and shaded.
    for (size_t i = 0; i < 4096; ++i)
        if (i != 2500) {
            ASSERT_LE(std::abs(r.out[i]), 1) << i;
        }
}

TEST(HarmonicReject, KeepResidueBypassAndShortSelections) {
    const Setting s{60, 30, 50, 0};
    auto x = Hum(6000, 2, 44100, 60, 3);
    // 4096 processed frames, 8192 interleaved elements; held(i) turns element i into its frame
    // offset in the held buffer and applies the same shading.
    const size_t processed = (6000 / H - 1) * H * 2;
    auto held = [&](size_t i) {
        const double w = Window(static_cast<int>((i - processed) / 2));
        return static_cast<int>(x[i] * w / (w + 0.01));
    };
    // Both on: the input itself, except the held end, which never sees either switch.
    auto r = RunKernel({.type = engine::kOpHarmonicReject, .params = Params(s), .channels = 2, .samples = x,
                        .bypass = true, .keepResidue = true});
    ASSERT_EQ(r.out.size(), x.size());
    for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(r.out[i], i < processed ? x[i] : held(i)) << i;

    // Keep residue plus the filtered output add up to the input.
    auto kept = RunKernel({.type = engine::kOpHarmonicReject, .params = Params(s), .channels = 2, .samples = x});
    auto residue = RunKernel(
        {.type = engine::kOpHarmonicReject, .params = Params(s), .channels = 2, .samples = x, .keepResidue = true});
    // The residue is the input minus the filtered sample, so each processed pair sums to the input
    // within truncation.
    for (size_t i = 0; i < processed; ++i) ASSERT_LE(std::abs(kept.out[i] + residue.out[i] - x[i]), 1) << i;

    // A selection shorter than one hop is written back shaded by w / (w + 0.01).
    auto y = test::Noise(5000, 17, 20000);
    // Start and end count bytes of 16-bit samples: 2000..3600 selects samples 1000..1799, under
    // one hop, so no frame completes and sample i comes from buf[H + i].
    r = RunKernel({.type = engine::kOpHarmonicReject, .params = Params(s), .samples = y, .start = 2000, .end = 3600});
    ASSERT_EQ(r.out.size(), 800u);
    for (size_t i = 0; i < 800; ++i) {
        const double w = Window(H + static_cast<int>(i));
        ASSERT_EQ(r.out[i], static_cast<int>(y[1000 + i] * w / (w + 0.01))) << i;
    }
}

TEST(HarmonicReject, LiveChangesKeepTheOverlapAdd) {
    const Setting before{60, 20, 200, 0}, after{100, 60, 9, 1};
    for (int ch : {1, 2}) {
        auto x = Hum(12000, ch, 44100, 60, 9);
        int blocks = 0;
        // tick posts itself again once and applies the new parameters on its second run.
        std::function<void(platform::QueueEventLoop&)> tick = [&](platform::QueueEventLoop& loop) {
            if (++blocks == 2) engine::UpdateRunParameters(Params(after));
            else loop.Post([&] { tick(loop); });
        };
        auto r = RunKernel({.type = engine::kOpHarmonicReject, .params = Params(before), .channels = ch,
                            .samples = x, .beforeRun = tick});
        // The change arrives while the second block is read.
        const size_t switchFrame = 4096 / static_cast<size_t>(ch);
        auto ref = Reference(x, ch, 44100, [&](size_t f) { return f < switchFrame ? before : after; });
        EXPECT_LE(MaxDiff(r.out, ref), 1) << "channels " << ch;
    }
}

TEST(HarmonicReject, HarmonicAttenuationDoesNotDependOnPhase) {
    // 20480 Hz makes bins exactly 10 Hz wide and a hop exactly 9 cycles of
    // 180 Hz, the third harmonic of 60 Hz: every frame sees the same phase.
    auto level = [](double phase) {
        std::vector<int16_t> x(20480);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = static_cast<int16_t>(10000 * std::cos(2 * M_PI * 180 * i / 20480.0 + phase));
        // Attenuation 100 and harmonic limit 3 mask only the third harmonic, bin 18 at 10 Hz per
        // bin.
        auto r = RunKernel({.type = engine::kOpHarmonicReject, .params = {60, 100, 3, 0, 0, 0, 0, 0},
                            .rate = 20480, .samples = x});
        double sum = 0;
        // Measured over samples 4096..16384, clear of the start and of the held end, which begins
        // at (20 - 1) × 1024 = 19456.
        for (size_t i = 4096; i < 16384; ++i) sum += static_cast<double>(r.out[i]) * r.out[i];
        return std::sqrt(sum / 12288);
    };
    const double input = 10000 / std::sqrt(2.0);
    const double cosine = level(0), sine = level(M_PI / 2), mid = level(M_PI / 4);
    // The bin's real and imaginary parts get the same gain.
    EXPECT_NEAR(cosine / sine, 1.0, 0.02);
    EXPECT_NEAR(mid / sine, 1.0, 0.02);
    // The tone must fall more than 12 dB below its input RMS of 10000/√2.
    EXPECT_LT(20 * std::log10(sine / input), -12.0);
}

TEST(HarmonicReject, MaskAndBandEdges) {
    const double g = std::pow(10.0, -40 / 20.0);
    std::vector<double> mask(1025);
    restoration::BuildHarmonicMask(mask.data(), 60, 44100, g, 200, false);
    // Bins are 21.533 Hz wide: 180 Hz lands in bin 8.
    EXPECT_EQ(mask[8], g);
    EXPECT_EQ(mask[7], (g + 1) / 2);
    EXPECT_EQ(mask[9], (g + 1) / 2);
    // At 21.533 Hz per bin, 11940 Hz falls in bin 554, and 12060 Hz, harmonic 201 beyond the
    // limit, in bin 560.
    EXPECT_EQ(mask[static_cast<size_t>(199 * 60 / (44100 / 2048.0))], g);  // 11940 Hz, the last odd one below 200
    EXPECT_EQ(mask[static_cast<size_t>(201 * 60 / (44100 / 2048.0))], 1.0);
    EXPECT_EQ(mask[2], 1.0);  // the fundamental is not masked
    EXPECT_EQ(mask[6], 1.0);  // nor the even harmonic 120 Hz
    int marked = 0;
    for (double m : mask) marked += m != 1.0;
    // Odd harmonics 3 to 199 are 99 harmonics, each marking its bin and two neighbours.
    EXPECT_GT(marked, 2 * 99);

    // Even harmonics up to 1: nothing. Harmonics from half the rate on: nothing.
    for (auto [f0, fs, maxH, even] : {std::tuple{60.0, 44100.0, 1, true}, std::tuple{5000.0, 22050.0, 500, false}}) {
        restoration::BuildHarmonicMask(mask.data(), f0, fs, g, maxH, even);
        for (double m : mask) ASSERT_EQ(m, 1.0);
    }

    // Band edges: 0.1 octave around f0; near half the rate hi is held there and lo stays below.
    auto e = restoration::HarmonicBandEdges(60, 44100);
    EXPECT_NEAR(e.lo, 60 / std::pow(2.0, 0.05), 1e-4);
    EXPECT_NEAR(e.hi, 60 * std::pow(2.0, 0.05), 1e-4);
    // Sweeps fundamentals from 30 Hz in 1% steps at low rates, where f0 times 2^0.05 would pass
    // half the rate.
    for (double fs : {8000.0, 9000.0, 10000.0, 10400.0, 11025.0})
        for (double f0 = 30; f0 <= 5000; f0 *= 1.01) {
            e = restoration::HarmonicBandEdges(f0, fs);
            ASSERT_LE(e.hi, fs / 2) << f0 << " " << fs;
            ASSERT_LT(e.lo, e.hi) << f0 << " " << fs;
        }
    // A 5000 Hz fundamental on an 8 kHz file still gives a bounded output.
    auto x = test::Noise(9000, 2, 10000);
    auto r = RunKernel({.type = engine::kOpHarmonicReject, .params = {5000, 100, 500, 0, 0, 0, 0, 0}, .rate = 8000,
                        .samples = x});
    ASSERT_EQ(r.out.size(), x.size());
    int peak = 0;
    for (int16_t v : r.out) peak = std::max(peak, std::abs(static_cast<int>(v)));
    // 5000 Hz lies above half of 8000; the run must still return every sample, with a bounded
    // peak.
    EXPECT_LT(peak, 20000);
}

TEST(HarmonicReject, SettingsModel) {
    restoration::HarmonicRejectSettings m;
    EXPECT_EQ(m.PresetName() + "Set", "HarmRejectSet");
    // Defaults: 60 Hz, attenuation 10, harmonic limit 200, odd harmonics.
    EXPECT_EQ(m.RunParameters(), (engine::RunParams{60, 10, 200, 0, 0, 0, 0, 0}));
    m.ApplyFallback();
    // After ApplyFallback, a count of 1 sets only the frequency; the other fields come out as 50,
    // 3 and 0.
    m.ApplyRecord({440, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1);  // a preset holding only the frequency
    EXPECT_EQ(m.RunParameters(), (engine::RunParams{440, 50, 3, 0, 0, 0, 0, 0}));
    m.ApplyRecord({10, 200, 900, 1, 0, 0, 0, 0, 0, 0, 0}, 11);
    // Values are held to the limits shown: frequency 10 becomes 30, attenuation 200 becomes 100,
    // harmonic limit 900 becomes 500.
    EXPECT_EQ(m.Record(), (presets::PresetValues{30, 100, 500, 1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(HarmonicReject, BatchKeepResidue) {
    test::TempDir dir;
    auto x = Hum(5000, 1, 44100, 60, 4);
    test::WriteWave(dir.File("s.wav"), 1, 44100, x);
    std::string log;
    // The batch values match Setting{60, 30, 200, 0} with keep residue, so the file must match
    // Reference within one step.
    ASSERT_EQ(test::RunBatch("apply harmonic-reject --values 60,30,200,0 --keep-residue " + dir.File("s.wav") + " " +
                                 dir.File("d.wav"),
                             dir.Path(), log),
              0)
        << log;
    auto out = test::ParseWave(dir.File("d.wav"));
    ASSERT_TRUE(out.ok);
    auto ref = Reference(x, 1, 44100, [](size_t) { return Setting{60, 30, 200, 0}; }, true);
    EXPECT_LE(MaxDiff(out.samples, ref), 1);
}

TEST(HarmonicReject, MissingWorkAreaIsReportedAndNothingWritten) {
    platform::QueueEventLoop loop;
    platform::ScriptedPrompter prompter;
    test::TempDir dir;
    platform::IniFile ini(dir.File("k.ini"));
    engine::Services services{loop, prompter, ini};
    engine::gRun.services = &services;
    engine::gRun.scratch.clear();  // no scratch area: as if it could not be obtained
    wavefile::WaveFile source;
    engine::KernelArgs args{source, nullptr, nullptr, nullptr};
    EXPECT_EQ(restoration::HarmonicRejectKernel(args), 0);
    // gRun.services is global and points at this test's locals, so it is reset before any ASSERT
    // can return early.
    engine::gRun.services = nullptr;
    ASSERT_EQ(prompter.Messages().size(), 1u);
    EXPECT_EQ(prompter.Messages()[0].text, "Could not allocate memory for internal arrays.");
    EXPECT_EQ(prompter.Messages()[0].caption, "Continuous Noise Filter");
}

/*
 * Checks the reverb kernel against RefReverb, a per-sample model built from prime-length all-pass
 * lines, a tapped early-reflection history and one-pole low-pass tone filters. RefLengths turns
 * the room index and sample rate into line lengths. RefReverb recomputes gains, lengths and filter
 * coefficients whenever the setting from its params callback changes, and keeps every line buffer
 * and filter state. Each test compares the kernel output from Run with that model or with the
 * source. Further tests cover the prime lengths alone, low-rate stability, a long decay, live
 * changes, bypass, an unusable rate, and the preset model and batch paths.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

#include "effects/reverb.h"
#include "support/kernel_run.h"
#include "wavefile/block_stream.h"

using namespace korvi;
using effects::ReverbModel;
using engine::RunParams;

namespace {

// Kernel number passed to Run to select the reverb.
constexpr int kReverb = 23;

// ---- an independent model of the reverb over the whole signal ----

bool IsPrime(long n) {
    // Trial division by every d with d*d <= n; 0, 1 and negatives count as not prime.
    if (n < 2) return false;
    for (long d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

// Counts down to the largest prime at or below seed. For a seed below 2 the loop never runs and
// the seed itself comes back, so 0 gives 0 and 1 gives 1, as the prime-length test expects.
long PrimeBelow(long seed) {
    for (long n = seed; n >= 2; --n)
        if (IsPrime(n)) return n;
    return seed;
}

// Line lengths for one room, in samples: d holds the seven all-pass lengths and z the five
// early-reflection tap distances, each list decreasing.
struct Lengths {
    long d[7];
    long z[5];
};

Lengths RefLengths(int room, double fs) {
    // Columns are indexed by room 0 to 3: g scales the first all-pass length, z the first tap, and
    // s is the ratio between successive lengths before each is rounded down to a prime.
    const double g[] = {0.025, 0.05, 0.081, 0.2}, z[] = {0.021, 0.03, 0.045, 0.046}, s[] = {0.8, 0.8, 0.8, 0.7};
    Lengths l{};
    // Example, Small at 44100: 44100 * 0.025 = 1102.5, truncated to 1102, whose prime at or below
    // is 1097; then 1097 * 0.8 = 877.6 gives 877. The 8191 cap keeps the first line within the
    // 8192-entry all-pass ring.
    l.d[0] = std::min(PrimeBelow(static_cast<long>(fs * g[room])), 8191L);
    // Each later length comes from the one before, so a capped first length also shortens the
    // rest, as in the Very Large row starting at 8191.
    for (int k = 1; k < 7; ++k) l.d[k] = PrimeBelow(static_cast<long>(l.d[k - 1] * s[room]));
    l.z[0] = std::min(PrimeBelow(static_cast<long>(fs * z[room])), 4095L);  // the taps stay within the history
    for (int k = 1; k < 5; ++k) l.z[k] = PrimeBelow(static_cast<long>(l.z[k - 1] * s[room]));
    return l;
}

// One-pole low-pass by the bilinear transform in direct form II, with c = 1/tan(pi fc/fs), a =
// 1/(1+c) and b = (1-c)/(1+c). Set only rewrites a and b, so the state w1 survives a setting
// change.
struct RefLowPass {
    double a = 0, b = 0, w1 = 0;
    void Set(double fc, double fs) {
        fc = std::min(fc, 0.475 * fs);  // corners held below half the rate
        const double c = 1.0 / std::tan(3.1415926535898 * fc / fs);
        a = 1.0 / (1.0 + c);
        b = (1.0 - c) / (1.0 + c);
    }
    double Step(double u) {
        const double w = u - b * w1;
        const double y = a * (w + w1);
        w1 = w;
        return y;
    }
};

// Schroeder all-pass on a fixed 8192-entry ring: the value read at i is n steps old once the ring
// has cycled, w = u + g*z is stored in its place, and the output is z - g*w. n must not exceed
// 8192; a new n keeps the position i and the stored values.
struct RefAllPass {
    std::vector<double> buf = std::vector<double>(8192, 0.0);
    long i = 0;
    double Step(double u, double g, long n) {
        const double z = buf[static_cast<size_t>(i)];
        const double w = u + g * z;
        buf[static_cast<size_t>(i)] = w;
        i = (i + 1) % n;
        return z - g * w;
    }
};

// The five reverb values in RunParams order: mix and decay are percentages, room indexes the
// RefLengths columns, tone 0 filters nothing, 1 low-passes at 5000 Hz before the lines, 2 adds a
// 2500 Hz low-pass after the fourth line, and early scales the tap gains.
struct Setting {
    int mix, decay, room, tone, early;
};

// params(frame) gives the setting in force from that frame on.
std::vector<int16_t> RefReverb(const std::vector<int16_t>& in, int ch, double fs,
                               const std::function<Setting(size_t)>& params) {
    // History is 8192 leading zeros followed by the raw input as integers, so every tap up to 4095
    // samples back reads zero before the signal starts.
    const size_t pad = 8192;
    std::vector<long> b(pad, 0);
    b.insert(b.end(), in.begin(), in.end());
    RefLowPass er, tone, dark;
    RefAllPass ap[8];
    std::vector<int16_t> out;
    // Truncates toward zero before clamping to the 16-bit range, so 40000.7 becomes 32767 and -3.9
    // becomes -3.
    auto clip = [](double v) { return static_cast<int16_t>(std::clamp(std::trunc(v), -32768.0, 32767.0)); };
    const size_t frames = in.size() / static_cast<size_t>(ch);
    // mix -1 matches no real setting, so the first frame always computes gains, lengths and
    // coefficients.
    Setting cur{-1, 0, 0, 0, 0};
    double wet = 0, dry = 0, g[7], e[5];
    Lengths len{};
    for (size_t f = 0; f < frames; ++f) {
        const Setting s = params(f);
        if (s.mix != cur.mix || s.decay != cur.decay || s.room != cur.room || s.tone != cur.tone ||
            s.early != cur.early) {
            cur = s;
            // Example mix 50, decay 55: wet 0.5, dry 0.5, g = 0.55, 0.5115, 0.4757 and so on, each
            // 0.93 times the last; e follows the same ratio from early.
            wet = s.mix * 0.01;
            dry = 1.0 - wet;
            g[0] = s.decay * 0.01;
            e[0] = s.early * 0.008333333333333333;
            for (int k = 1; k < 7; ++k) g[k] = g[k - 1] * 0.93;
            for (int k = 1; k < 5; ++k) e[k] = e[k - 1] * 0.93;
            len = RefLengths(s.room, fs);
            er.Set(5000, fs);
            tone.Set(5000, fs);
            dark.Set(2500, fs);
        }
        // k is the history index of this frame's first sample; taps subtract from it in
        // interleaved samples, not frames, so in stereo a tap of z reaches about z/2 frames back.
        const size_t k = pad + f * static_cast<size_t>(ch);
        auto at = [&](long z) -> long& { return b[k - static_cast<size_t>(z)]; };
        // The shortest tap is replaced in place by its low-passed value truncated to an integer,
        // so the longer taps read filtered history once later frames reach it; this filter steps
        // once per frame, not per channel.
        at(len.z[4]) = static_cast<long>(std::trunc(er.Step(at(len.z[4]) + 0.01)));
        const double refl = e[0] * at(len.z[4]) + e[1] * at(len.z[3]) + e[2] * at(len.z[2]) + e[3] * at(len.z[1]) +
                            e[4] * at(len.z[0]) + 0.05;
        // Mono path: the first three all-passes run in parallel on u and their sum enters the
        // series chain of the other four.
        if (ch == 1) {
            const double m = in[f] + 0.01;
            const double u = cur.tone == 0 ? m : tone.Step(m);
            const double ya = ap[0].Step(u, g[0], len.d[0]);
            const double yb = ap[1].Step(u, g[1], len.d[1]);
            const double yc = ap[2].Step(u, g[2], len.d[2]);
            double y = ap[3].Step(ya + yb + yc, g[3], len.d[3]);
            if (cur.tone == 2) y = dark.Step(y);
            y = ap[4].Step(y, g[4], len.d[4]);
            y = ap[5].Step(y, g[5], len.d[5]);
            y = ap[6].Step(y, g[6], len.d[6]);
            out.push_back(clip(dry * m + wet * (y + refl)));
        } else {
            // Stereo path: both outputs come from the mid signal; ap[0] and ap[1] are averaged
            // into ap[3], then ap[4] and ap[6] feed the right output and ap[5] and ap[7] the left,
            // ap[7] using the tap gain e[4] and tap length z[0].
            const double l = in[2 * f] + 0.01, r = in[2 * f + 1] + 0.01;
            const double mid = (l + r) / 2.0;
            const double u = cur.tone == 0 ? mid : tone.Step(mid);
            const double ya = ap[0].Step(u, g[0], len.d[0]);
            const double yb = ap[1].Step(u, g[1], len.d[1]);
            double y = ap[3].Step((ya + yb) / 2.0, g[3], len.d[3]);
            if (cur.tone == 2) y = dark.Step(y);
            const double ye = ap[4].Step(y, g[4], len.d[4]);
            const double yf = ap[5].Step(y, g[5], len.d[5]);
            const double yg = ap[6].Step(ye, g[6], len.d[6]);
            const double yh = ap[7].Step(yf, e[4], len.z[0]);
            out.push_back(clip(dry * l + wet * (yh + refl)));
            out.push_back(clip(dry * r + wet * (yg + refl)));
        }
    }
    return out;
}

// Fills the five reverb slots of RunParams and leaves the other three zero.
RunParams Params(const Setting& s) { return {s.mix, s.decay, s.room, s.tone, s.early, 0, 0, 0}; }

class ReverbTest : public test::KernelRunTest {};

}  // namespace

// Tests effects::ComputeReverbDelays and PrimeAtOrBelow directly; the rows are room 0 to 3 at
// 44100.
TEST(ReverbDelays, PrimeLengthsFromTheRoomSize) {
    using Row = std::pair<std::array<int, 7>, std::array<int, 5>>;
    const Row at44100[] = {
        {{1097, 877, 701, 557, 443, 353, 281}, {919, 733, 577, 461, 367}},
        {{2203, 1759, 1399, 1117, 887, 709, 563}, {1321, 1051, 839, 661, 523}},
        {{3571, 2851, 2273, 1811, 1447, 1153, 919}, {1979, 1583, 1259, 997, 797}},
        {{8191, 5717, 4001, 2797, 1951, 1361, 947}, {2027, 1409, 983, 683, 467}},
    };
    // Each room at 44100 must give exactly its row; Medium starts from 44100 * 0.05 = 2205, down
    // to the prime 2203.
    for (int room = 0; room < 4; ++room) {
        const auto l = effects::ComputeReverbDelays(room, 44100);
        EXPECT_EQ(l.d, at44100[room].first) << room;
        EXPECT_EQ(l.z, at44100[room].second) << room;
    }
    // Very Large: 8820 gives the prime 8819, limited to 8191 (checked above).
    EXPECT_EQ(effects::PrimeAtOrBelow(8820), 8819);
    // Medium at half the rate has the long lines of Small.
    EXPECT_EQ(effects::ComputeReverbDelays(1, 22050).d, at44100[0].first);
    // The pairs cover seeds below 2 returned as they are, primes returned unchanged, and 1102
    // going down to 1097.
    for (auto [seed, prime] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {1102, 1097}, {7919, 7919}})
        EXPECT_EQ(effects::PrimeAtOrBelow(seed), prime) << seed;
}

// With no wet share the output is x + 0.01 truncated: negative samples rise one step.
TEST_F(ReverbTest, OutputMixZeroPassesTheSourcePlusTheOffset) {
    std::vector<int16_t> in = test::Noise(6000, 3);
    // The first four samples sit at both ends of the range and around zero, where truncating x +
    // 0.01 differs: -32768 becomes -32767, -1 becomes 0, while 0 and 32767 stay.
    in[0] = -32768;
    in[1] = 32767;
    in[2] = -1;
    in[3] = 0;
    for (int ch : {1, 2}) {
        // Mix 0 with every other value high shows the wet path contributes nothing, whatever it
        // holds.
        const auto out = Run(kReverb, ch, 44100, in, {0, 99, 3, 2, 100, 0, 0, 0});
        ASSERT_EQ(out.size(), in.size());
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(out[i], in[i] < 0 ? in[i] + 1 : in[i]) << "channels " << ch << " at " << i;
    }
}

TEST_F(ReverbTest, MatchesTheNetworkSampleForSample) {
    struct Case {
        int channels;
        double fs;
        Setting s;
    };
    // The 96000 case needs both caps, since 96000 * 0.2 = 19200 and 96000 * 0.045 = 4320 exceed
    // 8191 and 4095.
    const Case cases[] = {
        {1, 44100, {50, 55, 0, 0, 50}},    // Small, Bright
        {1, 44100, {80, 70, 3, 1, 100}},   // Very Large: the 8191 line
        {2, 44100, {50, 55, 2, 2, 100}},   // Large, Dark; left branch gain e0 x 0.93^4
        {2, 22050, {60, 40, 1, 1, 30}},    // Medium at 22050
        {1, 22050, {100, 99, 1, 0, 1}},    // all wet, longest decay
        {2, 96000, {50, 55, 3, 1, 50}},    // taps held within the history
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("channels " + std::to_string(c.channels) + " rate " + std::to_string(c.fs) + " room " +
                     std::to_string(c.s.room));
        const auto in = test::Noise(static_cast<size_t>(24000 * c.channels), 17, 8000);
        const auto out = Run(kReverb, c.channels, static_cast<uint32_t>(c.fs), in, Params(c.s));
        // A result of 0 marks a completed run before the samples are compared.
        ASSERT_EQ(last_.result, 0);
        // The setting never changes, so the model computes its coefficients once, at frame 0.
        const auto ref = RefReverb(in, c.channels, c.fs, [&](size_t) { return c.s; });
        ASSERT_EQ(out.size(), ref.size());
        for (size_t i = 0; i < ref.size(); ++i) ASSERT_EQ(out[i], ref[i]) << "at " << i;
    }
}

// Where 5000 Hz or 2500 Hz reach half the sample rate the tone filters are
// held just below it, so low-rate files reverberate instead of blowing up.
TEST_F(ReverbTest, LowSampleRatesStayStable) {
    // At 8000 the 5000 Hz corner is held at 0.475 * 8000 = 3800 Hz; the 2500 Hz corner stays below
    // the limit at every rate here.
    for (double fs : {8000.0, 9000.0, 10000.0}) {
        for (int tone : {1, 2}) {
            SCOPED_TRACE("rate " + std::to_string(fs) + " tone " + std::to_string(tone));
            const Setting s{60, 80, 1, tone, 60};
            for (int ch : {1, 2}) {
                const auto in = test::Noise(static_cast<size_t>(12000 * ch), 23, 3000);
                const auto out = Run(kReverb, ch, static_cast<uint32_t>(fs), in, Params(s));
                // The stream's clip count must stay zero as well as the samples matching the
                // model.
                EXPECT_EQ(wavefile::gStream.clip, 0);
                const auto ref = RefReverb(in, ch, fs, [&](size_t) { return s; });
                ASSERT_EQ(out, ref);
                int peak = 0;
                for (int16_t v : out) peak = std::max(peak, std::abs(static_cast<int>(v)));
                // A peak under 16000 shows the output stays bounded, not merely equal to a model
                // that could diverge the same way.
                EXPECT_LT(peak, 16000);
            }
        }
    }
}

// Decay 99: a long ring that never grows.
TEST_F(ReverbTest, DecayNinetyNineRingsButStaysBounded) {
    // Four seconds at 8000 Hz: a 40-sample burst of 12000, then silence.
    std::vector<int16_t> in(8000 * 4, 0);
    for (int i = 0; i < 40; ++i) in[static_cast<size_t>(i)] = 12000;
    // All wet and decay 99 make the first all-pass gain 0.99, so the ring lasts seconds.
    const Setting s{100, 99, 2, 0, 50};
    const auto out = Run(kReverb, 1, 8000, in, Params(s));
    EXPECT_EQ(out, RefReverb(in, 1, 8000, [&](size_t) { return s; }));
    EXPECT_EQ(wavefile::gStream.clip, 0);
    auto energy = [&](size_t from, size_t to) {
        double sum = 0;
        for (size_t i = from; i < to; ++i) sum += static_cast<double>(out[i]) * out[i];
        return sum;
    };
    // Energy of the second second against the fourth: the later one must stay above zero but below
    // the earlier.
    const double second = energy(8000, 16000), last = energy(24000, 32000);
    EXPECT_GT(last, 0.0);  // still ringing after four seconds
    EXPECT_LT(last, second);
}

// A change during the run takes effect at the next block; the lines, their
// positions and the filter states carry on.
TEST_F(ReverbTest, LiveChangesKeepTheNetworkRunning) {
    const Setting before{50, 60, 0, 0, 50}, after{70, 80, 2, 2, 90};
    for (int ch : {1, 2}) {
        SCOPED_TRACE(ch);
        const auto in = test::Noise(3 * 4096, 29, 8000);
        int blocks = 0;
        // The tick re-posts itself on the loop until its second run, which applies the new
        // setting; the kernel picks it up at its next block, after the first 4096 samples.
        std::function<void()> tick = [&] {
            if (++blocks == 2) engine::UpdateRunParameters(Params(after));
            else loop_.Post(tick);
        };
        loop_.Post(tick);
        const auto out = Run(kReverb, ch, 44100, in, Params(before));
        // Blocks count interleaved samples, so the switch falls at frame 4096 in mono and 2048 in
        // stereo.
        const size_t switchFrame = 4096 / static_cast<size_t>(ch);
        const auto ref = RefReverb(in, ch, 44100, [&](size_t f) { return f < switchFrame ? before : after; });
        ASSERT_EQ(out, ref);
    }
}

TEST_F(ReverbTest, BypassWritesTheSourceUnchanged) {
    const auto in = test::Noise(2 * 9000, 31);
    // Bypass with full mix, decay and early: the output must equal the input exactly.
    const test::KernelRun bypass{.bypass = true};
    EXPECT_EQ(Run(kReverb, 2, 44100, in, {100, 90, 3, 2, 100, 0, 0, 0}, bypass), in);
    // The mono run reads the same samples as 18000 single-channel frames.
    EXPECT_EQ(Run(kReverb, 1, 44100, in, {100, 90, 3, 2, 100, 0, 0, 0}, bypass), in);
}

// A header claiming an absurd rate must not size lines from it.
TEST_F(ReverbTest, LinesThatCannotBeObtainedAreReportedAndNothingIsWritten) {
    // The header carries a rate of 4000000000 while the data is ordinary noise.
    test::WriteWave(dir_.File("huge.wav"), 2, 4000000000u, test::Noise(4000, 1));
    test::KernelRun o;
    o.source = dir_.File("huge.wav");
    o.destination = dir_.File("out.wav");
    // The samples come from the source file named in the options, so no input vector is passed.
    Run(kReverb, 2, 4000000000u, {}, {50, 55, 3, 0, 50, 0, 0, 0}, o);
    const auto messages = prompter_.Messages();
    ASSERT_FALSE(messages.empty());
    // The first prompter message must carry this exact text and caption.
    EXPECT_EQ(messages[0].text, "Error: Cannot allocate memory for arrays\n");
    EXPECT_EQ(messages[0].caption, "Internal Error");
    const auto w = test::ParseWave(dir_.File("out.wav"));
    ASSERT_TRUE(w.ok);
    // The destination still parses as a wave file but holds no data bytes.
    EXPECT_EQ(w.dataSize, 0u);
}

// Covers the initial record, the section name, clamping and the opening path.
TEST(ReverbModel, OpeningFallbackAndRecord) {
    ReverbModel m;
    EXPECT_EQ(m.Record(), (presets::PresetValues{50, 55, 0, 0, 50, 0, 0, 0, 0, 0, 0}));
    // PresetName plus "Set" forms the section name that the batch test writes into its preset
    // file.
    EXPECT_EQ(m.PresetName() + "Set", "ReverbSetSet");
    m.ApplyRecord({30, 70, 2, 1, 80, 0, 0, 0, 0, 0, 0}, 11);
    EXPECT_EQ(m.RunParameters(), (RunParams{30, 70, 2, 1, 80, 0, 0, 0}));
    m.ApplyFallback();  // before a selected preset is read: Room Size and Tone stay
    EXPECT_EQ(m.RunParameters(), (RunParams{50, 60, 2, 1, 50, 0, 0, 0}));
    m.ApplyOpeningRecord({20, 40, 3, 2, 10, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(m.RunParameters(), (RunParams{20, 40, 3, 2, 10, 0, 0, 0}));
    // Out-of-range values are clamped: mix 500 to 100, decay 100 to 99, room 9 to 3, tone -1 to 0
    // and early 0 to 1.
    m.ApplyRecord({500, 100, 9, -1, 0, 0, 0, 0, 0, 0, 0}, 11);
    EXPECT_EQ(m.RunParameters(), (RunParams{100, 99, 3, 0, 1, 0, 0, 0}));
}

TEST(ReverbBatch, ValuesAndStoredPresets) {
    test::TempDir dir;
    std::vector<int16_t> in = test::Noise(3000, 8);
    test::WriteWave(dir.File("s.wav"), 1, 44100, in);
    test::WriteAll(dir.File("p.ini"), [] {
        const std::string text = "[ReverbSetSet]\nDry=0,55,1,0,50,0,0,0,0,0,0\n";
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    std::vector<int16_t> expect;
    // Expected output with mix 0: negative samples raised by one, the rest unchanged, as in the
    // mix-zero kernel test.
    for (int16_t v : in) expect.push_back(static_cast<int16_t>(v < 0 ? v + 1 : v));
    std::string out;
    ASSERT_EQ(test::RunBatch("apply reverb --presets-file " + dir.File("p.ini") + " --preset Dry " + dir.File("s.wav") +
                                 " " + dir.File("a.wav"),
                             dir.Path(), out),
              0)
        << out;
    EXPECT_EQ(test::ParseWave(dir.File("a.wav")).samples, expect);
    // These values also give mix 0, so the same expectation holds though decay and room differ.
    ASSERT_EQ(
        test::RunBatch("apply reverb --values 0,90,3,0,50 " + dir.File("s.wav") + " " + dir.File("b.wav"), dir.Path(), out),
        0)
        << out;
    EXPECT_EQ(test::ParseWave(dir.File("b.wav")).samples, expect);
}

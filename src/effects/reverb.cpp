/*
 * Holds the reverb's five settings and runs the effect. The settings reach the kernel only through
 * RunParameters, in the order mix, decay, room size, tone, early level, and the kernel reads them
 * back with engine::P(1..5) on the first block and whenever gRun.paramsChanged is set. Room size
 * chooses the seeds that ComputeReverbDelays turns into prime delay lengths: seven for the
 * all-pass lines and five for the reflection taps, each shorter than the one before. On every
 * frame, the taps sum the input's own history, the input runs through the all-pass network, and
 * both are mixed with the dry signal.
 */
#include "effects/reverb.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "dsp/filter_sections.h"
#include "engine/run_state.h"
#include "platform/prompter.h"
#include "wavefile/block_stream.h"

namespace korvi::effects {

using engine::gRun;
using dsp::AllPassLine;
using dsp::LimitCorner;
using dsp::OnePoleLowPass;
using dsp::TruncSample;

// ---- settings model ----

void ReverbModel::ResetToOpening() {
    outputMix_ = 50;
    decay_ = 55;
    earlyLevel_ = 50;
    roomSize_ = kSmall;
    tone_ = kBright;
}

void ReverbModel::ApplyFallback() {
    // The fallback decay is 60 where the opening value is 55. Room size and tone are left alone.
    outputMix_ = 50;
    decay_ = 60;
    earlyLevel_ = 50;
}

presets::PresetValues ReverbModel::Record() const {
    // Uses the same order as RunParameters; slots 5 and beyond are zero.
    return {outputMix_, decay_, roomSize_, tone_, earlyLevel_, 0, 0, 0, 0, 0, 0};
}

void ReverbModel::ApplyRecord(const presets::PresetValues& v, int count) {
    // A shorter record leaves the later settings as they are.
    if (count > 0) SetOutputMix(v[0]);
    if (count > 1) SetDecay(v[1]);
    if (count > 2) SetRoomSize(v[2]);
    if (count > 3) SetTone(v[3]);
    if (count > 4) SetEarlyLevel(v[4]);
}

void ReverbModel::ApplyOpeningRecord(const presets::PresetValues& v) {
    ResetToOpening();
    ApplyRecord(v, 5);
}

engine::RunParams ReverbModel::RunParameters() const {
    return {outputMix_, decay_, roomSize_, tone_, earlyLevel_, 0, 0, 0};
}

// Decay stays within 1..99, so every all-pass gain is below 1. Early level starts at 1.
void ReverbModel::SetOutputMix(int v) { outputMix_ = std::clamp(v, 0, 100); }
void ReverbModel::SetDecay(int v) { decay_ = std::clamp(v, 1, 99); }
void ReverbModel::SetRoomSize(int v) { roomSize_ = std::clamp(v, 0, 3); }
void ReverbModel::SetTone(int v) { tone_ = std::clamp(v, 0, 2); }
void ReverbModel::SetEarlyLevel(int v) { earlyLevel_ = std::clamp(v, 1, 100); }

// ---- delay lengths ----

int64_t PrimeAtOrBelow(int64_t seed) {
    // 0, 1 and negative seeds are returned unchanged.
    if (seed < 2) return seed;
    // limit is floor(√seed), corrected in both directions for rounding in the double sqrt. Since
    // every candidate n is at most seed, trying divisors up to limit is enough.
    int64_t limit = static_cast<int64_t>(std::sqrt(static_cast<double>(seed)));
    while (limit * limit > seed) --limit;
    while ((limit + 1) * (limit + 1) <= seed) ++limit;
    // For example, 1102 is even, 1101 = 3·367, 1100 is even, 1099 = 7·157, 1098 is even, and 1097
    // is prime.
    for (int64_t n = seed; n >= 2; --n) {
        bool prime = true;
        for (int64_t d = 2; d <= limit && d < n; ++d)
            if (n % d == 0) {
                prime = false;
                break;
            }
        if (prime) return n;
    }
    return seed;
}

namespace {

// The longest all-pass delay in samples, which also caps the size of the line buffers.
constexpr int64_t kLongestLine = 8191;

// Truncates toward zero before searching.
int Prime(double seed) { return static_cast<int>(PrimeAtOrBelow(static_cast<int64_t>(seed))); }

}  // namespace

ReverbDelays ComputeReverbDelays(int roomSize, double fs) {
    double g, z, s;
    switch (roomSize) {
    // g seeds d[0] and z seeds z[0], both as seconds times the rate. s is the ratio between
    // successive lengths.
    case ReverbModel::kMedium: g = fs * 0.05, z = fs * 0.03, s = 0.8; break;
    case ReverbModel::kLarge: g = fs * 0.081, z = fs * 0.045, s = 0.8; break;
    case ReverbModel::kVeryLarge: g = fs * 0.2, z = fs * 0.046, s = 0.7; break;
    default: g = fs * 0.025, z = fs * 0.021, s = 0.8; break;
    }
    ReverbDelays out;
    // At 44100 Hz with a small room, g = 1102.5 truncates to 1102, giving d[0] = 1097. Then d[1]
    // is the prime at or below 877.6, which is 877, and each later length is about 0.8 of the one
    // before.
    out.d[0] = static_cast<int>(std::min<int64_t>(PrimeAtOrBelow(static_cast<int64_t>(g)), kLongestLine));
    for (size_t k = 1; k < out.d.size(); ++k) out.d[k] = Prime(out.d[k - 1] * s);
    // The taps read the block's history, so the longest is held within it
    // (this only bites above about 89 kHz).
    out.z[0] = static_cast<int>(std::min<int64_t>(PrimeAtOrBelow(static_cast<int64_t>(z)), kReverbHistory));
    for (size_t k = 1; k < out.z.size(); ++k) out.z[k] = Prime(out.z[k - 1] * s);
    return out;
}

// ---- kernel ----

namespace {

// Each line holds 0.201 s of samples; a header claiming a rate that would
// need more than this is not something any recording has, and is refused
// like an allocation that failed.
constexpr double kMaxLineSamples = 1048576.0;

// All coefficients for one parameter set.
struct Derived {
    double wet = 0, dry = 1;
    std::array<double, 7> g{};
    std::array<double, 5> e{};
    ReverbDelays delays;
    int tone = ReverbModel::kBright;
};

Derived Derive(double fs) {
    Derived v;
    // The parameters are read in RunParameters order and clamped again to the setters' ranges.
    const int mix = std::clamp(engine::P(1), 0, 100);
    const int decay = std::clamp(engine::P(2), 1, 99);
    const int room = std::clamp(engine::P(3), 0, 3);
    v.tone = std::clamp(engine::P(4), 0, 2);
    const int early = std::clamp(engine::P(5), 1, 100);
    v.wet = mix * 0.01;
    v.dry = 1.0 - v.wet;
    // Each all-pass gain is 0.93 of the previous one: decay 55 gives 0.55, 0.5115, 0.4757, and so
    // on.
    v.g[0] = decay * 0.01;
    for (size_t k = 1; k < v.g.size(); ++k) v.g[k] = v.g[k - 1] * 0.93;
    // The early level is divided by 120: 50 gives about 0.4167, and each later tap is 0.93 of the
    // one before.
    v.e[0] = early * 0.008333333333333333;
    for (size_t k = 1; k < v.e.size(); ++k) v.e[k] = v.e[k - 1] * 0.93;
    v.delays = ComputeReverbDelays(room, fs);
    return v;
}

// Lengths of zero or below become 1.
size_t LineLength(int n) { return n < 1 ? 1u : static_cast<size_t>(n); }

}  // namespace

int ReverbKernel(engine::KernelArgs& a) {
    const double fs = gRun.sampleRate;
    // Lines 0..6 are the d sections, line 7 the stereo left branch of length z0.
    std::array<AllPassLine, 8> lines;
    // At 44100 Hz this wants 8864 samples, which is clamped to 8191.
    const double wanted = std::floor(fs * 0.201);
    // Very high rates are refused before anything is allocated.
    bool obtained = wanted <= kMaxLineSamples;
    if (obtained) {
        // No length ever exceeds the longest line, whatever the rate.
        const size_t size = static_cast<size_t>(std::clamp(wanted, 1.0, static_cast<double>(kLongestLine)));
        try {
            for (AllPassLine& l : lines) l.line.assign(size, 0.0);
        } catch (const std::bad_alloc&) {
            obtained = false;
        }
    }
    if (!obtained) {
        // The message is shown only when services exist; 0 is returned either way.
        if (gRun.services)
            gRun.services->prompter.Message("Error: Cannot allocate memory for arrays\n", "Internal Error",
                                            platform::Icon::Error);
        return 0;
    }

    OnePoleLowPass reflection, tone, dark;
    Derived v;
    const int channels = gRun.stereo ? 2 : 1;
    bool first = true;
    int32_t* in;
    int32_t* end;
    // kReverbHistory samples of history precede in, and the taps read them.
    while (engine::ReadNext(a, kReverbHistory, in, end) == 0) {
        if (first || gRun.paramsChanged) {
            // Lengths change in place; contents, indices and filter states stay.
            first = false;
            gRun.paramsChanged = 0;
            v = Derive(fs);
            reflection.Design(LimitCorner(5000.0, fs), fs);
            tone.Design(LimitCorner(5000.0, fs), fs);
            dark.Design(LimitCorner(2500.0, fs), fs);
            for (size_t k = 0; k < 7; ++k) lines[k].length = LineLength(v.delays.d[k]);
            lines[7].length = LineLength(v.delays.z[0]);
        }
        const auto& z = v.delays.z;
        const auto& e = v.e;
        const auto& g = v.g;
        for (int32_t* b = in; b + channels <= end; b += channels) {
            const int32_t left = b[0];
            const int32_t right = channels == 2 ? b[1] : 0;

            // Early reflections: the oldest-but-one tap is low-passed in place,
            // so every later tap reads the filtered history.
            int32_t& tap = b[-z[4]];
            tap = TruncSample(reflection(tap + 0.01));
            const double er =
                e[0] * b[-z[4]] + e[1] * b[-z[3]] + e[2] * b[-z[2]] + e[3] * b[-z[1]] + e[4] * b[-z[0]] + 0.05;

            if (channels == 1) {
                const double m = left + 0.01;
                const double u = v.tone == ReverbModel::kBright ? m : tone(m);
                const double ya = lines[0](u, g[0]);
                const double yb = lines[1](u, g[1]);
                const double yc = lines[2](u, g[2]);
                const double yd = lines[3](ya + yb + yc, g[3]);
                const double w = v.tone == ReverbModel::kDark ? dark(yd) : yd;
                const double ye = lines[4](w, g[4]);
                const double yf = lines[5](ye, g[5]);
                const double yg = lines[6](yf, g[6]);
                const double out = v.dry * m + v.wet * (yg + er);
                if (!engine::Emit(a, gRun.bypass ? left : TruncSample(out))) return 0;
            } else {
                const double l = left + 0.01;
                const double r = right + 0.01;
                const double mid = (l + r) / 2.0;
                const double u = v.tone == ReverbModel::kBright ? mid : tone(mid);
                const double ya = lines[0](u, g[0]);
                const double yb = lines[1](u, g[1]);
                const double yd = lines[3]((ya + yb) / 2.0, g[3]);
                const double w = v.tone == ReverbModel::kDark ? dark(yd) : yd;
                const double ye = lines[4](w, g[4]);
                const double yf = lines[5](w, g[5]);
                const double yg = lines[6](ye, g[6]);
                const double yh = lines[7](yf, e[4]);
                const double outL = v.dry * l + v.wet * (yh + er);
                const double outR = v.dry * r + v.wet * (yg + er);
                // With bypass on, the unprocessed samples are emitted. A failed Emit returns 0.
                if (!engine::Emit(a, gRun.bypass ? left : TruncSample(outL))) return 0;
                if (!engine::Emit(a, gRun.bypass ? right : TruncSample(outR))) return 0;
            }
        }
    }
    return 1;
}

}  // namespace korvi::effects

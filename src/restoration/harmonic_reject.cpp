#include "restoration/harmonic_reject.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "dsp/filter_sections.h"
#include "engine/run_state.h"
#include "platform/prompter.h"
#include "restoration/fft.h"
#include "wavefile/block_stream.h"

namespace korvi::restoration {

using dsp::TruncSample;
using engine::gRun;
using engine::P;

// ---- settings model ----

void HarmonicRejectSettings::Clamp() {
    frequency = std::clamp(frequency, 30, 5000);
    attenuation = std::clamp(attenuation, 1, 100);
    maxHarmonic = std::clamp(maxHarmonic, 0, 500);
    evenOnly = evenOnly == 1 ? 1 : 0;
}

void HarmonicRejectSettings::ResetToOpening() {
    frequency = 60;
    attenuation = 10;
    maxHarmonic = 200;
    evenOnly = 0;
}

void HarmonicRejectSettings::ApplyFallback() {
    frequency = 1000;
    attenuation = 50;
    maxHarmonic = 3;
}

presets::PresetValues HarmonicRejectSettings::Record() const {
    return {frequency, attenuation, maxHarmonic, evenOnly, 0, 0, 0, 0, 0, 0, 0};
}

void HarmonicRejectSettings::ApplyRecord(const presets::PresetValues& v, int count) {
    if (count > 0) frequency = v[0];
    if (count > 1) attenuation = v[1];
    if (count > 2) maxHarmonic = v[2];
    if (count > 3) evenOnly = v[3];
    Clamp();
}

engine::RunParams HarmonicRejectSettings::RunParameters() const {
    return {frequency, attenuation, maxHarmonic, evenOnly, 0, 0, 0, 0};
}

// ---- numerics ----

namespace {
constexpr int kN = kHarmonicFrame;
constexpr int kHop = kHarmonicHop;
constexpr size_t kFftWork = 6146;  // 3n + 2 for n = 2048
}  // namespace

BandEdges HarmonicBandEdges(double f0, double fs) {
    const double ratio = std::exp(0.0346575);  // 2^0.05: half of 0.1 octave
    BandEdges e{f0 / ratio, f0 * ratio};
    if (e.lo < 0.01) e.lo = 0.01;
    // Near half the rate the band keeps its 0.1-octave width below it.
    const double half = fs / 2;
    if (e.hi > half) {
        e.hi = half;
        if (e.lo >= e.hi) e.lo = e.hi / (ratio * ratio);
    }
    return e;
}

void BuildHarmonicMask(double* mask, double f0, double fs, double gain, int32_t maxHarmonic, bool even) {
    for (int k = 0; k <= kN / 2; ++k) mask[k] = 1.0;
    if (!(f0 > 0)) return;  // no harmonics of nothing
    const double binWidth = fs * 0.00048828125;
    // The fundamental itself is left to the band-reject filter.
    for (int64_t h = even ? 2 : 3; h <= maxHarmonic; h += 2) {
        const double f = static_cast<double>(h) * f0;
        if (f >= fs / 2) break;
        const int64_t k = static_cast<int64_t>(f / binWidth);
        if (k < 0 || k >= kN / 2) break;
        // A later harmonic overwrites an earlier one where their entries meet.
        mask[k] = gain;
        if (k > 0) mask[k - 1] = (gain + 1) / 2;
        mask[k + 1] = (gain + 1) / 2;
    }
}

namespace {

// Everything a run needs besides the left frame, which lives in the engine's
// scratch area.
struct Work {
    std::vector<double> store;
    double* w;
    double* norm;
    double* mask;
    double* fft;
    double* frame[2];
    double* tail[2];
    std::vector<int32_t> inputs;  // per channel: the 1024 frames before the last 1024, then the last 1024
    int32_t* previous[2];
    int32_t* latest[2];

    bool Allocate() {
        if (gRun.scratch.size() < kN * sizeof(double)) return false;
        try {
            store.assign(kN + kHop + (kN / 2 + 1) + kFftWork + kN + 2 * kHop, 0.0);
            inputs.assign(4 * kHop, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        double* p = store.data();
        w = p;
        p += kN;
        norm = p;
        p += kHop;
        mask = p;
        p += kN / 2 + 1;
        fft = p;
        p += kFftWork;
        frame[1] = p;
        p += kN;
        tail[0] = p;
        tail[1] = p + kHop;
        frame[0] = reinterpret_cast<double*>(gRun.scratch.data());
        std::fill(frame[0], frame[0] + kN, 0.0);
        for (int c = 0; c < 2; ++c) {
            previous[c] = inputs.data() + 2 * c * kHop;
            latest[c] = previous[c] + kHop;
        }
        return true;
    }
};

}  // namespace

int HarmonicRejectKernel(engine::KernelArgs& args) {
    Work k;
    if (!k.Allocate()) {
        if (gRun.services)
            gRun.services->prompter.Message("Could not allocate memory for internal arrays.", "Continuous Noise Filter",
                                            platform::Icon::Warning);
        return 0;
    }
    const int channels = gRun.stereo ? 2 : 1;
    const double fs = gRun.sampleRate;

    // Analysis and synthesis use the same window; norm undoes their
    // overlapped squares and the transforms' factor of 2048.
    for (int i = 0; i < kN; ++i) k.w[i] = 0.543478261 - 0.46 * std::cos(dsp::kTwoPi * i / 2047);
    for (int j = 0; j < kHop; ++j) k.norm[j] = 0.00048828125 / (k.w[j] * k.w[j] + k.w[j + kHop] * k.w[j + kHop]);
    RealFftInit(kN, k.fft);
    int fill = kHop;  // the first half of the first frame is silence
    bool firstFrame = true;

    double gain = 1;
    dsp::BandPassResonator band[2];
    gRun.paramsChanged = 1;

    int32_t *first, *end;
    while (ReadNext(args, 0, first, end) == 0) {
        if (gRun.paramsChanged) {
            // Mask and filter change; frames, tails and the fill position carry on.
            gRun.paramsChanged = 0;
            const double f0 = P(1);
            gain = std::pow(10.0, -P(2) * 0.05);
            const BandEdges e = HarmonicBandEdges(f0, fs);
            for (auto& b : band) {
                b.DesignBand(e.lo, e.hi, f0, fs);
                b.ClearOutputs();
            }
            BuildHarmonicMask(k.mask, f0, fs, gain, P(3), P(4) == 1);
        }
        for (int32_t* p = first; p + channels <= end; p += channels) {
            for (int c = 0; c < channels; ++c) {
                k.frame[c][fill] = p[c] * k.w[fill];
                k.latest[c][fill - kHop] = p[c];
            }
            if (++fill < kN) continue;

            for (int c = 0; c < channels; ++c) {
                double* f = k.frame[c];
                RealFftForward(kN, f, k.fft);
                // Half-complex order: the sum, then real and imaginary part of
                // each bin, then the Nyquist term; both parts of a bin share its gain.
                f[0] *= k.mask[0];
                for (int b = 1; b < kN / 2; ++b) {
                    f[2 * b - 1] *= k.mask[b];
                    f[2 * b] *= k.mask[b];
                }
                f[kN - 1] *= k.mask[kN / 2];
                RealFftBackward(kN, f, k.fft);
            }
            if (firstFrame) {
                firstFrame = false;
            } else {
                for (int j = 0; j < kHop; ++j) {
                    for (int c = 0; c < channels; ++c) {
                        const double s = (k.frame[c][j] * k.w[j] + k.tail[c][j]) * k.norm[j];
                        const double y = band[c](s);
                        double out = s - (1 - gain) * y;
                        // The input 2048 frames back lines up with this output.
                        const int32_t in = k.previous[c][j];
                        if (gRun.keepResidue) out = in - out;
                        if (gRun.bypass) out = in;
                        if (!Emit(args, TruncSample(out))) return 0;
                    }
                }
            }
            for (int c = 0; c < channels; ++c) {
                double* f = k.frame[c];
                for (int j = 0; j < kHop; ++j) k.tail[c][j] = f[kHop + j] * k.w[kHop + j];
                for (int j = 0; j < kHop; ++j) f[j] = k.latest[c][j] * k.w[j];
                std::swap(k.previous[c], k.latest[c]);
            }
            fill = kHop;
        }
    }
    if (wavefile::gStream.cancel) return 1;

    // What is still held goes out as it came in, apart from the window's
    // slight shading; if no frame was ever complete, only what was read.
    for (int i = firstFrame ? kHop : 0; i < fill; ++i)
        for (int c = 0; c < channels; ++c)
            if (!Emit(args, TruncSample(k.frame[c][i] / (k.w[i] + 0.01)))) return 0;
    return 1;
}

}  // namespace korvi::restoration

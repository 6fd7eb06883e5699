/*
 * Compresses a block stream with an optional gate stage in front and an optional de-esser that
 * splits off a low band. DynamicsModel holds seven limited integer parameters plus the de-esser
 * and gate switches, and converts them to and from preset records and the engine's parameter
 * block. DynamicsKernel reads blocks, redesigns a DynamicsState whenever parameters change, and
 * runs every sample or stereo pair through Gate, then Compress. It then writes the block with
 * EmitBlock. At each block start it publishes the previous block's final gains to the model's
 * meters.
 */
#include "effects/dynamics.h"

#include <cmath>
#include <vector>

#include "effects/block_writer.h"
#include "dsp/filter_sections.h"
#include "engine/run_state.h"

namespace korvi::effects {

using dsp::Biquad;
using dsp::LimitCorner;
using dsp::OnePoleLowPass;
using dsp::TruncSample;

// Each parameter's minimum, maximum, display scale and whether its slider is logarithmic. Any
// other value gets a 0..0 pair.
DynamicsModel::Pair DynamicsModel::PairOf(Param p) {
    switch (p) {
    case kThreshold: return {-500, 0, 10, false};
    case kRelease: return {5, 400, 100, true};
    case kRatio: return {10, 300, 10, true};
    case kAttack: return {1, 2000, 10, false};
    case kOutputLevel: return {-200, 200, 10, false};
    case kGateThreshold: return {-500, 0, 10, false};
    case kGateRatio: return {10, 300, 10, true};
    default: return {0, 0, 1, false};
    }
}

void DynamicsModel::SetValue(Param p, int value) {
    // Indexes outside the parameter list are ignored. Values are clamped to the pair's range,
    // which is what keeps zero ratios and times out of the kernel.
    if (p < 0 || p >= kParamCount) return;
    const Pair pair = PairOf(p);
    if (value < pair.minimum) value = pair.minimum;
    if (value > pair.maximum) value = pair.maximum;
    values_[static_cast<size_t>(p)] = value;
}

void DynamicsModel::ResetToOpening() {
    // Listed in Param order: -10 dB threshold, 3 s release, ratio 3, 1 ms attack, 0 dB output, -2
    // dB gate threshold, gate ratio 3.
    values_ = {-100, 300, 30, 10, 0, -20, 30};
    reserved_ = 0;
    deEsser_ = false;
    gate_ = false;
}

void DynamicsModel::ApplyFallback() {
    // Same as the opening values except a -2 dB threshold and +5 dB output level. The switches and
    // the reserved integer are left alone.
    SetValue(kThreshold, -20);
    SetValue(kRelease, 300);
    SetValue(kRatio, 30);
    SetValue(kAttack, 10);
    SetValue(kOutputLevel, 50);
    SetValue(kGateThreshold, -20);
    SetValue(kGateRatio, 30);
}

presets::PresetValues DynamicsModel::Record() const {
    return {Value(kThreshold),
            Value(kRelease),
            Value(kRatio),
            Value(kAttack),
            Value(kOutputLevel),
            reserved_,
            deEsser_ ? 1 : 0,
            Value(kGateThreshold),
            Value(kGateRatio),
            gate_ ? 1 : 0,
            0};
}

void DynamicsModel::ApplyRecord(const presets::PresetValues& v, int count) {
    const Param order[] = {kThreshold, kRelease, kRatio, kAttack, kOutputLevel};
    for (int i = 0; i < 5 && i < count; ++i) SetValue(order[i], v[static_cast<size_t>(i)]);
    // Slots 5 and 6 hold the reserved integer and the de-esser switch, which sit between the
    // compressor and gate values in the record.
    if (count > 5) reserved_ = v[5];
    if (count > 6) deEsser_ = v[6] != 0;
    if (count > 7) SetValue(kGateThreshold, v[7]);
    if (count > 8) SetValue(kGateRatio, v[8]);
    if (count > 9) gate_ = v[9] != 0;
}

// Seven values cover the compressor's five, the reserved integer and DeEsser, so the gate's values
// and switch keep what ResetToOpening gave them.
void DynamicsModel::ApplyOpeningRecord(const presets::PresetValues& values) { ApplyRecord(values, 7); }

engine::RunParams DynamicsModel::RunParameters() const {
    return {Value(kThreshold),   Value(kRelease),       Value(kRatio),     Value(kAttack),
            Value(kOutputLevel), Value(kGateThreshold), Value(kGateRatio), 0};
}

// Stores the gains for the meter getters, then notifies the listener if one is set.
void DynamicsModel::PublishMeters(double compressorGain, double gateGain) {
    compressorGain_ = compressorGain;
    gateGain_ = gateGain;
    if (meterListener_) meterListener_(compressorGain, gateGain);
}

// Gain 1 gives no bar. Gain 0.5 in a 200-pixel meter gives 100 pixels.
int DynamicsModel::MeterBarWidth(int innerWidth, double gain) { return TruncSample(innerWidth * (1.0 - gain)); }

std::array<int, 10> DynamicsModel::CompressorScaleLabels() {
    std::array<int, 10> labels{};
    for (int k = 1; k <= 10; ++k)
        labels[static_cast<size_t>(k - 1)] = static_cast<int>(-20.0 * std::log10((k * 3276) / 32767.0));
    return labels;
}

std::array<int, 5> DynamicsModel::GateScaleLabels() {
    std::array<int, 5> labels{};
    for (int j = 1; j <= 5; ++j)
        labels[static_cast<size_t>(j - 1)] = static_cast<int>(20.0 * std::log10((j * 6553) / 32767.0));
    return labels;
}

namespace {

constexpr double kDeEsserCorner = 4000.0;

// Everything the kernel keeps for one run.
struct DynamicsState {
    // Coefficients.
    double threshold = 1.0, inverseRatio = 1.0, outputGain = 1.0, gateThreshold = 1.0, gateRatio = 1.0;
    double releaseFactor = 0.0, gateFallFactor = 0.0;
    bool deEsser = false, gate = false;
    // Filters and envelopes.
    OnePoleLowPass compressorSmoothing, gateSmoothing;
    Biquad split[2];  // the de-esser's: a second-order Butterworth low-pass
    double envelope = 0.0, gateEnvelope = 0.0;
    double compressorGain = 1.0, gateGain = 1.0;

    void Design(const engine::RunParams& p, double fs, const DynamicsModel& model) {
        // Tenths of dB to linear amplitude: -100 (-10 dB) gives about 0.316.
        threshold = std::pow(10.0, p[0] * 0.1 * 0.05);
        const double release = p[1] * 0.01;
        // Ratio in tenths, inverted: 30 gives 1/3.
        inverseRatio = 10.0 / p[2];
        const double attack = p[3] * 0.0001;
        outputGain = std::pow(10.0, p[4] * 0.1 * 0.05);
        gateThreshold = std::pow(10.0, p[5] * 0.1 * 0.05);
        gateRatio = p[6] * 0.1;
        // The envelope falls to 0.38 of its level after the release time. The gate's fall uses the
        // attack time.
        releaseFactor = std::pow(0.38, 1.0 / (release * fs));
        gateFallFactor = std::pow(0.38, 1.0 / (attack * fs));
        // At low rates a corner could reach half the sample rate, where these
        // sections turn unstable; they are held just below it.
        compressorSmoothing.Design(LimitCorner(1.0 / attack, fs), fs);
        gateSmoothing.Design(LimitCorner(1.0 / release, fs), fs);
        for (auto& s : split) s.DesignButterworth(false, LimitCorner(kDeEsserCorner, fs), fs);
        deEsser = model.DeEsser();
        gate = model.Gate();
    }

    // Gate stage on the detector value; returns the detector after the gate.
    double Gate(double d) {
        if (!gate) {
            gateGain = 1.0;
            return d;
        }
        const double s = gateSmoothing(std::fabs(d));
        // Both candidates first: a select, not a branch that noise mispredicts.
        const double fall = gateEnvelope * gateFallFactor;
        gateEnvelope = s >= gateEnvelope ? s : fall;
        double delta = gateThreshold - gateEnvelope;
        // A negative or NaN difference becomes a tiny positive one, so an envelope above the gate
        // threshold gives a gain of about 1.
        if (!(delta >= 0)) delta = 0.000001;
        // With the envelope at 0, delta equals the threshold and the gain becomes 2/(1 +
        // gateRatio): a ratio of 3 gives 0.5.
        gateGain = (delta + gateThreshold) / (gateThreshold + delta * gateRatio);
        return d * gateGain;
    }

    void Compress(double d) {
        const double s = compressorSmoothing(std::fabs(d));
        const double fall = envelope * releaseFactor;
        envelope = s >= envelope ? s : fall;
        double delta = envelope - threshold;
        if (!(delta >= 0)) delta = 0.000001;
        // Below the threshold the gain stays about 1. With threshold 0.316, envelope 0.632 and
        // ratio 3, the gain is (0.316 + 0.105)/0.632 ≈ 0.67.
        compressorGain = (threshold + delta * inverseRatio) / (threshold + delta);
    }
};

// Parameters whose values could break the formulas (a zero ratio or time)
// are limited to the ranges the dialog's pairs allow.
engine::RunParams LimitedParameters(const engine::RunParams& p) {
    // A fresh model clamps each value through SetValue, so the run never divides by a zero ratio
    // or a zero time.
    DynamicsModel m;
    for (int i = 0; i < DynamicsModel::kParamCount; ++i)
        m.SetValue(static_cast<DynamicsModel::Param>(i), p[static_cast<size_t>(i)]);
    return m.RunParameters();
}

}  // namespace

int DynamicsKernel(engine::KernelArgs& a, DynamicsModel* model) {
    // Without a model the local one's opening state applies: de-esser and gate off, and the meters
    // go nowhere.
    DynamicsModel closed;
    if (!model) model = &closed;

    const double fs = engine::gRun.sampleRate;
    const bool stereo = engine::gRun.stereo != 0;
    DynamicsState st;
    // The block's results are computed first and written afterwards, which
    // keeps the arithmetic free of the writer's calls.
    std::vector<int32_t> result(wavefile::kBlockSamples);
    bool changed = true;
    int32_t* first;
    int32_t* end;
    while (engine::ReadNext(a, 0, first, end) == 0) {
        // Published before this block's processing, so the meters show the gains reached at the
        // end of the previous block.
        model->PublishMeters(st.compressorGain, st.gateGain);
        if (changed || engine::gRun.paramsChanged) {
            changed = false;
            engine::gRun.paramsChanged = 0;
            // Filter and envelope state carry across redesigns. Only the coefficients and switches
            // are replaced.
            st.Design(LimitedParameters(engine::gRun.params), fs, *model);
        }
        const size_t count = static_cast<size_t>(end - first);
        int32_t* out = result.data();
        if (!stereo) {
            for (size_t i = 0; i < count; ++i) {
                const double x = first[i];
                // Detector scaled to about ±1. The 0.01 offset keeps the input to the filters from
                // being exactly zero.
                double d = st.Gate((x + 0.01) / 32768);
                double lp = 0.0;
                if (st.deEsser) {
                    // In mono the low band is split from the gated input, while the high band x -
                    // lp uses the ungated sample.
                    lp = st.split[0](st.gateGain * (x + 0.01));
                    d = (x - lp) / 32768;
                }
                st.Compress(d);
                // With the de-esser, the low band gets the output and gate gains, while only the
                // high band is compressed.
                const double y = st.deEsser ? st.outputGain * st.gateGain * lp + st.compressorGain * (x - lp)
                                            : st.outputGain * st.compressorGain * st.gateGain * x;
                out[i] = TruncSample(y);
            }
        } else {
            for (size_t i = 0; i + 1 < count; i += 2) {
                const double l = first[i];
                const double r = first[i + 1];
                // The stereo detector is the scaled sum of both channels, so one pair of gains
                // acts on both and the stereo image stays linked.
                double d = st.Gate((l + r + 0.01) / 65536);
                double lpL = 0.0, lpR = 0.0;
                if (st.deEsser) {
                    lpL = st.split[0](l + 0.01);
                    lpR = st.split[1](r + 0.01);
                    // The high part of both channels drives the compressor, scaled by the gate
                    // gain.
                    d = st.gateGain * ((l - lpL) + (r - lpR)) / 65536;
                }
                st.Compress(d);
                double yl, yr;
                if (st.deEsser) {
                    yl = st.outputGain * st.gateGain * lpL + st.compressorGain * (l - lpL);
                    yr = st.outputGain * st.gateGain * lpR + st.compressorGain * (r - lpR);
                } else {
                    yl = st.outputGain * st.compressorGain * st.gateGain * l;
                    yr = st.outputGain * st.compressorGain * st.gateGain * r;
                }
                out[i] = TruncSample(yl);
                out[i + 1] = TruncSample(yr);
            }
        }
        if (!EmitBlock(a, first, out, count)) return 0;
    }
    return 1;
}

}  // namespace korvi::effects

/*
 * Holds the valve effect's six settings, an advanced flag whose simple layout overrides some of
 * them, and the kernel that shapes sound through one of the ValveCurve transfer curves. The
 * settings reach the kernel as run parameters P(1..6), in the order mix, detail, operating point,
 * drive, tube, spectrum, and Derive turns them into filter corners, a drive gain and a normalising
 * gain. On each sample, a high-pass split takes the part above the corner, an envelope of that
 * part tames the drive, the curve shapes it around the operating point, and the result is mixed
 * back with the untouched low part. Before each block, the range the operating point swept in the
 * previous block goes to the meter hook.
 */
#include "effects/valve_amp.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "dsp/filter_sections.h"
#include "engine/run_state.h"
#include "platform/settings.h"
#include "wavefile/block_stream.h"

namespace korvi::effects {

using engine::gRun;
using dsp::BiquadHighPass;
using dsp::LimitCorner;
using dsp::OnePoleHighPass;
using dsp::OnePoleLowPass;
using dsp::TruncSample;

// ---- settings model ----

ValveModel::ValveModel(bool advanced) : advanced_(advanced) { ResetToOpening(); }

void ValveModel::ResetToOpening() {
    mix_ = 75;
    detail_ = 25;
    operatingPoint_ = 50;
    drive_ = 50;
    tube_ = 0;
    spectrum_ = kSweet;
    // Without a "Default" entry the simple layout still holds its values.
    if (!advanced_) ApplySimpleLayout();
}

void ValveModel::ApplyFallback() {
    // The fallback leaves tube and spectrum as they are.
    mix_ = 50;
    detail_ = 50;
    operatingPoint_ = 50;
    drive_ = 30;
}

presets::PresetValues ValveModel::Record() const {
    return {mix_, detail_, operatingPoint_, drive_, tube_, spectrum_, 0, 0, 0, 0, 0};
}

void ValveModel::ApplyRecord(const presets::PresetValues& v, int count) {
    // A shorter record leaves the later settings unchanged.
    if (count > 0) SetMix(v[0]);
    if (count > 1) SetDetail(v[1]);
    if (count > 2) SetOperatingPoint(v[2]);
    if (count > 3) SetDrive(v[3]);
    if (count > 4) SetTube(v[4]);
    if (count > 5) SetSpectrum(v[5]);
}

void ValveModel::ApplyOpeningRecord(const presets::PresetValues& v) {
    // The simple layout is reapplied after the record, so an opening preset cannot carry advanced
    // values into the simple layout.
    ResetToOpening();
    ApplyRecord(v, 6);
    if (!advanced_) ApplySimpleLayout();
}

engine::RunParams ValveModel::RunParameters() const {
    return {mix_, detail_, operatingPoint_, drive_, tube_, spectrum_, 0, 0};
}

// Mix and drive start at 1; the operating point is signed.
void ValveModel::SetMix(int v) { mix_ = std::clamp(v, 1, 100); }
void ValveModel::SetDetail(int v) { detail_ = std::clamp(v, 0, 100); }
void ValveModel::SetOperatingPoint(int v) { operatingPoint_ = std::clamp(v, -100, 100); }
void ValveModel::SetDrive(int v) { drive_ = std::clamp(v, 1, 100); }
void ValveModel::SetTube(int v) { tube_ = std::clamp(v, 0, 7); }
void ValveModel::SetSpectrum(int v) { spectrum_ = std::clamp(v, 0, 2); }

void ValveModel::SetAdvanced(bool on) {
    // Turning advanced on keeps the values the simple layout forced. Only turning it off overrides
    // them.
    advanced_ = on;
    if (!advanced_) ApplySimpleLayout();
}

void ValveModel::ApplySimpleLayout() {
    // Tube, detail and operating point are pinned, and full range falls back to warm.
    detail_ = 15;
    operatingPoint_ = 50;
    tube_ = 1;
    if (spectrum_ == kFullRange) spectrum_ = kWarm;
}

void ValveModel::LoadAdvanced(const platform::IniFile& settings) {
    // A missing key reads as 0, which selects the simple layout.
    SetAdvanced(settings.ReadInt("TubeSound", "Advanced", 0) != 0);
}

bool ValveModel::SaveAdvanced(platform::IniFile& settings) const {
    return settings.WriteInt("TubeSound", "Advanced", advanced_ ? 1 : 0);
}

// ---- transfer curves ----

namespace {

// c[0] + c[1] u + c[2] u^2 + ..., term by term in that order.
template <size_t N>
double Polynomial(const std::array<double, N>& c, double u) {
    double y = c[0];
    double power = 1.0;
    for (size_t i = 1; i < N; ++i) {
        power = power * u;
        y = y + c[i] * power;
    }
    return y;
}

}  // namespace

// Each curve clamps its input, so its output is flat outside that range. Most curves shift the
// input by p, curve 6 uses p as a blend, and curves 5 and 7 ignore p altogether.
double ValveCurve(int index, double x, double p) {
    switch (index) {
    case 0: {
        // For example, x + p = 0.5 gives u = 0.1 − 0.25 = −0.15.
        const double u = std::clamp(0.1 - (x + p) * 0.5, -0.4, 0.6);
        return Polynomial<7>({0.3833, -2.3046, 2.0504, 8.8085, -10.585, -13.751, 17.338}, u);
    }
    case 1: {
        const double u = std::clamp(-(x + p) * 0.5 - 0.4, -0.9, 0.1);
        return Polynomial<6>({0.1584, -3.0246, -4.156, -2.5713, -0.4509, 0.1386}, u);
    }
    case 2: {
        const double u = std::clamp(-(x + p) * 0.5 - 0.4, -0.9, 0.1);
        return Polynomial<7>({0.1272, -1.7053, 2.5421, 23.276, 60.829, 67.826, 27.132}, u);
    }
    case 3: {
        const double u = std::clamp(-(x + p) * 0.5 - 0.5, -1.0, 0.0);
        return Polynomial<6>({0.081, 0.2699, -1.119, -12.799, -16.31, -5.8861}, u);
    }
    case 4: {
        const double u = std::clamp(0.5 - (x + p) * 0.5, 0.0, 1.0);
        return Polynomial<4>({-0.1053, -2.6452, 2.889, -1.2186}, u);
    }
    case 5: {
        const double u = std::clamp(-0.5 * x, -0.5, 0.5);
        return Polynomial<6>({2e-16, -1.886, -8e-15, 6.3889, 3e-14, -11.491}, u);
    }
    case 6: {
        // For x ≥ 0, m = 0. For negative x the first factor doubles to 2x.
        const double m = x < 0.0 ? x : 0.0;
        return -0.1 * ((x + m) * (p + x * (1.0 - p)) - x);
    }
    case 7: {
        const double u = std::clamp(x, -0.5, 0.5);
        return Polynomial<7>({-0.0002, 2.0992, -0.0017, -7.6713, 0.0415, 13.102, -0.1293}, u);
    }
    default: {
        const double u = std::clamp(0.3 - (x + p) * 0.5, -0.2, 0.8);
        return Polynomial<6>({0.7534, -2.348, -0.8811, 13.151, -19.519, 9.2432}, u);
    }
    }
}

// ---- kernel ----

namespace {

// The last range shown, returned by LastValveMeterRange.
ValveMeterRange gLastMeter;

void ShowMeter(const ValveMeterRange& range) {
    gLastMeter = range;
    // A copy: the meter may close the dialog whose guard holds it.
    if (const ValveMeterHook hook = ValveMeterHooks().Current()) hook(range);
}

struct ChannelState {
    BiquadHighPass split;
    OnePoleLowPass envelope;
    OnePoleHighPass output;
};

struct Derived {
    int tube = 0;
    double p = 0, c = 0, g = 0, y0 = 0, n = 0, wet = 0, dry = 0;
    double f1 = 0, f2 = 0;
};

Derived Derive() {
    Derived v;
    const int mix = engine::P(1), detail = engine::P(2), op = engine::P(3), drive = engine::P(4);
    v.tube = engine::P(5);
    const int mode = std::clamp(engine::P(6), 0, 2);
    switch (mode) {
    // Sweet splits at 2500 Hz and warm at 700 Hz. Full range splits at 20 Hz, so nearly the whole
    // signal is shaped.
    case ValveModel::kSweet: v.f1 = 2500, v.f2 = 500; break;
    case ValveModel::kWarm: v.f1 = 700, v.f2 = 200; break;
    default: v.f1 = 20, v.f2 = 10; break;
    }
    if (mode == ValveModel::kFullRange) {
        // Full range ignores detail (c = 0), and mix 100 gives wet 0.707 and dry 0. In the other
        // modes mix 75 gives wet 0.75 and dry 0.625.
        v.c = 0.0;
        v.wet = mix * 0.00707;
        v.dry = 1.0 - mix * 0.01;
    } else {
        v.c = detail * 0.0033333333333333335;
        v.wet = mix * 0.01;
        v.dry = 1.0 - v.wet / 2.0;
    }
    // Curves 5 and 7 do not use p, so p = 0 keeps the meter centred.
    v.p = (v.tube == 5 || v.tube == 7) ? 0.0 : op * 0.01;
    // Drive is scaled to the sample range: drive 50 gives 5/32767 ≈ 1.53e-4 per sample unit.
    v.g = drive * 0.1 / 32767.0;
    // y0 is subtracted later, so silence comes out as zero.
    v.y0 = ValveCurve(v.tube, 0.0, v.p);
    const double up = ValveCurve(v.tube, 0.2, v.p);
    const double down = ValveCurve(v.tube, -0.2, v.p);
    // The mean absolute secant slope over ±0.2 around zero. With n = 2/(g·slope), a small input h
    // gives o of about ±2h. The 1e-100 keeps the division finite for a flat curve.
    const double slope = (std::fabs(5.0 * (up - v.y0)) + std::fabs(-5.0 * (down - v.y0))) * 0.5;
    v.n = 2.0 / (v.g * slope + 1e-100);
    return v;
}

}  // namespace

platform::HookStack<ValveMeterHook>& ValveMeterHooks() {
    // A function-local static, built on first use.
    static platform::HookStack<ValveMeterHook> hooks;
    return hooks;
}
void SetValveMeterHook(ValveMeterHook hook) { ValveMeterHooks().SetBase(std::move(hook)); }
ValveMeterRange LastValveMeterRange() { return gLastMeter; }

int ValveKernel(engine::KernelArgs& a) {
    const double fs = gRun.sampleRate;
    const int channels = gRun.stereo ? 2 : 1;
    std::array<ChannelState, 2> state;
    // The envelope corner is fixed at 150 Hz and designed only once.
    for (ChannelState& s : state) s.envelope.Design(LimitCorner(150.0, fs), fs);
    Derived v;
    ValveMeterRange range;
    bool first = true;
    int32_t* in;
    int32_t* end;
    while (engine::ReadNext(a, 1024, in, end) == 0) {
        if (first || gRun.paramsChanged) {
            gRun.paramsChanged = 0;
            v = Derive();
            // Filter states carry on; only their coefficients follow the change.
            for (ChannelState& s : state) {
                s.split.Design(LimitCorner(v.f1, fs), fs);
                s.output.Design(LimitCorner(v.f2, fs), fs);
            }
            // The range starts at p only on the first block. After that it is reset each block,
            // after being shown.
            if (first) range = {v.p, v.p};
            first = false;
        }
        // Shows the range of the previous block; the first block shows {p, p}.
        ShowMeter(range);
        range = {v.p, v.p};
        for (int32_t* b = in; b + channels <= end; b += channels) {
            for (int ch = 0; ch < channels; ++ch) {
                ChannelState& s = state[static_cast<size_t>(ch)];
                const int32_t x = b[ch];
                const double h = s.split(x + 0.01);
                const double env = s.envelope(std::fabs(h));
                // Detail compresses the drive as the envelope grows. With c = 0, k = h·g. With
                // detail 25, c ≈ 0.0833, so an envelope of 1200 makes the denominator 200 and
                // halves k.
                const double k = h * v.g * 100.0 / (v.c * env + 100.0);
                const double at = v.p + k;
                range.low = std::min(range.low, at);
                range.high = std::max(range.high, at);
                const double o = (ValveCurve(v.tube, k, v.p) - v.y0) * v.n;
                // The output high-pass at f2 removes the offset the curve adds.
                const double q = s.output(v.wet * o);
                // x − h is the part below the split corner and passes untouched; the dry share of
                // h and the wet shaped signal are added to it.
                const double out = (x - h) + v.dry * h + v.wet * q;
                if (!engine::Emit(a, gRun.bypass ? x : TruncSample(out))) return 0;
            }
        }
    }
    // At the end of the run the meter returns to p.
    ShowMeter({v.p, v.p});
    return 1;
}

}  // namespace korvi::effects

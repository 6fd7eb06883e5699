/*
 * Implements the file-conversion model and its sample kernel. The dialog's radio index maps
 * through a fixed table to a conversion type, which the model stores and reports as the run's
 * channel mode. Two gains in tenths of dB are clamped to [kMinGain, kMaxGain] and passed as P1 and
 * P2. ConversionKernel turns those into linear factors with Factor and walks each block the reader
 * returns, emitting one or two output samples per input frame depending on the mode. Records hold
 * left gain, right gain and type; ApplyRecord selects the radio first because SelectRadio resets
 * both gains.
 */
#include "restoration/conversion.h"

#include <cmath>

#include "engine/run_state.h"

namespace korvi::restoration {
namespace {

// Radio buttons in dialog order and the conversion each selects.
constexpr int kTypeOfRadio[ConversionModel::kRadioButtons] = {2, 4, 5, 6, 3, 9, 8, 0, 1};
// Indexed exactly like kTypeOfRadio, so label i names the conversion that TypeForRadio(i) returns.
const char* const kLabels[ConversionModel::kRadioButtons] = {
    "&Mono (L+R)", "Mono (Left only)", "Mono (Right only)", "Mono (L-R)",
    "Stereo",      "Stereo (Reverse)", "L= L+R, R= L-R",    "M&ono",
    "Stereo"};

// Clamps to the model's range, for example -1000 becomes -960 and 150 becomes 100; values inside
// the range pass unchanged.
int LimitGain(int tenths) {
    return tenths < ConversionModel::kMinGain
               ? ConversionModel::kMinGain
               : (tenths > ConversionModel::kMaxGain ? ConversionModel::kMaxGain : tenths);
}

// Double to sample, truncated toward zero; out-of-range values saturate (the
// writer clips them) and NaN becomes 0.
int32_t Truncate(double v) {
    // Only NaN compares unequal to itself.
    if (!(v == v)) return 0;
    // The bounds are checked before the cast because converting an out-of-range double to int32_t
    // is undefined behaviour.
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

// An index outside 0..8 falls back to the first entry, the same conversion as "Mono (L+R)".
int ConversionModel::TypeForRadio(int index) {
    return index >= 0 && index < kRadioButtons ? kTypeOfRadio[index] : kTypeOfRadio[0];
}

// Linear search; the first matching button wins, and a type not in the table selects button 0.
int ConversionModel::RadioForType(int type) {
    for (int i = 0; i < kRadioButtons; ++i)
        if (kTypeOfRadio[i] == type) return i;
    return 0;
}

const char* ConversionModel::RadioLabel(int index) { return index >= 0 && index < kRadioButtons ? kLabels[index] : ""; }

// tenths * 0.005 equals dB / 20, so this is the amplitude ratio: 0 gives 1.0, -60 (-6.0 dB) gives
// about 0.501, and 100 (+10.0 dB) gives about 3.162.
double ConversionModel::Factor(int tenths) { return std::pow(10.0, tenths * 0.005); }

void ConversionModel::ResetToOpening() {
    type_ = TypeForRadio(0);
    left_ = right_ = 0;
    leftShown_ = rightShown_ = true;
}

// Slots 0 and 1 hold the gains and slot 2 the type; the remaining eight slots are zero.
presets::PresetValues ConversionModel::Record() const { return {left_, right_, type_, 0, 0, 0, 0, 0, 0, 0, 0}; }

void ConversionModel::ApplyRecord(const presets::PresetValues& v, int count) {
    // The type is applied first because SelectRadio zeroes both gains (or sets them to -60).
    // Setting the record's gains afterwards lets the stored values win. A record with only two
    // values leaves the current type unchanged.
    if (count > 2) SelectRadio(RadioForType(v[2]));
    if (count > 0) SetLeftGain(v[0]);
    if (count > 1) SetRightGain(v[1]);
}

engine::RunParams ConversionModel::RunParameters() const { return {left_, right_, 0, 0, 0, 0, 0, 0}; }

void ConversionModel::SelectRadio(int index) {
    type_ = TypeForRadio(index);
    left_ = right_ = 0;
    leftShown_ = rightShown_ = true;
    switch (type_) {
    case engine::kStereoToMonoSum: left_ = right_ = -60; break;
    case engine::kStereoToLeft: rightShown_ = false; break;
    case engine::kStereoToRight: leftShown_ = false; break;
    default: break;
    }
}

void ConversionModel::SetLeftGain(int tenths) { left_ = LimitGain(tenths); }
void ConversionModel::SetRightGain(int tenths) { right_ = LimitGain(tenths); }

int ConversionKernel(engine::KernelArgs& a) {
    // The factors are computed once up front and then only recomputed when the run reports a
    // parameter change.
    double g1 = ConversionModel::Factor(engine::P(1));
    double g2 = ConversionModel::Factor(engine::P(2));
    const int type = engine::gRun.channelMode;
    const bool stereoIn = engine::gRun.stereo != 0;
    int32_t* first;
    int32_t* end;
    auto emit = [&a](double v) { return engine::Emit(a, Truncate(v)); };
    // ReadNext fills [first, end) with the next block from input 0 and returns 0 while data
    // remains. Any other result ends the loop and the kernel reports success.
    while (engine::ReadNext(a, 0, first, end) == 0) {
        if (engine::gRun.paramsChanged) {
            engine::gRun.paramsChanged = 0;
            g1 = ConversionModel::Factor(engine::P(1));
            g2 = ConversionModel::Factor(engine::P(2));
        }
        // Mono input emits one sample per input sample, or two (left with g1, right with g2) when
        // converting mono to stereo.
        if (!stereoIn) {
            for (int32_t* p = first; p < end; ++p) {
                const double x = *p;
                // Bypass is read per sample, so toggling it takes effect in the middle of a block.
                const bool bypass = engine::gRun.bypass != 0;
                // A failed Emit stops the kernel at once with 0.
                if (!emit(bypass ? x : g1 * x)) return 0;
                if (type == engine::kMonoToStereo && !emit(bypass ? x : g2 * x)) return 0;
            }
            continue;
        }
        // Samples are consumed as interleaved left/right pairs. The p + 1 < end test drops a
        // trailing unpaired sample rather than reading past the block.
        for (int32_t* p = first; p + 1 < end; p += 2) {
            const double l = p[0];
            const double r = p[1];
            const bool bypass = engine::gRun.bypass != 0;
            bool ok;
            switch (type) {
            case engine::kStereoToStereo: ok = emit(bypass ? l : g1 * l) && emit(bypass ? r : g2 * r); break;
            case engine::kStereoToLeft: ok = emit(bypass ? l : g1 * l); break;
            case engine::kStereoToRight: ok = emit(bypass ? r : g2 * r); break;
            // Outside bypass this is a weighted difference, so with both gains at 0 dB it emits l
            // - r.
            case engine::kStereoToMonoDiff: ok = emit(bypass ? l + r : g1 * l - g2 * r); break;
            case engine::kStereoSumDiff:
                ok = bypass ? emit(g2 * l) && emit(g1 * r) : emit(g1 * l - g2 * r) && emit(g1 * l + g2 * r);
                break;
            case engine::kStereoSwap: ok = bypass ? emit(g2 * l) && emit(g1 * r) : emit(g2 * r) && emit(g1 * l); break;
            // Any mode the switch does not name is treated as a weighted sum to one channel.
            default:  // Mono (L+R), and any mode no dialog issues
                ok = emit(bypass ? l + r : g1 * l + g2 * r);
                break;
            }
            if (!ok) return 0;
        }
    }
    return 1;
}

}  // namespace korvi::restoration

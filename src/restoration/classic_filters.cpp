/*
 * Describes seven filter dialogs: their parameter ranges, preset sections, operation codes and
 * starting values. It holds one dialog's settings, which move to and from preset records and run
 * parameters, and supplies the kernels that process audio. Each kernel loops for as long as
 * ReadNext returns 0, reading samples behind first as history, and returns 0 as soon as Emit
 * refuses a sample, or 1 once reading ends. Parameters come through P(n), and a kernel rebuilds
 * its state between blocks when gRun.paramsChanged is set. Stereo blocks are interleaved, so a
 * channel's neighbour is two samples away.
 */
#include "restoration/classic_filters.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "dsp/filter_sections.h"
#include "engine/fp_check.h"
#include "engine/run_state.h"

namespace korvi::restoration {

using engine::gRun;
using engine::P;
using dsp::ButterworthSection;
using dsp::TruncSample;

namespace {

constexpr FilterParam kFreq{"Frequency", 5, 20000, true, 1};
// These two parameters have empty labels; they only give the range the second value is clamped to
// when a variant shows one parameter.
constexpr FilterParam kHiddenFreq{"", 5, 20000, true, 1};
constexpr FilterParam kHiddenCount{"", 1, 200, false, 1};

const std::array<FilterVariant, 7> kVariants = {{
    {32775, "Lowpass Filter", "LowPass", engine::kOpLowPass, kFreq, false, kHiddenFreq, true, false, false, 1000,
     2000},
    {32776, "Highpass Filter", "HiPass", engine::kOpHighPass, kFreq, false, kHiddenFreq, true, false, false, 1000,
     2000},
    {32777, "Bandpass Filter", "BandPassSet", engine::kOpBandPass, {"Low Freq", 5, 20000, true, 1}, true,
     {"High Freq", 5, 20000, true, 1}, true, false, false, 1000, 2000},
    {32778, "Averaging Filter", "Averaging", engine::kOpAveraging, {"Samples", 2, 100, false, 1}, false,
     kHiddenCount, false, true, false, 1000, 200},
    {32779, "Median Filter", "Median", engine::kOpMedian, {"Samples", 3, 20, false, 1}, false, kHiddenCount, false,
     true, false, 1000, 200},
    {32815, "Notch Filter", "Notch", engine::kOpNotch, {"Center Freq", 5, 19000, true, 1}, true,
     {"Bandwidth (Oct)", 1, 200, true, 100}, false, true, true, 1000, 200},
    {32816, "MMSqerr Filter", "MMSQSet", engine::kOpMMSqerr, {"Cycles", 3, 100, false, 1}, true,
     {"History", 1, 200, false, 1}, false, true, false, 1000, 15},
}};

// Keeps a value inside the parameter's min..max.
int32_t ClampTo(int32_t v, const FilterParam& p) { return std::clamp(v, p.min, p.max); }

// Same-channel neighbour step in a block: 2 for interleaved stereo.
int Step() { return gRun.stereo ? 2 : 1; }

}  // namespace

// One label per slope value 0..2, the range Clamp allows.
const char* const kSlopeLabels[3] = {"6dB/Octave", "12dB/Octave", "18dB/Octave"};

const std::array<FilterVariant, 7>& FilterVariants() { return kVariants; }

const FilterVariant* FindFilterVariant(int type) {
    for (const auto& v : kVariants)
        if (v.type == type) return &v;
    return nullptr;
}

FilterSettings::FilterSettings(int type) : variant_(FindFilterVariant(type)) {
    // An unknown type falls back to the first variant, so variant_ is never null.
    if (!variant_) variant_ = &kVariants[0];
    ResetToOpening();
}

void FilterSettings::Clamp() {
    first = ClampTo(first, variant_->first);
    second = ClampTo(second, variant_->second);
    slope = std::clamp(slope, 0, 2);
}

void FilterSettings::ResetToOpening() {
    slope = 0;
    first = variant_->firstStart;
    second = variant_->secondStart;
    Clamp();
}

// Sets the same pair whatever the variant.
void FilterSettings::ApplyFallback() {
    first = 1000;
    second = 200;
}

// The slope goes third and the eight unused fields are zero.
presets::PresetValues FilterSettings::Record() const { return {first, second, slope, 0, 0, 0, 0, 0, 0, 0, 0}; }

void FilterSettings::ApplyRecord(const presets::PresetValues& values, int count) {
    // Only the first count values are taken; e.g. count 2 keeps the current slope.
    if (count > 0) first = values[0];
    if (count > 1) second = values[1];
    if (count > 2) slope = values[2];
    Clamp();
}

void FilterSettings::ApplyOpeningRecord(const presets::PresetValues& values) {
    // The dialog reads "Default" on opening but keeps its own starting values
    // for what the variant does not take from it; the slope always starts at 0.
    ResetToOpening();
    if (variant_->openingTakesFirst) first = values[0];
    if (variant_->openingTakesSecond) second = values[1];
    Clamp();
}

// Same order as the kernels' reads: P(1) goes to the slope order, and P(2) and P(3) are first and
// second.
engine::RunParams FilterSettings::RunParameters() const { return {slope, first, second, 0, 0, 0, 0, 0}; }

int LowHighPassKernel(engine::KernelArgs& args) {
    const bool highPass = gRun.operationType == engine::kOpHighPass;
    ButterworthSection ch[2];
    // Forces a design before the first block.
    gRun.paramsChanged = 1;
    int32_t *first, *end;
    while (ReadNext(args, 0, first, end) == 0) {
        if (gRun.paramsChanged) {
            gRun.paramsChanged = 0;
            const double fs = gRun.sampleRate;
            double fc = P(2);
            // Example: at 32000 Hz, a 20000 Hz cutoff is at or above 16000, so it becomes 15200.
            if (P(2) >= static_cast<int32_t>(gRun.sampleRate / 2)) fc = 0.475 * fs;
            const int order = OrderForSlope(P(1));
            // Both channels get the same design but keep separate filter state.
            for (auto& c : ch) c.Design(highPass, order, fc, fs);
        }
        const int step = Step();
        for (int32_t* p = first; p < end; p += step) {
            for (int c = 0; c < step; ++c) {
                const int32_t x = p[c];
                const double y = ch[c](x + 0.01);
                // Bypass still runs the filter, so its state tracks the input and switching back
                // causes no jump.
                if (!Emit(args, gRun.bypass ? x : TruncSample(y))) return 0;
            }
        }
    }
    return 1;
}

int BandPassKernel(engine::KernelArgs& args) {
    ButterworthSection hp[2], lp[2];
    gRun.paramsChanged = 1;
    int32_t *first, *end;
    while (ReadNext(args, 0, first, end) == 0) {
        if (gRun.paramsChanged) {
            gRun.paramsChanged = 0;
            const double fs = gRun.sampleRate;
            // Unlike the single low pass, an edge of exactly half the rate stays.
            const double half = static_cast<double>(gRun.sampleRate / 2);
            // Example: at 32000 Hz, an edge of 16000 is kept, and only 16001 or more becomes
            // 15200.
            const double lo = P(2) > half ? 0.475 * fs : P(2);
            const double hi = P(3) > half ? 0.475 * fs : P(3);
            const int order = OrderForSlope(P(1));
            for (int c = 0; c < 2; ++c) {
                // A high pass at the low edge feeds a low pass at the high edge.
                hp[c].Design(true, order, lo, fs);
                lp[c].Design(false, order, hi, fs);
            }
        }
        const int step = Step();
        for (int32_t* p = first; p < end; p += step) {
            for (int c = 0; c < step; ++c) {
                const int32_t x = p[c];
                const double y = lp[c](hp[c](x + 0.01));
                if (!Emit(args, gRun.bypass ? x : TruncSample(y))) return 0;
            }
        }
    }
    return 1;
}

int NotchKernel(engine::KernelArgs& args) {
    dsp::BandPassResonator band[2];
    gRun.paramsChanged = 1;
    int32_t *first, *end;
    while (ReadNext(args, 8, first, end) == 0) {
        if (gRun.paramsChanged) {
            gRun.paramsChanged = 0;
            const double fs = gRun.sampleRate;
            const double f0 = P(2);
            // Half the bandwidth in octaves as a frequency ratio.
            const double r = engine::CheckedExp(P(3) * 0.01 * dsp::kHalfOctaveLog);
            double upper = f0 * r;
            double lower = f0 / r;
            if (lower < 0.01) {
                lower = 0.01;
            } else if (upper > fs / 2) {
                upper = fs / 2;
                lower = 2 * f0 - upper;  // keeps the band symmetric about f0
            }
            for (auto& b : band) {
                b.DesignBand(lower, upper, f0, fs);
                // Each redesign starts the resonators from cleared outputs.
                b.ClearOutputs();
            }
        }
        const int step = Step();
        for (int32_t* p = first; p < end; p += step) {
            for (int c = 0; c < step; ++c) {
                const int32_t x = p[c];
                // The same channel's sample two frames back, read from the history area.
                const int32_t x2 = p[c - 2 * step];
                // Subtracting the band-passed signal from the input leaves the notch.
                const double out = x + 0.01 - band[c](x + 0.01, x2);
                if (!Emit(args, gRun.bypass ? x : TruncSample(out))) return 0;
            }
        }
    }
    return 1;
}

namespace {
// Window lengths beyond what the reader's history area can hold would read
// outside it; zero or negative lengths would divide by zero.
int32_t SafeWindow(int32_t n) { return std::clamp(n, 1, 2048); }
}  // namespace

int AveragingKernel(engine::KernelArgs& args) {
    int32_t n = SafeWindow(P(2));
    // The window length is already read, so no change is pending at the start.
    gRun.paramsChanged = 0;
    int32_t *first, *end;
    while (ReadNext(args, 8 * n, first, end) == 0) {
        if (gRun.paramsChanged) {
            gRun.paramsChanged = 0;
            n = SafeWindow(P(2));
        }
        if (!gRun.stereo) {
            for (int32_t* p = first; p < end; ++p) {
                // The samples before the current one, not the current one.
                int32_t sum = 0;
                for (int32_t k = 1; k <= n; ++k) sum += p[-k];
                // Integer division truncates: 10, 11, 12, 13 with n = 4 sum to 46 and give 11.
                if (!Emit(args, gRun.bypass ? *p : sum / n)) return 0;
            }
        } else {
            // In stereo, p advances one sample at a time, and each window takes the current sample
            // plus the n-1 earlier ones of its channel.
            for (int32_t* p = first; p < end; ++p) {
                int32_t sum = 0;
                for (int32_t k = 0; k < n; ++k) sum += p[-2 * k];
                if (!Emit(args, gRun.bypass ? *p : sum / n)) return 0;
            }
        }
    }
    return 1;
}

int MedianKernel(engine::KernelArgs& args) {
    int32_t n = 2;
    // The buffer holds 100 entries, the largest n the clamp below allows.
    std::vector<int32_t> window(100);
    gRun.paramsChanged = 1;
    int32_t *first, *end;
    while (ReadNext(args, 8 * n, first, end) == 0) {
        if (gRun.paramsChanged) {
            gRun.paramsChanged = 0;
            n = std::clamp(P(2), 2, 100);
        }
        const int step = Step();
        for (int32_t* p = first; p < end; ++p) {
            for (int32_t k = 0; k < n; ++k) window[static_cast<size_t>(k)] = p[-k * step];
            // Element n/2 of the window sorted in descending order; selecting it
            // directly gives the same value as sorting the whole window.
            auto mid = window.begin() + n / 2;
            // Example: n = 4 over 1, 2, 3, 4 sorts descending to 4, 3, 2, 1, and element 2 is 2,
            // the lower middle; with n = 3, 5, 1, 9 gives 5.
            std::nth_element(window.begin(), mid, window.begin() + n, std::greater<int32_t>());
            if (!Emit(args, gRun.bypass ? *p : *mid)) return 0;
        }
    }
    return 1;
}

int MMSqerrKernel(engine::KernelArgs& args) {
    int32_t n = SafeWindow(P(2));
    // Example: P(3) = 20 gives k = 1.
    double k = 0.05 * P(3);
    gRun.paramsChanged = 0;
    int32_t *first, *end;
    while (ReadNext(args, 8 * n, first, end) == 0) {
        if (gRun.paramsChanged) {
            gRun.paramsChanged = 0;
            n = SafeWindow(P(2));
            k = 0.05 * P(3);
        }
        // Stereo: each channel is marked on its own, so the destination keeps
        // the source's layout.
        const int step = Step();
        for (int32_t* p = first; p < end; ++p) {
            int32_t total = 0;
            double squares = 0;  // a 32-bit sum of squares would overflow on loud audio
            for (int32_t j = 0; j < n; ++j) {
                const int32_t v = p[-j * step];
                total += v;
                squares += static_cast<double>(v) * v;
            }
            const double mean = static_cast<double>(total) / n;
            // The variance is computed as the mean of squares minus the square of the mean.
            const double sigma = engine::CheckedSqrt(squares / n - mean * mean);
            // The tested sample is the one n/2 frames back, at the middle of the window.
            const double g = p[-(n / 2) * step];
            int32_t out = 0;
            // Example: with mean 0, sigma 100 and k 1, a sample of 250 gives 30000, 150 gives
            // 20000, and 50 gives 0.
            if (g < mean - 2 * k * sigma || g > mean + 2 * k * sigma)
                out = 30000;
            else if (g < mean - k * sigma || g > mean + k * sigma)
                out = 20000;
            // Bypass is not consulted here; the marker is always emitted.
            if (!Emit(args, out)) return 0;
        }
    }
    return 1;
}

}  // namespace korvi::restoration

/*
 * Turns captured playback values into spectrum plot points, and stores the analyzer's settings.
 * Open must succeed first: SetBandIndex, Feed and Analyze all check open_. SetBandIndex then
 * builds the window, prepares the transform and resets the points and the running average for n
 * bands. Feed copies values into a fixed capture and calls Analyze each time it fills. Analyze
 * turns the first n values or frames into windowed, transformed levels in dB, optionally averaged
 * through sums_ and count_.
 */
#include "restoration/spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "dsp/constants.h"
#include "graphs/response_graph.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "restoration/fft.h"

namespace korvi::restoration {

// Stored values out of range fall back to the defaults instead of being clamped: a Range of 5
// loads as 0, and a NumBands of 9 or -1 loads as 4.
void SpectrumSettings::Load(const platform::IniFile& settings) {
    enabled = settings.ReadInt("Spectrum", "Enabled", 1);
    range = settings.ReadInt("Spectrum", "Range", 0);
    if (range < 0 || range > 2) range = 0;
    numBands = settings.ReadInt("Spectrum", "NumBands", 4);
    if (numBands >= 8 || numBands < 0) numBands = 4;
}

void SpectrumSettings::Save(platform::IniFile& settings) const {
    platform::Remember(settings, "Spectrum", "Enabled", enabled);
    platform::Remember(settings, "Spectrum", "Range", range);
    platform::Remember(settings, "Spectrum", "NumBands", numBands);
}

bool SpectrumAnalyzer::Open(platform::Prompter& prompter) {
    // Sized for the largest transform once, so changing the band count never allocates.
    const int maxN = 64 << kMaxBandIndex;
    // If any buffer cannot be allocated, the analyzer reports it and stays closed. With maxN = 64
    // << 7 = 8192, frame_ holds 16385 values.
    try {
        frame_.assign(static_cast<size_t>(2 * maxN + 1), 0.0);
        window_.assign(static_cast<size_t>(maxN), 0.0);
        fftWork_.assign(RealFftWorkLength(maxN), 0.0);
        sums_.assign(static_cast<size_t>(maxN), 0.0);
        capture_.assign(kCaptureValues, 0);
        points_.reserve(static_cast<size_t>(maxN));
    } catch (const std::bad_alloc&) {
        prompter.Message("Error allocating memory", "Spectrum Analyzer", platform::Icon::Warning);
        open_ = false;
        return false;
    }
    open_ = true;
    captureFill_ = 0;
    // Reapplies the current index, so the window, transform setup and points match n for a freshly
    // opened analyzer.
    return SetBandIndex(bandIndex_);
}

void SpectrumAnalyzer::SetSource(uint32_t rate, bool stereo) {
    // A zero rate would put every point at 0 Hz and give a frequency axis of 10 .. 0, so it is
    // replaced by 44100.
    rate_ = rate ? rate : 44100;
    stereo_ = stereo;
}

void SpectrumAnalyzer::RestartAverage() {
    std::fill(sums_.begin(), sums_.end(), 0.0);
    count_ = 1;
}

bool SpectrumAnalyzer::SetBandIndex(int index) {
    if (index < 0 || index > kMaxBandIndex || !open_) return false;
    bandIndex_ = index;
    // Index 4 gives n = 64 << 4 = 1024, and index 7 gives 8192, the size Open allocated for.
    n_ = 64 << index;
    RestartAverage();
    const double m = n_ - 1;
    for (int i = 0; i < n_; ++i)
        window_[static_cast<size_t>(i)] = 0.35875 - 0.48829 * std::cos(dsp::kTwoPi * i / m) +
                                          0.14128 * std::cos(dsp::kFourPi * i / m) -
                                          0.01168 * std::cos(dsp::kSixPi * i / m);
    RealFftInit(n_, fftWork_.data());
    points_.assign(static_cast<size_t>(n_), SpectrumPoint{0, -96.0});
    // Point i lies at i * rate / (2n): at 44100 Hz with n = 1024, point 1 is at about 21.5 Hz and
    // the last point is just below rate / 2.
    for (int i = 0; i < n_; ++i) points_[static_cast<size_t>(i)].frequency = i * static_cast<double>(rate_) / (2.0 * n_);
    return true;
}

void SpectrumAnalyzer::SetLevelAxis(int rangeIndex, int offset) {
    // The "60dB" and "40dB" choices show 40 and 20 dB spans.
    const double span = rangeIndex == 1 ? -40.0 : rangeIndex == 2 ? -20.0 : -100.0;
    // The axis runs from span + offset up to offset, so range 1 with offset -10 gives -50 .. -10
    // dB.
    levelAxis_ = {span + offset, static_cast<double>(offset)};
}

void SpectrumAnalyzer::SetEnabled(bool on) {
    enabled_ = on;
    RestartAverage();
}

void SpectrumAnalyzer::SetAveraging(bool on) {
    averaging_ = on;
    RestartAverage();
}

void SpectrumAnalyzer::Feed(const int16_t* values, size_t count) {
    if (!open_) return;
    while (count > 0) {
        // Copies only what fits before the capture's end; a long input is split across several
        // fills, and each fill is analysed in turn.
        const size_t take = std::min(count, kCaptureValues - captureFill_);
        for (size_t i = 0; i < take; ++i) capture_[captureFill_ + i] = values[i];
        captureFill_ += take;
        values += take;
        count -= take;
        if (captureFill_ == kCaptureValues) {
            captureFill_ = 0;
            Analyze();
        }
    }
}

void SpectrumAnalyzer::Analyze() {
    if (!open_ || !enabled_) return;
    const int n = n_;
    double* f = frame_.data();
    int peakL = 0, peakR = 0;
    // Stereo capture is interleaved, so frame i is values 2i and 2i+1. The two are mixed to their
    // mean before windowing, while each meter keeps its own channel's peak.
    if (stereo_) {
        for (int i = 0; i < n; ++i) {
            const int32_t l = capture_[static_cast<size_t>(2 * i)];
            const int32_t r = capture_[static_cast<size_t>(2 * i + 1)];
            f[i] = window_[static_cast<size_t>(i)] * (l + r) * 0.5;
            peakL = std::max(peakL, std::abs(l));
            peakR = std::max(peakR, std::abs(r));
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const int32_t x = capture_[static_cast<size_t>(i)];
            f[i] = window_[static_cast<size_t>(i)] * x;
            peakL = std::max(peakL, std::abs(x));
        }
        peakR = peakL;
    }
    peakL_ = peakL;
    peakR_ = peakR;
    RealFftForward(n, f, fftWork_.data());
    // The last point pairs the Nyquist term with an element the transform
    // does not produce; it is taken as 0.
    f[n] = 0.0;

    // d scales a magnitude relative to full scale for an n-point window. The 0.000001 added below
    // keeps log10 finite, so silence shows as -120 dB.
    const double d = 1.0 / (32767.0 * n * 0.25);
    const double delta = rate_ / (2.0 * n);
    for (int i = 0; i < n; ++i) {
        const double m = std::sqrt(f[i] * f[i] + f[i + 1] * f[i + 1]);
        SpectrumPoint& p = points_[static_cast<size_t>(i)];
        p.frequency = delta * i;
        // Averaging adds each scaled magnitude to sums_ and divides by count_, which starts at 1
        // and rises after each averaged pass. After three passes, point i shows the mean of three
        // magnitudes.
        if (averaging_) {
            double& acc = sums_[static_cast<size_t>(i)];
            acc = acc + d * m + 0.000001;
            p.level = 20 * std::log10(acc / count_);
        } else {
            p.level = 20 * std::log10(d * m + 0.000001);
        }
    }
    if (averaging_) ++count_;
}

SpectrumPoint SpectrumAnalyzer::Clamped(const SpectrumPoint& p) const {
    const Axis fa = FrequencyAxis();
    // Points outside 10 Hz .. rate/2 or outside the level span are drawn on the plot's edges.
    return {std::clamp(p.frequency, fa.min, fa.max), std::clamp(p.level, levelAxis_.min, levelAxis_.max)};
}

double SpectrumAnalyzer::FrequencyToX(double f, double left, double width) const {
    const Axis axis = FrequencyAxis();
    return graphs::LogScale{axis.min, axis.max}.ToPixel(f, left, width);
}

}  // namespace korvi::restoration

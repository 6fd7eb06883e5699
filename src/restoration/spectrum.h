// The spectrum analyzer's numbers, without its window: Blackman-Harris
// window, the analysis step over a capture of played samples, the plot's
// points and axes, running averages and the level meters. Playback feeds
// samples in; the dialog draws from the points and peaks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphs/level_meter.h"

namespace korvi::platform {
class IniFile;
class Prompter;
}  // namespace korvi::platform

namespace korvi::restoration {

// Section "Spectrum" of the program settings.
struct SpectrumSettings {
    int enabled = 1;   // "Enabled"
    int range = 0;     // "Range": radio index 0 .. 2
    int numBands = 4;  // "NumBands": combo index, n = 64 * 2^index

    // A stored "NumBands" of 8 or more opens with index 4 (1024 bands).
    void Load(const platform::IniFile& settings);
    void Save(platform::IniFile& settings) const;
};

struct SpectrumPoint {
    double frequency;  // Hz
    double level;      // dB
};

struct Axis {
    double min, max;
};

class SpectrumAnalyzer {
public:
    static constexpr size_t kCaptureValues = 16384;
    static constexpr int kMaxBandIndex = 7;

    // Allocates the work buffers once; on failure shows "Error allocating
    // memory" and the analyzer stays inactive.
    [[nodiscard]] bool Open(platform::Prompter& prompter);
    bool IsOpen() const { return open_; }

    // The active document's format (44100 Hz mono until one is active).
    void SetSource(uint32_t rate, bool stereo);
    // Band-count setup for n = 64 * 2^index; an index outside 0 .. 7 does nothing.
    bool SetBandIndex(int index);
    // Level axis from the range radio (0 "100dB", 1 "60dB", 2 "40dB") and the offset slider.
    void SetLevelAxis(int rangeIndex, int offset);
    // Both restart the running average.
    void SetEnabled(bool on);
    void SetAveraging(bool on);

    // Playback: the write position returns to the start when playback starts.
    void RestartCapture() { captureFill_ = 0; }
    // Appends played values (interleaved for stereo); each time the capture
    // fills up it is analysed and refilled from its start.
    void Feed(const int16_t* values, size_t count);
    // The analysis step over the capture's first n values (mono) or n frames
    // (stereo); also run when the offset slider moves. Does nothing while
    // disabled or not open.
    void Analyze();

    int Bands() const { return n_; }
    int BandIndex() const { return bandIndex_; }
    uint32_t Rate() const { return rate_; }
    bool Stereo() const { return stereo_; }
    bool Averaging() const { return averaging_; }
    int AverageCount() const { return count_; }
    int PeakLeft() const { return peakL_; }
    int PeakRight() const { return peakR_; }
    const std::vector<SpectrumPoint>& Points() const { return points_; }
    Axis FrequencyAxis() const { return {10.0, rate_ / 2.0}; }
    Axis LevelAxis() const { return levelAxis_; }
    const std::vector<double>& Window() const { return window_; }
    std::vector<int32_t>& Capture() { return capture_; }

    // The point clamped into the axes, as it is drawn.
    SpectrumPoint Clamped(const SpectrumPoint& p) const;
    // Logarithmic frequency axis from 10 Hz: pixel x for frequency f.
    double FrequencyToX(double f, double left, double width) const;
    // Height of a level meter's green part for a frame of the given height.
    static int MeterFill(int frameHeight, int peak) { return graphs::MeterFill(frameHeight, peak); }

private:
    void RestartAverage();

    bool open_ = false;
    bool enabled_ = true;
    bool averaging_ = false;
    uint32_t rate_ = 44100;
    bool stereo_ = false;
    int bandIndex_ = 4;
    int n_ = 1024;
    int count_ = 1;
    int peakL_ = 0, peakR_ = 0;
    Axis levelAxis_{-100.0, 0.0};
    std::vector<double> frame_;   // n values and the element just past them
    std::vector<double> window_;
    std::vector<double> fftWork_;
    std::vector<double> sums_;
    std::vector<int32_t> capture_;
    size_t captureFill_ = 0;
    std::vector<SpectrumPoint> points_;
};

}  // namespace korvi::restoration

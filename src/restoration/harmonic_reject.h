// Harmonic reject filter: removes hum with a known fundamental. Overlapping
// 2048-sample frames get a spectral mask at the odd or even harmonics, and a
// time-domain band-reject filter 0.1 octave wide takes the fundamental. With
// Keep Residue the output is what was removed.
#pragma once
#include <cstdint>

#include "engine/kernels.h"
#include "engine/settings_model.h"

namespace korvi::restoration {

// The "Harmonic Reject Filter" dialog without the dialog. Run parameters:
// P1 fundamental (Hz), P2 attenuation (dB), P3 highest harmonic, P4 0 = odd
// harmonics, 1 = even.
class HarmonicRejectSettings final : public engine::SettingsModel {
public:
    HarmonicRejectSettings() { ResetToOpening(); }

    std::string PresetName() const override { return "HarmReject"; }
    int OperationType() const override { return engine::kOpHarmonicReject; }
    void ResetToOpening() override;
    // A selected preset that lacks values leaves 1000 Hz, 50 dB, harmonic 3.
    void ApplyFallback() override;
    presets::PresetValues Record() const override;
    void ApplyRecord(const presets::PresetValues& values, int count) override;
    engine::RunParams RunParameters() const override;

    int32_t frequency = 60;     // "Frequency", 30 .. 5000 Hz, logarithmic slider
    int32_t attenuation = 10;   // "Attenuation (dB)", 1 .. 100
    int32_t maxHarmonic = 200;  // "Maximum Harmonic", 0 .. 500
    int32_t evenOnly = 0;       // "Odd Only" (0) / "Even Only" (1)

private:
    void Clamp();
};

constexpr int kHarmonicFrame = 2048;
constexpr int kHarmonicHop = 1024;

// Band edges of the fundamental's band-reject filter: 0.1 octave around f0,
// the upper edge held at half the rate and the lower one kept below it.
struct BandEdges {
    double lo, hi;
};
BandEdges HarmonicBandEdges(double f0, double fs);

// Fills mask[0 .. 1024] (gain per half-complex bin) for the harmonics of f0.
void BuildHarmonicMask(double* mask, double f0, double fs, double gain, int32_t maxHarmonic, bool even);

// Type 22. Uses the engine's scratch area for the left (or mono) frame.
int HarmonicRejectKernel(engine::KernelArgs& args);

}  // namespace korvi::restoration

// Graphic equalizer: ten octave-wide band-pass filters in parallel, each added
// to the signal with the weight of its slider, then an output gain.
#pragma once
#include <array>
#include <cstdint>

#include "effects/overload_light.h"
#include "engine/kernels.h"
#include "engine/settings_model.h"

namespace korvi::effects {

class GraphicEqModel final : public engine::SettingsModel {
public:
    static constexpr int kBands = 10;
    static constexpr int kGainSlider = 10;  // the eleventh slider
    static constexpr int kSliders = 11;
    static constexpr int kNeutral = 50;
    static constexpr int kTop = 0;
    static constexpr int kBottom = 100;

    GraphicEqModel() { ResetToOpening(); }

    std::string PresetName() const override { return "EQ"; }
    int OperationType() const override { return engine::kOpGraphicEq; }
    void ResetToOpening() override;
    // A selected entry that cannot be read leaves the sliders where they are.
    void ApplyFallback() override {}
    // Slider positions of bands 1..10, then the Gain slider.
    presets::PresetValues Record() const override;
    void ApplyRecord(const presets::PresetValues& values, int count) override;
    engine::RunParams RunParameters() const override { return {}; }

    int Position(int slider) const { return positions_[static_cast<size_t>(slider)]; }
    // A slider moved (limited to its 0..100 range): that band's weight, or the
    // output gain, follows at once.
    void SetPosition(int slider, int position);
    // "Reset Levels": every slider to 50.
    void ResetLevels();

    double Weight(int band) const { return weights_[static_cast<size_t>(band)]; }
    double OutputGain() const { return outputGain_; }

    bool Bypass() const { return bypass_; }
    // The dialog's Bypass, copied to the engine's bypass flag at once.
    void SetBypass(bool on);

    OverloadLight& Overload() { return overload_; }

    // Weight of a band slider: -0.8 at the bottom, 0 at 50, +2.0 at the top.
    static double WeightForPosition(int position);
    static double GainForPosition(int position);
    // Centre frequency of band i (0..9): 31.25 Hz doubled per band.
    static double CentreFrequency(int band);
    // Bands above the rate's reach are dropped: 10 from 35 kHz, 9 from 20 kHz, else 8.
    static int ActiveBands(uint32_t sampleRate);

private:
    void Recompute(int slider);

    std::array<int, kSliders> positions_{};
    std::array<double, kBands> weights_{};
    double outputGain_ = 1.0;
    bool bypass_ = false;
    OverloadLight overload_;
};

// model: the run's settings (none: every slider at 50).
int GraphicEqKernel(engine::KernelArgs& args, GraphicEqModel* model);

}  // namespace korvi::effects

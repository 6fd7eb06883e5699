// Paragraphic equalizer: a chain of up to nine peaking filters and a closing
// high shelf, each band with its own centre frequency, gain and bandwidth.
// The kernel reads the band data from this model throughout a run.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "effects/overload_light.h"
#include "engine/kernels.h"
#include "engine/settings_model.h"

namespace korvi::platform {
class Prompter;
}
namespace korvi::presets {
class PresetStore;
class PresetList;
}  // namespace korvi::presets

namespace korvi::effects {

class ParagraphicEqModel final : public engine::SettingsModel {
public:
    static constexpr int kBands = 10;
    static constexpr int kPlotPoints = 512;
    // What the controls can set.
    static constexpr double kMinFrequency = 10.0;
    static constexpr double kMaxFrequency = 22000.0;
    static constexpr double kMaxDragFrequency = 20000.0;
    static constexpr double kMinBandwidth = 0.05;
    static constexpr double kMaxBandwidth = 3.0;
    static constexpr double kMaxAmpDb = 20.0;
    static constexpr int kMinGain = -200;  // tenths of dB
    static constexpr int kMaxGain = 200;

    struct Band {
        double amplitude = 1.0;   // linear
        double frequency = 20.0;  // Hz
        double bandwidth = 1.0;   // octaves
    };
    struct Plot {
        std::array<double, kPlotPoints> frequency{};
        std::array<double, kPlotPoints> gainDb{};
    };

    ParagraphicEqModel() { ResetToOpening(); }

    std::string PresetName() const override { return "Parametric"; }
    int OperationType() const override { return engine::kOpParagraphicEq; }
    void ResetToOpening() override;
    // A selected entry that cannot be read changes nothing.
    void ApplyFallback() override {}
    // Gain (tenths of dB), selected band, 0, number of filters, then zeros.
    presets::PresetValues Record() const override;
    void ApplyRecord(const presets::PresetValues& values, int count) override;
    engine::RunParams RunParameters() const override { return {}; }

    const Band& GetBand(int i) const { return bands_[static_cast<size_t>(i)]; }
    static Band DefaultBand(int i);
    // Each limited to what the controls allow; every change marks the response changed.
    void SetAmplitude(int i, double amplitude);
    void SetFrequency(int i, double frequency);
    void SetBandwidth(int i, double octaves);
    // A node dragged on the graph: gain in dB, frequencies above 20000 Hz taken as 20000.
    void SetFromNode(int i, double frequency, double gainDb);

    int FilterCount() const { return filters_; }
    void SetFilterCount(int n);  // 1..10
    int SelectedBand() const { return selected_; }
    // -1 selects none; an index not below the filter count selects band 0.
    void SelectBand(int i);

    int GainTenths() const { return gainTenths_; }
    void SetGainTenths(int tenths);
    double OutputGain() const { return outputGain_; }

    // "Reset Levels": every band to its default, output gain 1.0; the filter count stays.
    void ResetLevels();
    void ResetBandData();

    // The Freq and Amp spins act on the shown values, and on the selected band.
    double FreqShown() const { return freqShown_; }
    double AmpShown() const { return ampShown_; }
    void OnFreqSpin(int delta);
    void OnAmpSpin(int delta);

    bool Bypass() const { return bypass_; }
    void SetBypass(bool on);

    void MarkChanged() { changed_ = true; }
    // The kernel's test at a block start: true (and cleared) after a change.
    bool TakeChanged() {
        const bool c = changed_;
        changed_ = false;
        return c;
    }

    // The curve the graph shows for a sample rate.
    Plot ResponsePlot(double sampleRate) const;

    // The three extra sections of a preset: "_amp", "_q" and "_freq" after the
    // main section's name. False (with the message, band data reset) when any
    // of them does not hold ten numbers.
    bool LoadBandSections(const std::string& file, const std::string& mainSection, const std::string& name,
                          platform::Prompter& prompter);
    [[nodiscard]] bool SaveBandSections(const std::string& file, const std::string& mainSection,
                                        const std::string& name) const;

    // The dialog's preset handling on top of the shared store.
    // Selecting: the main entry, then the band sections; false when the main entry cannot be read.
    bool SelectPreset(const presets::PresetStore& store, const presets::PresetList& combo,
                      platform::Prompter& prompter);
    // Saving: the main entry through the store's questions, then the band sections.
    int SavePreset(presets::PresetStore& store, presets::PresetList& combo);
    // Deleting: the main entry through the store's refusals and question; only
    // when it went, the band sections are emptied; then the new selection is loaded.
    bool DeletePreset(presets::PresetStore& store, presets::PresetList& combo, platform::Prompter& prompter);

    OverloadLight& Overload() { return overload_; }

private:
    void ShowSelected();

    std::array<Band, kBands> bands_{};
    int filters_ = kBands;
    int selected_ = 0;
    int gainTenths_ = 0;
    double outputGain_ = 1.0;
    double freqShown_ = 20.0;
    double ampShown_ = 0.0;
    bool bypass_ = false;
    bool changed_ = true;
    OverloadLight overload_;
};

int ParagraphicEqKernel(engine::KernelArgs& args, ParagraphicEqModel* model);

}  // namespace korvi::effects

// Virtual valve amplifier: the upper part of the spectrum is split off,
// compressed by its own envelope, driven through a valve transfer curve,
// high-passed and mixed back with the untouched low part.
#pragma once
#include <functional>

#include "engine/kernels.h"
#include "engine/settings_model.h"
#include "platform/hook_stack.h"

namespace korvi::platform {
class IniFile;
}

namespace korvi::effects {

class ValveModel final : public engine::SettingsModel {
public:
    enum Spectrum : int { kSweet = 0, kWarm = 1, kFullRange = 2 };

    // With Advanced Controls off the simple layout's values are forced at once.
    explicit ValveModel(bool advanced = false);

    std::string PresetName() const override { return "TubeSound"; }
    int OperationType() const override { return 24; }
    // The opening values, those of the simple layout forced when it is on.
    void ResetToOpening() override;
    // Before a selected preset is read; tube and spectrum stay.
    void ApplyFallback() override;
    presets::PresetValues Record() const override;
    void ApplyRecord(const presets::PresetValues& values, int count) override;
    // Opening: the "Default" entry, then the layout of Advanced Controls.
    void ApplyOpeningRecord(const presets::PresetValues& values) override;
    engine::RunParams RunParameters() const override;

    int Mix() const { return mix_; }
    int Detail() const { return detail_; }
    int OperatingPoint() const { return operatingPoint_; }
    int Drive() const { return drive_; }
    int Tube() const { return tube_; }
    int SpectrumMode() const { return spectrum_; }
    bool Advanced() const { return advanced_; }
    // Each held to its control's range.
    void SetMix(int v);
    void SetDetail(int v);
    void SetOperatingPoint(int v);
    void SetDrive(int v);
    void SetTube(int v);
    void SetSpectrum(int v);
    // Turning Advanced Controls off forces Detail 15, Operating Point 50, tube
    // 1, and "Warm" in place of "Full Range".
    void SetAdvanced(bool on);

    // The controls the dialog shows.
    bool OperatingPointVisible() const { return advanced_ && tube_ != 5 && tube_ != 7; }
    bool DetailVisible() const { return advanced_ && spectrum_ != kFullRange; }

    // "Advanced" in section "TubeSound" of the program's settings (default 0).
    void LoadAdvanced(const platform::IniFile& settings);
    bool SaveAdvanced(platform::IniFile& settings) const;

private:
    void ApplySimpleLayout();

    int mix_ = 75;
    int detail_ = 25;
    int operatingPoint_ = 50;
    int drive_ = 50;
    int tube_ = 0;
    int spectrum_ = kSweet;
    bool advanced_ = false;
};

// Transfer curve `index` at input x and operating point p (p is ignored by
// the curves that force it to 0, indices 5 and 7).
double ValveCurve(int index, double x, double p);

// The range of the curve input (p + K) over the last block, for the meter
// beside the Operating Point control; -1 is its bottom and +1 its top.
struct ValveMeterRange {
    double low = 0.0;
    double high = 0.0;
};
// Called at the start of every block with the previous block's range, and at
// the end of the run collapsed at p. The dialog holds a guard while it exists;
// this sets the hook under every guard.
using ValveMeterHook = std::function<void(const ValveMeterRange&)>;
void SetValveMeterHook(ValveMeterHook hook);
ValveMeterRange LastValveMeterRange();

platform::HookStack<ValveMeterHook>& ValveMeterHooks();
class ValveMeterGuard {
public:
    explicit ValveMeterGuard(ValveMeterHook hook) : guard_(ValveMeterHooks(), std::move(hook)) {}

private:
    platform::HookStack<ValveMeterHook>::Guard guard_;
};

int ValveKernel(engine::KernelArgs& args);

}  // namespace korvi::effects

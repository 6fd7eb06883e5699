// File conversions between mono and stereo, with a gain per channel: the
// conversion type is the run's channel mode.
#pragma once
#include <string>

#include "engine/kernels.h"
#include "engine/settings_model.h"

namespace korvi::restoration {

class ConversionModel final : public engine::SettingsModel {
public:
    static constexpr int kMinGain = -960;  // tenths of dB
    static constexpr int kMaxGain = 100;
    static constexpr int kRadioButtons = 9;

    ConversionModel() { ResetToOpening(); }

    std::string PresetName() const override { return "FileConversions"; }
    int OperationType() const override { return engine::kOpConvert; }
    // Both gains 0.0 dB, the first radio button ("Mono (L+R)").
    void ResetToOpening() override;
    // A selected entry that cannot be read changes nothing.
    void ApplyFallback() override {}
    // Left gain, right gain (tenths of dB), conversion type, then zeros.
    presets::PresetValues Record() const override;
    // A record with a type selects its radio button (with that button's gain
    // rules) before the record's gains are set.
    void ApplyRecord(const presets::PresetValues& values, int count) override;
    // P1 the left gain, P2 the right gain.
    engine::RunParams RunParameters() const override;
    // The conversion type is the channel mode, whatever the source.
    int ChannelMode(int) const override { return type_; }

    int Type() const { return type_; }
    int RadioIndex() const { return RadioForType(type_); }
    // A radio button pressed: both gains back to 0.0 dB and both controls
    // shown, then "Mono (L+R)" sets both to -6.0 dB and the one-channel
    // conversions hide the other channel's control.
    void SelectRadio(int index);
    int LeftGain() const { return left_; }
    int RightGain() const { return right_; }
    void SetLeftGain(int tenths);
    void SetRightGain(int tenths);
    bool LeftShown() const { return leftShown_; }
    bool RightShown() const { return rightShown_; }

    // Radio button index <-> conversion type; any other stored type selects the first button.
    static int TypeForRadio(int index);
    static int RadioForType(int type);
    static const char* RadioLabel(int index);
    // A gain in tenths of dB as a factor.
    static double Factor(int tenths);

private:
    int left_ = 0;
    int right_ = 0;
    int type_ = engine::kStereoToMonoSum;
    bool leftShown_ = true;
    bool rightShown_ = true;
};

int ConversionKernel(engine::KernelArgs& args);

}  // namespace korvi::restoration

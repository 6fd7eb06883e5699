// The classic restoration filters behind the one Filter dialog: low, high and
// band pass (Butterworth, bilinear, direct form II, order 1..3 by slope),
// notch, averaging, median and the MMSqerr outlier marker. Each variant of the
// dialog is described by a FilterVariant; FilterSettings is the dialog's
// toolkit-free model.
#pragma once
#include <array>
#include <cstdint>

#include "engine/kernels.h"
#include "engine/settings_model.h"

namespace korvi::restoration {

// One slider/edit pair of the dialog.
struct FilterParam {
    const char* label;
    int32_t min, max;
    bool logarithmic;
    int scale;  // display divisor (the notch bandwidth shows hundredths as octaves)
};

struct FilterVariant {
    int commandId;
    const char* caption;
    const char* presetName;  // the section is this + "Set"
    int type;
    FilterParam first;
    bool secondShown;
    FilterParam second;
    bool slopeShown;
    // The opening read of "Default" applies the first and/or second value;
    // values not taken from it start at firstStart / secondStart.
    bool openingTakesFirst;
    bool openingTakesSecond;
    int32_t firstStart;
    int32_t secondStart;
};

const std::array<FilterVariant, 7>& FilterVariants();
// The variant for an operation type, or nullptr.
const FilterVariant* FindFilterVariant(int type);

// Slope radio labels, index 0..2.
extern const char* const kSlopeLabels[3];

class FilterSettings final : public engine::SettingsModel {
public:
    explicit FilterSettings(int type);
    const FilterVariant& Variant() const { return *variant_; }

    std::string PresetName() const override { return variant_->presetName; }
    int OperationType() const override { return variant_->type; }
    void ResetToOpening() override;
    void ApplyFallback() override;
    presets::PresetValues Record() const override;
    void ApplyRecord(const presets::PresetValues& values, int count) override;
    void ApplyOpeningRecord(const presets::PresetValues& values) override;
    engine::RunParams RunParameters() const override;

    // Values as the controls hold them (clamped to each pair's range).
    int32_t slope = 0;
    int32_t first = 1000;
    int32_t second = 200;

private:
    void Clamp();
    const FilterVariant* variant_;
};

// Slope index to filter order: 0 -> 1, 1 -> 2, above 1 -> 3.
inline int OrderForSlope(int32_t slope) { return slope > 1 ? 3 : (slope == 1 ? 2 : 1); }

int LowHighPassKernel(engine::KernelArgs& args);  // types 19 and 12
int BandPassKernel(engine::KernelArgs& args);     // type 11
int NotchKernel(engine::KernelArgs& args);        // type 13
int AveragingKernel(engine::KernelArgs& args);    // type 2
int MedianKernel(engine::KernelArgs& args);       // type 6
int MMSqerrKernel(engine::KernelArgs& args);      // type 17

}  // namespace korvi::restoration

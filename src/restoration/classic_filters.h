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

// A Butterworth section of order 1..3 in direct form II. Low pass uses
// C = cot(pi fc / fs), high pass C = cot((1 - 2 fc / fs) pi / 2).
struct ButterworthSection {
    int order = 1;
    double a[4] = {0, 0, 0, 0};
    double b[4] = {0, 0, 0, 0};  // b[0] unused
    double w1 = 0, w2 = 0, w3 = 0;

    void Design(bool highPass, int order, double fc, double fs);
    void Clear() { w1 = w2 = w3 = 0; }
    double operator()(double u) {
        double w0, y;
        switch (order) {
            case 1:
                w0 = u - b[1] * w1;
                y = a[0] * w0 + a[1] * w1;
                break;
            case 2:
                w0 = u - b[1] * w1 - b[2] * w2;
                y = a[0] * w0 + a[1] * w1 + a[2] * w2;
                break;
            default:
                w0 = u - b[1] * w1 - b[2] * w2 - b[3] * w3;
                y = a[0] * w0 + a[1] * w1 + a[2] * w2 + a[3] * w3;
                break;
        }
        w3 = w2;
        w2 = w1;
        w1 = w0;
        return y;
    }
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

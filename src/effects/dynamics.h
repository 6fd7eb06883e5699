// Dynamics processor: a compressor with an optional expander/gate stage and an
// optional de-esser that compresses only the part of the signal above 4 kHz.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "engine/kernels.h"
#include "engine/settings_model.h"

namespace korvi::effects {

class DynamicsModel final : public engine::SettingsModel {
public:
    // The slider/edit pairs, in the order of the engine's parameter block.
    enum Param : int {
        kThreshold,      // tenths of dB, -500..0
        kRelease,        // hundredths of a second, 5..400 (logarithmic pair)
        kRatio,          // tenths, 10..300 (logarithmic pair)
        kAttack,         // tenths of a millisecond, 1..2000
        kOutputLevel,    // tenths of dB, -200..200
        kGateThreshold,  // tenths of dB, -500..0
        kGateRatio,      // tenths, 10..300 (logarithmic pair)
        kParamCount
    };
    struct Pair {
        int minimum, maximum, scale;
        bool logarithmic;
    };
    static Pair PairOf(Param p);

    DynamicsModel() { ResetToOpening(); }

    std::string PresetName() const override { return "Compressor"; }
    int OperationType() const override { return engine::kOpDynamics; }
    void ResetToOpening() override;
    // What selecting a preset sets before reading its entry.
    void ApplyFallback() override;
    // threshold, release, ratio, attack, output level, reserved, DeEsser,
    // gate threshold, gate ratio, Expander/Gate, 0.
    presets::PresetValues Record() const override;
    // Takes the first ten values at most (the eleventh is unused).
    void ApplyRecord(const presets::PresetValues& values, int count) override;
    // On opening, "Default" supplies only the compressor's values, the reserved
    // integer and DeEsser; the gate keeps its opening values.
    void ApplyOpeningRecord(const presets::PresetValues& values) override;
    // threshold, release, ratio, attack, output level, gate threshold, gate ratio, 0.
    engine::RunParams RunParameters() const override;

    int Value(Param p) const { return values_[static_cast<size_t>(p)]; }
    // As the pair shows it: limited to the pair's range.
    void SetValue(Param p, int value);
    bool DeEsser() const { return deEsser_; }
    bool Gate() const { return gate_; }
    void SetDeEsser(bool on) { deEsser_ = on; }
    void SetGate(bool on) { gate_ = on; }
    int Reserved() const { return reserved_; }

    // The gains the meters show: those reached at the end of the previous block
    // of the running preview (1.0 before the first).
    double CompressorGain() const { return compressorGain_; }
    double GateGain() const { return gateGain_; }
    // Called by the kernel at each block start.
    void PublishMeters(double compressorGain, double gateGain);
    void SetMeterListener(std::function<void(double, double)> listener) { meterListener_ = std::move(listener); }

    // Width of a meter's red bar for a gain, in whole pixels of the inner width.
    static int MeterBarWidth(int innerWidth, double gain);
    // Scale labels: the compressor's ten (k = 1..10) and the gate's five (j = 1..5).
    static std::array<int, 10> CompressorScaleLabels();
    static std::array<int, 5> GateScaleLabels();

private:
    std::array<int, kParamCount> values_{};
    int reserved_ = 0;
    bool deEsser_ = false;
    bool gate_ = false;
    double compressorGain_ = 1.0;
    double gateGain_ = 1.0;
    std::function<void(double, double)> meterListener_;
};

int DynamicsKernel(engine::KernelArgs& args, DynamicsModel* model);

}  // namespace korvi::effects

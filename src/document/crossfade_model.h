// The crossfade dialog's settings without the dialog: File 1 and File 2 start
// and stop levels in tenths of a dB and the curve, stored as "CrossfadeSet".
#pragma once
#include "engine/settings_model.h"

namespace korvi::document {

class CrossfadeModel final : public engine::SettingsModel {
public:
    enum Curve : int { kLinear = 0, kLogIn = 1, kLogOut = 2 };
    static constexpr int kLevelMin = -1000;  // -100.0 dB
    static constexpr int kLevelMax = 120;    // +12.0 dB

    CrossfadeModel() { ResetToOpening(); }

    std::string PresetName() const override { return "CrossfadeSet"; }
    int OperationType() const override { return -1; }  // runs through WaveCrossfade, not the engine
    void ResetToOpening() override;
    presets::PresetValues Record() const override;
    void ApplyRecord(const presets::PresetValues& values, int count) override;
    engine::RunParams RunParameters() const override { return {}; }

    // Levels: 0 File 1 start, 1 File 1 stop, 2 File 2 start, 3 File 2 stop.
    int Level(int which) const { return levels_[which & 3]; }
    void SetLevel(int which, int tenthsDb);
    int GetCurve() const { return curve_; }
    void SetCurve(int curve) { curve_ = (curve >= kLinear && curve <= kLogOut) ? curve : kLinear; }

    // trunc(100 x 10^(dB / 20)): 0.0 dB gives 100, -6.0 dB gives 50.
    int Percent(int which) const;
    // The curve type WaveCrossfade takes: Linear 1, Log in 3, Log Out 2.
    int CurveType() const;

private:
    int levels_[4] = {kLevelMin, 0, 0, kLevelMin};
    int curve_ = kLinear;
};

// trunc(100 x 10^(tenths / 200)).
int TenthsDbToPercent(int tenthsDb);

}  // namespace korvi::document

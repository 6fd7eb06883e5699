// Find and mark silence: scans the source range for quiet passages (a smoothed
// envelope of the signal high-passed at 30 Hz below a threshold) longer than a
// minimum interval and drops a marker three quarters of the way into each.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/kernels.h"
#include "engine/run_state.h"
#include "engine/settings_model.h"

namespace korvi::platform {
class IniFile;
}

namespace korvi::restoration {

// A pane's markers: sorted byte positions in the data, at most 100. Markers
// beyond the limit are dropped without notice.
class MarkerList {
public:
    static constexpr size_t kMaxMarkers = 100;

    // False when the list is full and the marker was dropped.
    bool Add(uint32_t position);
    void Clear() { positions_.clear(); }
    size_t Count() const { return positions_.size(); }
    bool Empty() const { return positions_.empty(); }
    const std::vector<uint32_t>& Positions() const { return positions_; }

private:
    std::vector<uint32_t> positions_;
};

// The "Find and Mark silence" dialog's values, kept in the program settings.
struct MarkSilenceSettings {
    int32_t thresholdDb = -40;   // "Threshold", -100 .. 0 dB
    int32_t lengthTenths = 30;   // "Minimum Interval", 1 .. 100 tenths of a second

    // Section "MarkSilence", keys "Thresh" and "Length"; values are held to
    // the controls' ranges.
    void Load(const platform::IniFile& settings);
    void Save(platform::IniFile& settings) const;
    engine::RunParams RunParameters() const { return {thresholdDb, lengthTenths, 0, 0, 0, 0, 0, 0}; }
};

// The dialog's values as a run's settings, with the list its run fills: the
// pane's list when one is given, else a list of its own. Keeps no presets.
class MarkSilenceModel final : public engine::SettingsModel {
public:
    explicit MarkSilenceModel(MarkerList* target = nullptr) : target_(target ? target : &own_) {}
    MarkSilenceModel(const MarkSilenceModel&) = delete;
    MarkSilenceModel& operator=(const MarkSilenceModel&) = delete;

    std::string PresetName() const override { return ""; }
    int OperationType() const override { return engine::kOpMarkSilence; }
    void ResetToOpening() override { settings = MarkSilenceSettings(); }
    // Threshold, minimum interval, then zeros.
    presets::PresetValues Record() const override;
    // Values are held to the controls' ranges.
    void ApplyRecord(const presets::PresetValues& values, int count) override;
    engine::RunParams RunParameters() const override { return settings.RunParameters(); }
    MarkerList& Markers() { return *target_; }

    MarkSilenceSettings settings;

private:
    MarkerList own_;
    MarkerList* target_;
};

// Type 27. P1 = threshold in dB, P2 = minimum interval in tenths of a second;
// the model's list receives the markers (no model: scan only). Reads only and
// always completes.
int MarkSilenceKernel(engine::KernelArgs& args, MarkSilenceModel* model);

// What "&Mark Silence" does once the dialog is read: with a run or playback in
// progress it only cancels; otherwise asks whether to remove existing markers,
// scans [start, end) of the source and stores the settings. Returns the
// engine's result (1 when it only cancelled).
int RunMarkSilence(engine::Services& services, const MarkSilenceSettings& settings, const std::string& source,
                   int64_t start, int64_t end, int channelMode, MarkerList& markers);

}  // namespace korvi::restoration

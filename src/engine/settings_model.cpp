/*
 * Carries out the preset row's steps on a settings model: on opening, and when the user selects an
 * entry.
 */
#include "engine/settings_model.h"

#include "presets/preset_store.h"

namespace korvi::engine {

void OpenModelPresets(const presets::PresetStore& store, presets::PresetList& combo, SettingsModel& model) {
    model.ResetToOpening();
    store.FillCombo(combo);
    PresetValues values{};
    // Only a load that returns 0 applies the Default entry; otherwise the opening values stay.
    if (store.LoadDefaultPreset(combo, presets::AllTargets(values)) == 0) model.ApplyOpeningRecord(values);
}

bool LoadSelectedPresetIntoModel(const presets::PresetStore& store, const presets::PresetList& combo,
                                 SettingsModel& model) {
    model.ApplyFallback();
    PresetValues values{};
    if (store.LoadSelectedPreset(combo, presets::AllTargets(values)) != 0) return false;
    // The model takes the first 11 values of the record, on top of its fallback values.
    model.ApplyRecord(values, 11);
    return true;
}

}  // namespace korvi::engine

// A dialog's settings without the dialog: its values, opening values, preset
// record and the run parameters it hands to the engine. The desktop dialog binds
// its controls to one of these; korvi-batch builds the same model, so both
// start exactly the same run.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/run_state.h"
#include "presets/preset_values.h"

namespace korvi::platform {
class Prompter;
}
namespace korvi::presets {
class PresetStore;
class PresetList;
}  // namespace korvi::presets

namespace korvi::engine {

using presets::PresetValues;

class SettingsModel {
public:
    virtual ~SettingsModel() = default;
    // The dialog's preset name; its section in the presets file is this + "Set".
    virtual std::string PresetName() const = 0;
    virtual int OperationType() const = 0;
    // The values the dialog shows when it opens, before any preset is read.
    virtual void ResetToOpening() = 0;
    // The values the dialog sets before reading a selected preset.
    virtual void ApplyFallback() { ResetToOpening(); }
    virtual PresetValues Record() const = 0;
    // Takes the first count values of a record in the dialog's preset order;
    // the others keep their current values.
    virtual void ApplyRecord(const PresetValues& values, int count) = 0;
    // The dialog's opening read of its "Default" entry; dialogs that take only
    // part of that entry on opening override it.
    virtual void ApplyOpeningRecord(const PresetValues& values) {
        ApplyFallback();
        ApplyRecord(values, 11);
    }
    virtual RunParams RunParameters() const = 0;
    // The channel mode for a source with this many channels.
    virtual int ChannelMode(int sourceChannels) const { return sourceChannels == 2 ? 3 : 0; }
};

// The preset row's steps for a dialog's settings model.
// Opening: the opening values, fill the combo, select "Default", apply its
// entry as the dialog does on opening.
void OpenModelPresets(const presets::PresetStore& store, presets::PresetList& combo, SettingsModel& model);
// Selecting an entry: the dialog's fallback values, then the entry if it can be read.
[[nodiscard]] bool LoadSelectedPresetIntoModel(const presets::PresetStore& store, const presets::PresetList& combo,
                                 SettingsModel& model);

}  // namespace korvi::engine

// Named presets in "KorviPresets.INI": one section per dialog kind, one key per
// preset, eleven comma-separated integers per value.
// Results in this layer: 0 when a preset was read or stored, non-zero when not
// (after any message the user needs); DeletePreset says whether the entry is gone.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "presets/preset_list.h"
#include "presets/preset_values.h"

namespace korvi::platform {
class Prompter;
}

namespace korvi::presets {

// The presets file every dialog shares; the config directory's "KorviPresets.INI"
// unless set otherwise.
std::string PresetsFilePath();
void SetPresetsFilePath(const std::string& path);

// Parses a stored value: eleven integers when the text is longer than 10
// characters; false (values untouched) otherwise or when malformed.
[[nodiscard]] bool ParsePresetValue(const std::string& text, PresetValues& values);
std::string FormatPresetValue(const PresetValues& values, bool blankBeforeLast);

// Reads one named record from a section ("Set" already appended). False when
// the key is absent or its value cannot be parsed.
[[nodiscard]] bool ReadPresetRecord(const std::string& file, const std::string& section, const std::string& name,
                      PresetValues& values);

// Where a loaded preset's eleven values go; a null target skips that value.
using PresetTargets = std::array<int32_t*, 11>;
PresetTargets AllTargets(PresetValues& values);

// One dialog's presets: its section of the presets file and the combo box that
// lists them. Questions and messages go through the prompter.
class PresetStore {
public:
    explicit PresetStore(platform::Prompter& prompter, std::string file = std::string());

    // The section is the name with "Set" appended, whatever the name ends with,
    // so the sections of existing files ("MMSQSetSet", ...) keep being found.
    void SetSection(const std::string& name);
    const std::string& Section() const { return section_; }
    // The presets file: the one the whole program shares unless given here.
    std::string File() const { return file_.empty() ? PresetsFilePath() : file_; }

    // Lists the section's preset names; a missing section lists nothing.
    void FillCombo(PresetList& combo) const;
    // Selects "Default" (adding it when absent), then as LoadSelectedPreset.
    [[nodiscard]] int LoadDefaultPreset(PresetList& combo, const PresetTargets& targets) const;
    // 0 when the selected entry's value was read into the targets; 1 (targets
    // untouched) when nothing is selected, the key is missing, or the value is
    // 10 characters or shorter or not eleven integers.
    [[nodiscard]] int LoadSelectedPreset(const PresetList& combo, const PresetTargets& targets) const;
    // Asks for a name and stores the values under it; 0 when saved.
    [[nodiscard]] int SavePreset(PresetList& combo, const PresetValues& values);
    // Stores the values as "Default" (the format with a blank before the last value).
    void SaveDefaultPreset(PresetList& combo, const PresetValues& values);
    // Removes the selected preset after asking; true when it was removed.
    [[nodiscard]] bool DeletePreset(PresetList& combo);

    // A full disk or a read-only presets file: the user must not believe it was stored.
    void ReportWriteFailure() const;

private:

    platform::Prompter& prompter_;
    std::string file_;
    std::string section_ = "Default";
};

}  // namespace korvi::presets

// Named presets in "KorviPresets.INI": one section per dialog kind, one key per
// preset, eleven comma-separated integers per value.
#pragma once
#include <string>
#include <vector>

#include "presets/settings_model.h"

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
bool ParsePresetValue(const std::string& text, PresetValues& values);
std::string FormatPresetValue(const PresetValues& values, bool blankBeforeLast);

// Reads one named record from a section ("Set" already appended). False when
// the key is absent or its value cannot be parsed.
bool ReadPresetRecord(const std::string& file, const std::string& section, const std::string& name,
                      PresetValues& values);

}  // namespace korvi::presets

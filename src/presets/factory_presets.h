// The presets that come with the program: a presets file installed beside it,
// read-only, listed with the user's own. A user's preset of the same name wins.
#pragma once
#include <string>
#include <vector>

#include "presets/preset_values.h"

namespace korvi::presets {

// The installed file: $KORVI_FACTORY_PRESETS when set (empty: none), else
// "factory-presets.ini" beside the program (a build tree) or in
// ../share/korvi/ from it (an installation). Empty when there is none.
std::string FactoryPresetsFilePath();
// Names the file from here on ("" for none), in place of the search.
void SetFactoryPresetsFilePath(const std::string& path);

// The factory preset names of one section ("Set" already appended).
std::vector<std::string> FactoryPresetNames(const std::string& section);
bool IsFactoryPreset(const std::string& section, const std::string& name);

// A named record from the user's file, else from the factory presets. False
// when neither holds a readable one; *fromFactory says where it came from.
[[nodiscard]] bool FindPresetRecord(const std::string& userFile, const std::string& section, const std::string& name,
                                    PresetValues& values, bool* fromFactory = nullptr);

}  // namespace korvi::presets

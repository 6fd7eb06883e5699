// The Preferences dialog without its window: the fields in dialog order,
// their ranges and the checks of OK, and what OK stores. A refusal keeps the
// dialog open and stores nothing.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/app_settings.h"

namespace korvi::platform {

class IniFile;

struct PreferencesValues {
    std::string tempPath;
    bool showSource = true;
    bool showDest = true;
    int displayLimitMb = 3;
    int previewBuffers = 7;
    int undoLevels = 10;
    int nudge = 100;
    uint32_t background = Colour(255, 255, 192);
    uint32_t highlight = Colour(255, 255, 0);
    bool loopPreview = true;
    bool cleanDisplay = true;
};

// The numeric fields, in dialog order, with their ranges.
enum class PreferencesField { TempPath, DisplayLimit, PreviewBuffers, UndoLevels, Nudge };
struct FieldRange {
    PreferencesField field;
    int min, max;
};
inline constexpr FieldRange kPreferenceRanges[] = {
    {PreferencesField::DisplayLimit, 0, 3000},
    {PreferencesField::PreviewBuffers, 2, 50},
    {PreferencesField::UndoLevels, 1, 50},
    {PreferencesField::Nudge, 1, 65535},
};

struct PreferencesRefusal {
    PreferencesField field;  // where the focus goes
    std::string text;
    std::string caption;
};

// What the dialog opens with: the program's settings ("DispLimit" in megabytes).
PreferencesValues PreferencesFromSettings(const AppSettings& settings);

// OK's checks in their order: each range ("Please enter an integer between
// MIN and MAX."), a blank directory, a directory ending in ":" gets "\"
// appended, a directory that does not exist. values is changed only by that
// completion.
std::optional<PreferencesRefusal> CheckPreferences(PreferencesValues& values);

// Stores every field; false when the settings file could not be written.
[[nodiscard]] bool StorePreferences(IniFile& ini, const PreferencesValues& values);

}  // namespace korvi::platform

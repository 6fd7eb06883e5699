/*
 * Converts between the program's settings and the Preferences dialog's values, validates those
 * values as OK does, and writes them back to the settings file. The dialog opens with
 * PreferencesFromSettings and runs CheckPreferences on OK. StorePreferences is meant to follow
 * only when no refusal came back. Ranges are checked in kPreferenceRanges order, so the first
 * field out of range is the one reported and focused.
 */
#include "platform/preferences_model.h"

#include <sys/stat.h>

#include "platform/settings.h"

namespace korvi::platform {

PreferencesValues PreferencesFromSettings(const AppSettings& s) {
    PreferencesValues v;
    v.tempPath = s.tempPath;
    v.showSource = s.showSourcePeak;
    v.showDest = s.showDestPeak;
    // Integer division: 3,000,000 bytes shows as 3, and 2,500,000 would show as 2.
    v.displayLimitMb = static_cast<int>(s.displayLimitBytes / 1'000'000);
    v.previewBuffers = s.preRollBuffers;
    v.undoLevels = s.maxUndoLevels;
    v.nudge = static_cast<int>(s.nudge);
    v.background = s.background;
    v.highlight = s.highlight;
    v.loopPreview = s.loopPreview;
    v.cleanDisplay = s.cleanDisplay;
    return v;
}

namespace {
// Maps a ranged field to its value; TempPath has no range and yields 0.
int ValueOf(const PreferencesValues& v, PreferencesField f) {
    switch (f) {
    case PreferencesField::DisplayLimit: return v.displayLimitMb;
    case PreferencesField::PreviewBuffers: return v.previewBuffers;
    case PreferencesField::UndoLevels: return v.undoLevels;
    case PreferencesField::Nudge: return v.nudge;
    case PreferencesField::TempPath: break;
    }
    return 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

std::optional<PreferencesRefusal> CheckPreferences(PreferencesValues& v) {
    for (const FieldRange& r : kPreferenceRanges) {
        const int value = ValueOf(v, r.field);
        // Bounds are inclusive: for PreviewBuffers, 2 and 50 pass while 1 and 51 are refused.
        if (value < r.min || value > r.max)
            return PreferencesRefusal{r.field,
                                      "Please enter an integer between " + std::to_string(r.min) + " and " +
                                          std::to_string(r.max) + ".",
                                      "Korvi"};
    }
    // Text of only spaces and tabs counts as blank; since this check comes first, back() below
    // never sees an empty string.
    if (v.tempPath.find_first_not_of(" \t") == std::string::npos)
        return PreferencesRefusal{PreferencesField::TempPath, "The temporary file path cannot be blank.", "Korvi"};
    // "D:" becomes "D:\" before the existence check, and the completed text is what gets stored.
    if (v.tempPath.back() == ':') v.tempPath += '\\';
    // A missing path and a path naming a regular file are both refused here.
    if (!IsDirectory(v.tempPath))
        return PreferencesRefusal{PreferencesField::TempPath, "Temp Directory not found: " + v.tempPath, "Error"};
    return std::nullopt;
}

bool StorePreferences(IniFile& ini, const PreferencesValues& v) {
    bool ok = ini.WriteString("korvipaths", "TempPath", v.tempPath);
    // The write comes before && ok so every key is still attempted after an earlier failure; ok
    // ends false if any single write failed.
    ok = ini.WriteInt("KORVI", "DispLimit", v.displayLimitMb) && ok;
    ok = ini.WriteInt("KORVI", "ShowSourcePeak", v.showSource ? 1 : 0) && ok;
    ok = ini.WriteInt("KORVI", "ShowDestPeak", v.showDest ? 1 : 0) && ok;
    ok = ini.WriteInt("KORVI", "PreRollBuffs", v.previewBuffers) && ok;
    ok = ini.WriteInt("KORVI", "MaxUndoLevs", v.undoLevels) && ok;
    ok = ini.WriteInt("KORVI", "Nudge", v.nudge) && ok;
    ok = ini.WriteInt("KORVI", "LoopPreview", v.loopPreview ? 1 : 0) && ok;
    ok = ini.WriteInt("KORVI", "CleanDisp", v.cleanDisplay ? 1 : 0) && ok;
    // Each colour is stored as three channel keys, the layout ReadColour reads back.
    ok = ini.WriteInt("KORVI", "BkColorR", ColourRed(v.background)) && ok;
    ok = ini.WriteInt("KORVI", "BkColorG", ColourGreen(v.background)) && ok;
    ok = ini.WriteInt("KORVI", "BkColorB", ColourBlue(v.background)) && ok;
    ok = ini.WriteInt("KORVI", "FgColorR", ColourRed(v.highlight)) && ok;
    ok = ini.WriteInt("KORVI", "FgColorG", ColourGreen(v.highlight)) && ok;
    ok = ini.WriteInt("KORVI", "FgColorB", ColourBlue(v.highlight)) && ok;
    return ok;
}

}  // namespace korvi::platform

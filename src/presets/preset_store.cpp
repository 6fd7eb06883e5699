/*
 * Stores named presets as keys in one section of an INI file, each value being eleven
 * comma-separated integers, and keeps a PresetList in step with the file. PresetsFilePath gives
 * the shared file unless SetPresetsFilePath overrode it, and a PresetStore uses its own file when
 * one was given. FillCombo merges the file's keys with factory preset names. Load copies a parsed
 * value into caller-given targets. Save and Delete ask the user through the prompter and change
 * the list only after the file write succeeded.
 */
#include "presets/preset_store.h"

#include <cstdio>
#include <filesystem>

#include "platform/prompter.h"
#include "platform/settings.h"
#include "presets/factory_presets.h"

namespace korvi::presets {
namespace {
// A function-local static holds the override; an empty string means the default path is used.
std::string& FilePathSetting() {
    static std::string path;
    return path;
}
}  // namespace

std::string PresetsFilePath() {
    if (!FilePathSetting().empty()) return FilePathSetting();
    // The settings layer takes a relative file name as one in the home
    // directory: a relative settings folder ("KORVI_CONFIG_DIR=.") means here.
    std::error_code ec;
    // The error_code overload does not throw; on failure the joined path is returned unnormalized.
    const auto full = std::filesystem::absolute(platform::ConfigDirectory() + "/KorviPresets.INI", ec);
    return ec ? platform::ConfigDirectory() + "/KorviPresets.INI" : full.lexically_normal().string();
}

void SetPresetsFilePath(const std::string& path) { FilePathSetting() = path; }

bool ParsePresetValue(const std::string& text, PresetValues& values) {
    if (text.size() <= 10) return false;
    PresetValues v{};
    // Parsing goes into a local copy, so the caller's values change only when all eleven fields
    // were read. %d skips leading blanks, which is why the form with a blank before the last value
    // reads back.
    int n = std::sscanf(text.c_str(), "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                        &v[6], &v[7], &v[8], &v[9], &v[10]);
    if (n != 11) return false;
    values = v;
    return true;
}

std::string FormatPresetValue(const PresetValues& v, bool blankBeforeLast) {
    // Eleven values of at most 11 characters each, plus commas and the blank, need 133 bytes, so
    // 160 holds any record.
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  blankBeforeLast ? "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d, %d" : "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", v[0],
                  v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]);
    return buf;
}

bool ReadPresetRecord(const std::string& file, const std::string& section, const std::string& name,
                      PresetValues& values) {
    platform::IniFile ini(file);
    if (!ini.HasKey(section, name)) return false;
    return ParsePresetValue(ini.ReadString(section, name, ""), values);
}

PresetTargets AllTargets(PresetValues& values) {
    PresetTargets t{};
    // Each target points at the matching element, so the array must outlive the targets.
    for (size_t i = 0; i < t.size(); ++i) t[i] = &values[i];
    return t;
}

namespace {

constexpr const char* kDefaultName = "Default";
constexpr size_t kMaxNameChars = 64;
constexpr size_t kMaxValueChars = 255;

// The name box takes at most 64 characters; cut on a character boundary.
std::string LimitName(std::string name) {
    // Counts characters, not bytes: a UTF-8 continuation byte (10xxxxxx) joins the preceding one,
    // so "é" counts once.
    size_t count = 0, at = 0;
    while (at < name.size()) {
        if (count == kMaxNameChars) {
            name.resize(at);
            break;
        }
        ++at;
        while (at < name.size() && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) ++at;
        ++count;
    }
    return name;
}

void SelectOrAdd(PresetList& combo, const std::string& name) {
    int at = combo.Find(name);
    if (at < 0) at = combo.Add(name);
    combo.Select(at);
}

}  // namespace

PresetStore::PresetStore(platform::Prompter& prompter, std::string file)
    : prompter_(prompter), file_(std::move(file)) {}

// Example: "MMSQSet" becomes the section "MMSQSetSet".
void PresetStore::SetSection(const std::string& name) { section_ = name + "Set"; }

void PresetStore::FillCombo(PresetList& combo) const {
    if (section_.empty()) return;
    combo.Clear();
    platform::IniFile ini(File());
    // Add keeps the list sorted, so the file keys and the factory names end up interleaved by
    // name, not grouped.
    for (const auto& key : ini.Keys(section_)) combo.Add(key);
    for (const auto& key : FactoryPresetNames(section_))
        if (combo.Find(key) < 0) combo.Add(key);
}

int PresetStore::LoadDefaultPreset(PresetList& combo, const PresetTargets& targets) const {
    SelectOrAdd(combo, kDefaultName);
    return LoadSelectedPreset(combo, targets);
}

int PresetStore::LoadSelectedPreset(const PresetList& combo, const PresetTargets& targets) const {
    const std::string name = combo.CurrentText();
    if (name.empty()) return 1;
    platform::IniFile ini(File());
    // The user's own entry wins over a factory preset of the same name.
    std::string text = ini.HasKey(section_, name) || !IsFactoryPreset(section_, name)
                           ? ini.ReadString(section_, name, "")
                           : platform::IniFile(FactoryPresetsFilePath()).ReadString(section_, name, "");
    if (text.size() > kMaxValueChars) text.resize(kMaxValueChars);
    PresetValues values{};
    if (!ParsePresetValue(text, values)) return 1;
    // Null targets leave that value out, so a dialog can load only the fields it uses.
    for (size_t i = 0; i < targets.size(); ++i)
        if (targets[i]) *targets[i] = values[i];
    return 0;
}

int PresetStore::SavePreset(PresetList& combo, const PresetValues& values) {
    std::optional<std::string> typed =
        prompter_.AskText("Enter a name for this preset", "Preset Name", combo.CurrentText());
    // A cancelled prompt returns no text and stores nothing.
    if (!typed) return 1;
    // The presets file keeps no blanks around a key, so neither does the name.
    std::string name = LimitName(*typed);
    const size_t from = name.find_first_not_of(" \t");
    // Example: "  Rock\t" becomes "Rock". The 64-character limit is applied before trimming, so
    // leading blanks count toward it.
    name = from == std::string::npos ? std::string() : name.substr(from, name.find_last_not_of(" \t") - from + 1);
    if (name.empty()) {
        prompter_.Message("Please enter a name to save these settings with.", "Error", platform::Icon::Warning);
        return 1;
    }
    // The file layer takes '/' as a path inside the file: such a name would land
    // in another section, or in another dialog's.
    if (name.find('/') != std::string::npos) {
        prompter_.Message("A preset name cannot contain the character /.", "Error", platform::Icon::Warning);
        return 1;
    }
    const bool known = combo.Find(name) >= 0;
    // "Default" is overwritten without asking.
    if (known && name != kDefaultName &&
        prompter_.Ask("The preset " + name + " already exists. Do you want to overwrite it?", "Setting Exists",
                      platform::Buttons::YesNo, platform::Icon::Question) != platform::Answer::Yes)
        return 1;
    platform::IniFile ini(File());
    if (!ini.WriteString(section_, name, FormatPresetValue(values, false))) {
        ReportWriteFailure();
        return 1;
    }
    // The list changes only after the write succeeded, so a failed save leaves it as it was.
    if (!known) combo.Add(name);
    combo.Select(combo.Find(name));
    return 0;
}

void PresetStore::SaveDefaultPreset(PresetList& combo, const PresetValues& values) {
    // The entry is added and selected before the write, so it stays even if the write fails. The
    // second call selects it again and so runs the listener once more after any failure message.
    SelectOrAdd(combo, kDefaultName);
    platform::IniFile ini(File());
    if (!ini.WriteString(section_, kDefaultName, FormatPresetValue(values, true))) ReportWriteFailure();
    SelectOrAdd(combo, kDefaultName);
}

void PresetStore::ReportWriteFailure() const {
    prompter_.Message("The presets file " + File() + " could not be written.", "Error", platform::Icon::Error);
}

bool PresetStore::DeletePreset(PresetList& combo) {
    const std::string name = combo.CurrentText();
    // This check comes first, so "Default" is refused before the file is opened or the user is
    // asked.
    if (name == kDefaultName) {
        prompter_.Message("The Default Settings cannot be deleted.", "Error", platform::Icon::Warning);
        return false;
    }
    const int at = combo.Find(name);
    if (at < 0) {
        prompter_.Message("The Preset " + name + " was not found", "Delete Setting", platform::Icon::Warning);
        return false;
    }
    platform::IniFile ini(File());
    const bool factory = IsFactoryPreset(section_, name);
    // The presets that come with the program are read-only; a user's preset of
    // the same name can go, and the factory one shows again.
    if (factory && !ini.HasKey(section_, name)) {
        prompter_.Message("The preset " + name + " comes with Korvi and cannot be deleted.", "Delete Setting",
                          platform::Icon::Warning);
        return false;
    }
    if (prompter_.Ask("Are you sure you want to delete the preset: " + name + " ?", "Delete the preset " + name,
                      platform::Buttons::YesNo, platform::Icon::Question) != platform::Answer::Yes)
        return false;
    // On failure the list is left untouched.
    if (!ini.DeleteKey(section_, name)) {
        ReportWriteFailure();
        return false;
    }
    // The name stays listed, now standing for the factory value, and is selected again.
    if (factory) {
        combo.Select(at);
        return true;
    }
    combo.Remove(at);
    // Selects the first entry, or nothing when the list is now empty.
    combo.Select(0);
    return true;
}

}  // namespace korvi::presets

#include "presets/preset_store.h"

#include <cstdio>

#include "platform/settings.h"

namespace korvi::presets {
namespace {
std::string& FilePathSetting() {
    static std::string path;
    return path;
}
}  // namespace

std::string PresetsFilePath() {
    if (FilePathSetting().empty()) return platform::ConfigDirectory() + "/KorviPresets.INI";
    return FilePathSetting();
}

void SetPresetsFilePath(const std::string& path) { FilePathSetting() = path; }

bool ParsePresetValue(const std::string& text, PresetValues& values) {
    if (text.size() <= 10) return false;
    PresetValues v{};
    int n = std::sscanf(text.c_str(), "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                        &v[6], &v[7], &v[8], &v[9], &v[10]);
    if (n != 11) return false;
    values = v;
    return true;
}

std::string FormatPresetValue(const PresetValues& v, bool blankBeforeLast) {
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

}  // namespace korvi::presets

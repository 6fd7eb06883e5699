/*
 * Finds the presets file shipped with the program and answers name lists and lookups from it. The
 * path is searched for once per process, unless SetFactoryPresetsFilePath names it, and is then
 * kept. An empty path means there is no such file, and every query then finds nothing.
 * FindPresetRecord looks in the user's file first.
 */
#include "presets/factory_presets.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/settings.h"
#include "presets/preset_store.h"

namespace korvi::presets {
namespace {

std::optional<std::string>& ChosenPath() {
    static std::optional<std::string> path;
    return path;
}

std::string SearchInstalled() {
    // Set but empty, the variable still stops the search and means no file.
    if (const char* env = std::getenv("KORVI_FACTORY_PRESETS")) return env;
    std::error_code ec;
    // The program's own path, found through the kernel; when it cannot be read there is no factory
    // file.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const auto dir = exe.parent_path();
    // The build-tree location is checked before the installed one; lexically_normal removes the
    // "..".
    for (const auto& candidate : {dir / "factory-presets.ini", dir / ".." / "share" / "korvi" / "factory-presets.ini"})
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
    return {};
}

}  // namespace

std::string FactoryPresetsFilePath() {
    // An empty search result is kept too, so the search never runs twice.
    if (!ChosenPath()) ChosenPath() = SearchInstalled();
    return *ChosenPath();
}

void SetFactoryPresetsFilePath(const std::string& path) { ChosenPath() = path; }

std::vector<std::string> FactoryPresetNames(const std::string& section) {
    const std::string file = FactoryPresetsFilePath();
    if (file.empty()) return {};
    return platform::IniFile(file).Keys(section);
}

bool IsFactoryPreset(const std::string& section, const std::string& name) {
    const std::string file = FactoryPresetsFilePath();
    return !file.empty() && platform::IniFile(file).HasKey(section, name);
}

bool FindPresetRecord(const std::string& userFile, const std::string& section, const std::string& name,
                      PresetValues& values, bool* fromFactory) {
    if (fromFactory) *fromFactory = false;
    // Once the user's file has the key, its result is final: an unreadable user record returns
    // false without trying the factory file.
    if (platform::IniFile(userFile).HasKey(section, name)) return ReadPresetRecord(userFile, section, name, values);
    const std::string factory = FactoryPresetsFilePath();
    if (factory.empty() || !ReadPresetRecord(factory, section, name, values)) return false;
    // Set only when the factory record was read.
    if (fromFactory) *fromFactory = true;
    return true;
}

}  // namespace korvi::presets

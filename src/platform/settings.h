// Per-user settings and the presets file: INI files in the user's config
// directory, read and written through wxFileConfig (wxBase only).
#pragma once
#include <string>
#include <vector>

#include "platform/signal.h"

namespace korvi::platform {

// $KORVI_CONFIG_DIR, else $XDG_CONFIG_HOME/korvi, else ~/.config/korvi; no trailing '/'.
std::string ConfigDirectory();
// $XDG_CACHE_HOME/korvi, else ~/.cache/korvi.
std::string CacheDirectory();
// Creates a directory and its parents; true when it exists afterwards.
[[nodiscard]] bool EnsureDirectory(const std::string& dir);

// A value of an INI file was written or deleted (by any owner of the file).
struct SettingsChange {
    std::string path;
    std::string section;
    std::string key;
};
// Heard after every successful write or deletion, in this process; views
// subscribe to re-read what they draw with.
Signal<const SettingsChange&>& SettingsChanges();

// One INI file. Every call reads the file afresh and every write is flushed at
// once (atomically, through a temporary file), so several owners of the same
// file never see stale values and nothing is lost when the program dies.
class IniFile {
public:
    explicit IniFile(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const { return path_; }

    bool HasKey(const std::string& section, const std::string& key) const;
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    int ReadInt(const std::string& section, const std::string& key, int def) const;
    [[nodiscard]] bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    [[nodiscard]] bool WriteInt(const std::string& section, const std::string& key, int value);
    // Key names of a section in file order; empty when the section is missing.
    std::vector<std::string> Keys(const std::string& section) const;
    // True when the key is gone afterwards (also when it was never there).
    [[nodiscard]] bool DeleteKey(const std::string& section, const std::string& key);

private:
    std::string path_;
};

// Remembered choices (a dialog's last values, the last path): when the file
// cannot be written the program goes on and only the memory of the choice is lost.
inline void Remember(IniFile& ini, const std::string& section, const std::string& key, const std::string& value) {
    (void)ini.WriteString(section, key, value);
}
inline void Remember(IniFile& ini, const std::string& section, const std::string& key, int value) {
    (void)ini.WriteInt(section, key, value);
}

// The program's own settings file ("korvi.ini" in the config directory).
class Settings : public IniFile {
public:
    Settings();
    explicit Settings(std::string path) : IniFile(std::move(path)) {}
    static std::string DefaultPath();
};

}  // namespace korvi::platform

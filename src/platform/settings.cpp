#include "platform/settings.h"

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/wfstream.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace korvi::platform {
namespace {

std::string HomeDir() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/tmp";
}

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

// A line whose first non-blank character is '=' names an entry with no key:
// wxFileConfig stops on an assertion there (a dialog in the desktop program).
// Such lines mean nothing; they are blanked. True when any was found.
bool BlankNamelessEntries(std::string& text) {
    bool found = false;
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const bool nameless = i < text.size() && text[i] == '=';
        while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
        if (nameless) {
            std::fill(text.begin() + static_cast<std::ptrdiff_t>(start), text.begin() + static_cast<std::ptrdiff_t>(i),
                      ' ');
            found = true;
        }
        if (i < text.size()) ++i;
    }
    return found;
}

std::unique_ptr<wxFileConfig> Open(const std::string& path) {
    // No escaping and no environment expansion: values are stored exactly as written.
    auto cfg = std::make_unique<wxFileConfig>(wxString(), wxString(), wxString::FromUTF8(path), wxString(),
                                              wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_NO_ESCAPE_CHARACTERS);
    cfg->SetExpandEnvVars(false);
    return cfg;
}

// forReading: the file is only read, so a damaged one may be read from a
// mended copy in memory (the file itself is left as it is).
std::unique_ptr<wxFileConfig> Load(const std::string& path, bool forReading = false) {
    // wxFileConfig needs the library's base initialised; the desktop program has
    // done so already, the command-line tool and tests have not.
    static const bool initialised = wxAppConsole::GetInstance() != nullptr || wxInitialize();
    (void)initialised;
    wxFileName::Mkdir(wxFileName(wxString::FromUTF8(path)).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    if (forReading) {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.good() || in.eof()) {
            if (BlankNamelessEntries(text)) {
                const int fd = ::memfd_create("korvi-ini", MFD_CLOEXEC);
                if (fd >= 0) {
                    size_t done = 0;
                    while (done < text.size()) {
                        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
                        if (n <= 0) break;
                        done += static_cast<size_t>(n);
                    }
                    // wxFileConfig reads the whole file while it is built.
                    auto cfg = done == text.size() ? Open("/proc/self/fd/" + std::to_string(fd)) : nullptr;
                    ::close(fd);
                    if (cfg) return cfg;
                }
            }
        }
    }
    return Open(path);
}

wxString KeyPath(const std::string& section, const std::string& key) {
    return wxString::FromUTF8("/" + section + "/" + key);
}

}  // namespace

std::string ConfigDirectory() {
    const char* over = std::getenv("KORVI_CONFIG_DIR");
    if (over && *over) {
        std::string d = over;
        while (d.size() > 1 && d.back() == '/') d.pop_back();
        return d;
    }
    return EnvOr("XDG_CONFIG_HOME", HomeDir() + "/.config") + "/korvi";
}

std::string CacheDirectory() { return EnvOr("XDG_CACHE_HOME", HomeDir() + "/.cache") + "/korvi"; }

bool EnsureDirectory(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return std::filesystem::is_directory(dir, ec);
}

bool IniFile::HasKey(const std::string& section, const std::string& key) const {
    return Load(path_, true)->HasEntry(KeyPath(section, key));
}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    wxString value;
    if (!Load(path_, true)->Read(KeyPath(section, key), &value)) return def;
    return std::string(value.utf8_str());
}

int IniFile::ReadInt(const std::string& section, const std::string& key, int def) const {
    std::string s = ReadString(section, key, "");
    if (s.empty()) return def;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    return end == s.c_str() ? def : static_cast<int>(v);
}

Signal<const SettingsChange&>& SettingsChanges() {
    static Signal<const SettingsChange&> changes;
    return changes;
}

bool IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    auto cfg = Load(path_);
    if (!cfg->Write(KeyPath(section, key), wxString::FromUTF8(value))) return false;
    if (!cfg->Flush()) return false;
    SettingsChanges().Emit({path_, section, key});
    return true;
}

bool IniFile::WriteInt(const std::string& section, const std::string& key, int value) {
    return WriteString(section, key, std::to_string(value));
}

std::vector<std::string> IniFile::Keys(const std::string& section) const {
    std::vector<std::string> keys;
    auto cfg = Load(path_, true);
    wxString group = wxString::FromUTF8("/" + section);
    if (!cfg->HasGroup(group)) return keys;
    cfg->SetPath(group);
    wxString name;
    long cookie = 0;
    for (bool more = cfg->GetFirstEntry(name, cookie); more; more = cfg->GetNextEntry(name, cookie))
        keys.emplace_back(name.utf8_str());
    return keys;
}

bool IniFile::DeleteKey(const std::string& section, const std::string& key) {
    auto cfg = Load(path_);
    // A key that is not there is as deleted as it can be.
    if (!cfg->HasEntry(KeyPath(section, key))) return true;
    if (!cfg->DeleteEntry(KeyPath(section, key), false)) return false;
    if (!cfg->Flush()) return false;
    SettingsChanges().Emit({path_, section, key});
    return true;
}

Settings::Settings() : IniFile(DefaultPath()) {}

std::string Settings::DefaultPath() { return ConfigDirectory() + "/korvi.ini"; }

}  // namespace korvi::platform

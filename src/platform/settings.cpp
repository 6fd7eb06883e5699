#include "platform/settings.h"

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// The whole file; false when it could not be read (an absent file reads as
// empty, with *exists false). A stream would throw on a failed read instead.
bool ReadWhole(const std::string& path, std::string& text, bool* exists = nullptr) {
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (exists) *exists = fd >= 0;
    if (fd < 0) return errno == ENOENT;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        text.append(buf, static_cast<size_t>(n));
    }
}

// Before a write: key-less lines in the file become comments, which the
// settings library keeps as they are. The file is replaced whole (a copy
// beside it, flushed, renamed over it), so a failure leaves it as it was.
// False when the file has such lines and could not be mended.
bool CommentOutNamelessEntries(const std::string& path) {
    std::string text;
    if (!ReadWhole(path, text)) {
        wxLogError("can't read user configuration file.");
        return false;
    }
    std::string mended = text;
    if (!BlankNamelessEntries(mended)) return true;
    std::string out;
    out.reserve(text.size() + 16);
    size_t i = 0;
    while (i < text.size()) {
        size_t end = i;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        if (mended.compare(i, end - i, text, i, end - i) != 0) out += ';';
        out.append(text, i, end - i);
        if (end < text.size()) out += text[end++];
        i = end;
    }
    const std::string part = path + ".korvi-new";
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        wxLogError("can't write user configuration file.");
        return false;
    }
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool ok = done == out.size() && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok || ::rename(part.c_str(), path.c_str()) != 0) {
        ::unlink(part.c_str());
        // Said as the settings library says its own write failures.
        wxLogError("can't write user configuration file.");
        return false;
    }
    return true;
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
        std::string text;
        if (ReadWhole(path, text)) {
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
    if (!CommentOutNamelessEntries(path_)) return false;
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
    if (!CommentOutNamelessEntries(path_)) return false;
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

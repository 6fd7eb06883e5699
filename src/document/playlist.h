// Play lists: ordered wave files with their playing times, kept in ".wls"
// files (a 192-byte header, then 524 bytes per entry), and the editor's model.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace korvi::platform {
class Prompter;
}

namespace korvi::document {

constexpr size_t kPlaylistHeaderBytes = 192;
constexpr size_t kPlaylistEntryBytes = 524;
constexpr size_t kPlaylistPathBytes = 512;
// The most entries a list file may hold: far beyond any real list, and small
// enough that a huge or damaged file cannot tie the program up reading it.
constexpr uint64_t kMaxPlaylistEntries = 10000;
extern const char* const kPlaylistMagic;   // "Mirel WaveList Ver 1.00 1997"
extern const char* const kPlaylistFilter;  // "Wave Playlist (*.wls)|*.wls|All files (*.*)|*.*||"

struct PlaylistEntry {
    std::string path;
    uint32_t dataBytes = 0;
    int32_t ms = 0;
};

enum class PlaylistRead { Ok, CannotOpen, BadFormat, TooLarge };
// Reads a list file: at least one entry's length and the magic text, then
// (length / 524) entries until one comes up short. A file of more than
// kMaxPlaylistEntries entries is refused unread.
[[nodiscard]] PlaylistRead ReadPlaylistFile(const std::string& path, std::vector<PlaylistEntry>& entries);
enum class PlaylistWrite { Ok, CannotOpen, CannotWrite };
// Writes the header (stamped with `when`) and the entries. The old file is
// replaced only once the new one is complete.
[[nodiscard]] PlaylistWrite WritePlaylistFile(const std::string& path, const std::vector<PlaylistEntry>& entries,
                                     const std::tm& when);

// "%02d:%05.3f": minutes, then seconds with milliseconds.
std::string PlaylistTimeLabel(int64_t totalMs);

class PlaylistEditor {
public:
    explicit PlaylistEditor(platform::Prompter& prompter) : prompter_(prompter) {}

    // Asks for the list file and loads it, or starts it with newFiles when it
    // does not exist. False when the editor closes at once (cancelled, or a
    // file that cannot be opened).
    [[nodiscard]] bool Open(const std::vector<std::string>& newFiles = {});
    // Loads an existing list file (reported as the editor reports it).
    [[nodiscard]] bool Load(const std::string& path);

    // Appends the chosen files in order; stops at the first unreadable one.
    void AddFiles(const std::vector<std::string>& chosen);
    void DeleteSelected();
    void MoveUp();
    void MoveDown();
    [[nodiscard]] bool Save();
    // Asks to save a modified list, then releases the entries. False (the
    // list kept) when the user wanted it saved and that failed.
    bool Close();

    const std::vector<PlaylistEntry>& Entries() const { return entries_; }
    int64_t TotalMs() const { return totalMs_; }
    std::string TotalTimeLabel() const { return PlaylistTimeLabel(totalMs_); }
    bool Modified() const { return modified_; }
    int Selection() const { return selection_; }
    void Select(int index) { selection_ = (index >= 0 && index < static_cast<int>(entries_.size())) ? index : -1; }
    const std::string& ListPath() const { return listPath_; }
    void SetListPath(const std::string& path) { listPath_ = path; }

private:
    void Recount();
    platform::Prompter& prompter_;
    std::vector<PlaylistEntry> entries_;
    int64_t totalMs_ = 0;
    bool modified_ = false;
    int selection_ = -1;
    std::string listPath_;
};

}  // namespace korvi::document

/*
 * Reads and writes ".wls" play list files and backs the play list editor. ReadPlaylistFile and
 * WritePlaylistFile turn a file into PlaylistEntry values and back: a zero-filled 192-byte header
 * holding the magic text and a save stamp, then 524-byte entries. PlaylistEditor keeps the
 * entries, the selection, a running total of milliseconds, a modified flag and the list's path.
 * Every edit updates the total and the flag itself, and Load and Close reset them. Errors reach
 * the user through the Prompter, and Close asks the user to save before it drops a modified list.
 */
#include "document/playlist.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dsp/byte_order.h"
#include "platform/file_system.h"
#include "platform/prompter.h"
#include "wavefile/wave_file.h"

namespace korvi::document {

const char* const kPlaylistMagic = "Mirel WaveList Ver 1.00 1997";
const char* const kPlaylistFilter = "Wave Playlist (*.wls)|*.wls|All files (*.*)|*.*||";

namespace {

// Returns true at end of file even when fewer than n bytes came, so callers must compare got with
// n. It returns false only on a read error. An interrupted read is retried.
bool ReadFully(int fd, uint8_t* p, size_t n, size_t& got) {
    got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, p + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return true;
}

bool WriteFully(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, so the loop cannot spin for ever.
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

PlaylistRead ReadPlaylistFile(const std::string& path, std::vector<PlaylistEntry>& entries) {
    entries.clear();
    // Non-blocking for the open, and only a regular file: a FIFO under the
    // list's name would otherwise hold the open (and a directory the read) for ever.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return PlaylistRead::CannotOpen;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Once the file is known to be regular, blocking mode is restored so that the reads below
    // behave normally. The Closer closes fd on every return.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return PlaylistRead::CannotOpen;
    if (int fl = ::fcntl(fd, F_GETFL); fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0)
        return PlaylistRead::CannotOpen;
    const uint64_t length = static_cast<uint64_t>(st.st_size);
    uint8_t header[kPlaylistHeaderBytes];
    size_t got = 0;
    // A file shorter than one entry (524 bytes) is refused before any read.
    if (length < kPlaylistEntryBytes || !ReadFully(fd, header, sizeof header, got) || got != sizeof header)
        return PlaylistRead::BadFormat;
    const size_t magicLength = std::strlen(kPlaylistMagic);
    // Comparing magicLength + 1 bytes also requires a zero byte right after the text. The writer
    // leaves that byte zero from the zero-filled header.
    if (std::memcmp(header, kPlaylistMagic, magicLength + 1) != 0) return PlaylistRead::BadFormat;
    // The count comes from the whole length, header included. For example, 192 + 2 × 524 = 1240
    // bytes gives 1240 / 524 = 2 entries.
    const uint64_t count = length / kPlaylistEntryBytes;
    if (count > kMaxPlaylistEntries) return PlaylistRead::TooLarge;
    uint8_t raw[kPlaylistEntryBytes];
    for (uint64_t i = 0; i < count; ++i) {
        // A short read ends the list early but still returns Ok with the entries read so far.
        if (!ReadFully(fd, raw, sizeof raw, got) || got != sizeof raw) break;
        PlaylistEntry e;
        // The path runs up to the first zero byte in the 512-byte field, or fills the field. Bytes
        // 512..515 are not read. The data length and the milliseconds are little-endian at 516 and
        // 520.
        const void* nul = std::memchr(raw, 0, kPlaylistPathBytes);
        e.path.assign(reinterpret_cast<const char*>(raw),
                      nul ? static_cast<const uint8_t*>(nul) - raw : kPlaylistPathBytes);
        e.dataBytes = dsp::LoadU32(raw + 516);
        e.ms = static_cast<int32_t>(dsp::LoadU32(raw + 520));
        entries.push_back(std::move(e));
    }
    return PlaylistRead::Ok;
}

PlaylistWrite WritePlaylistFile(const std::string& path, const std::vector<PlaylistEntry>& entries, const std::tm& when) {
    // The buffer starts zeroed, so every unused header and path byte is written as 0, and that
    // includes the terminator after the magic text.
    std::vector<uint8_t> bytes(kPlaylistHeaderBytes + kPlaylistEntryBytes * entries.size(), 0);
    std::memcpy(bytes.data(), kPlaylistMagic, std::strlen(kPlaylistMagic));
    char text[32];
    // Each field is taken modulo 100, so the date is exactly "MM/DD/YY" and the time exactly
    // "HH:MM:SS", 8 characters each. Only those 8 bytes are copied, never snprintf's terminator.
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", (when.tm_mon + 1) % 100, when.tm_mday % 100,
                  when.tm_year % 100);
    std::memcpy(bytes.data() + 32, text, 8);
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", when.tm_hour % 100, when.tm_min % 100, when.tm_sec % 100);
    std::memcpy(bytes.data() + 42, text, 8);
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* e = bytes.data() + kPlaylistHeaderBytes + kPlaylistEntryBytes * i;
        // The path field keeps its terminator; a longer path is cut.
        std::memcpy(e, entries[i].path.data(), std::min(entries[i].path.size(), kPlaylistPathBytes - 1));
        dsp::StoreU32(e + 516, entries[i].dataBytes);
        // A negative ms is stored as its two's-complement bits. The reader's int32_t cast gives
        // the same value back.
        dsp::StoreU32(e + 520, static_cast<uint32_t>(entries[i].ms));
    }
    // Written beside the list and moved over it, so a failed save keeps the old list.
    const std::string temp = path + ".new";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return PlaylistWrite::CannotOpen;
    // fsync runs before the rename so the new bytes are on disk before they replace the old list.
    // A failed close also counts as a failed write.
    bool ok = WriteFully(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return PlaylistWrite::CannotWrite;
    }
    return PlaylistWrite::Ok;
}

std::string PlaylistTimeLabel(int64_t totalMs) {
    char text[48];
    // For example, 12345 ms gives "00:12.345" and 125500 ms gives "02:5.500". %05.3f pads only to
    // five characters, so seconds under ten show one digit.
    std::snprintf(text, sizeof text, "%02d:%05.3f", static_cast<int>(totalMs / 60000),
                  static_cast<double>(totalMs % 60000) * 0.001);
    return text;
}

// ---------------------------------------------------------------------------

void PlaylistEditor::Recount() {
    // Sums into int64_t. Load uses this to rebuild the total, while the edits adjust it one entry
    // at a time.
    totalMs_ = 0;
    for (const auto& e : entries_) totalMs_ += e.ms;
}

bool PlaylistEditor::Open(const std::vector<std::string>& newFiles) {
    auto chosen = prompter_.AskOpenPath("Play List", kPlaylistFilter, "untitled.wls");
    // Cancelling, or choosing an empty name, closes the editor. A name that does not exist yet
    // starts a new list under that path.
    if (!chosen || chosen->empty()) return false;
    listPath_ = *chosen;
    if (platform::FileExists(listPath_)) return Load(listPath_);
    if (!newFiles.empty()) AddFiles(newFiles);
    return true;
}

bool PlaylistEditor::Load(const std::string& path) {
    listPath_ = path;
    std::vector<PlaylistEntry> loaded;
    switch (ReadPlaylistFile(path, loaded)) {
    // The entries are left as they were, but listPath_ has already been set to path.
    case PlaylistRead::CannotOpen:
        prompter_.Message("Error Opening the file", "Playlist error", platform::Icon::Warning);
        return false;
    // A corrupt or oversized file still opens the editor, with an empty list.
    case PlaylistRead::BadFormat:
        prompter_.Message("Incorrect type, or corrupt file", "Open error", platform::Icon::Warning);
        entries_.clear();
        break;
    case PlaylistRead::TooLarge:
        prompter_.Message("The play list " + path + " holds more than " + std::to_string(kMaxPlaylistEntries) +
                              " entries and was not opened.",
                          "Open error", platform::Icon::Warning);
        entries_.clear();
        break;
    case PlaylistRead::Ok: entries_ = std::move(loaded); break;
    }
    selection_ = -1;
    modified_ = false;
    Recount();
    return true;
}

void PlaylistEditor::AddFiles(const std::vector<std::string>& chosen) {
    for (const auto& path : chosen) {
        uint32_t bytes = 0, rate = 0;
        int channels = 0;
        // The first file that is not a valid wave file stops the loop. Files added before it stay
        // in the list.
        if (wavefile::GetWaveInfo(nullptr, path, bytes, channels, rate) != wavefile::kWaveOk) {
            prompter_.Message("Invalid or corrupt wave file. Cannot add to list.", "Bad Wave File",
                              platform::Icon::Warning);
            return;
        }
        entries_.push_back({path, bytes, static_cast<int32_t>(wavefile::WaveDurationMs(bytes, channels, rate))});
        totalMs_ += entries_.back().ms;
        modified_ = true;
    }
}

void PlaylistEditor::DeleteSelected() {
    if (selection_ < 0 || selection_ >= static_cast<int>(entries_.size())) return;
    totalMs_ -= entries_[static_cast<size_t>(selection_)].ms;
    entries_.erase(entries_.begin() + selection_);
    modified_ = true;
    // A deleted last entry moves the selection to the new last entry. Deleting the only entry
    // leaves -1.
    if (selection_ >= static_cast<int>(entries_.size())) selection_ = static_cast<int>(entries_.size()) - 1;
}

void PlaylistEditor::MoveUp() {
    if (selection_ <= 0 || selection_ >= static_cast<int>(entries_.size())) return;
    // The selection follows the moved entry.
    std::swap(entries_[static_cast<size_t>(selection_)], entries_[static_cast<size_t>(selection_ - 1)]);
    --selection_;
    modified_ = true;
}

void PlaylistEditor::MoveDown() {
    if (selection_ < 0 || selection_ + 1 >= static_cast<int>(entries_.size())) return;
    std::swap(entries_[static_cast<size_t>(selection_)], entries_[static_cast<size_t>(selection_ + 1)]);
    ++selection_;
    modified_ = true;
}

bool PlaylistEditor::Save() {
    // A path that is empty or made only of spaces and tabs is refused.
    if (listPath_.find_first_not_of(" \t") == std::string::npos) {
        prompter_.Message("List Name connot be blank", "Save List Error", platform::Icon::Warning);
        return false;
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // The header is stamped with local time.
    localtime_r(&now, &local);
    switch (WritePlaylistFile(listPath_, entries_, local)) {
    case PlaylistWrite::Ok: break;
    case PlaylistWrite::CannotOpen:
        prompter_.Message("Error Opening the file", "Playlist error", platform::Icon::Warning);
        return false;
    case PlaylistWrite::CannotWrite:
        prompter_.Message("The play list could not be written to " + listPath_ +
                              ". The disk may be full. The list on disk was kept as it was.",
                          "Playlist error", platform::Icon::Warning);
        return false;
    }
    modified_ = false;
    return true;
}

bool PlaylistEditor::Close() {
    // A list that could not be saved stays open, so the user can save it elsewhere.
    if (modified_ &&
        prompter_.Ask("The playlist has been modified, Do you want to save the changes?", "Playlist changed",
                      platform::Buttons::YesNo, platform::Icon::Question) == platform::Answer::Yes &&
        !Save())
        return false;
    // The list's path is kept; only the entries, total, selection and flag are reset. Answering No
    // discards the changes.
    entries_.clear();
    totalMs_ = 0;
    selection_ = -1;
    modified_ = false;
    return true;
}

}  // namespace korvi::document

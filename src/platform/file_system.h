// File-system helpers the document and file operations need, in one place.
// Results in this layer: true (or a value) when it worked; nothing here talks
// to the user, so callers report failures in their own words.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace korvi::platform {

// An open file descriptor, closed when it goes out of scope; Close() closes
// it early and says whether that worked.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { (void)Close(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    bool Close();

private:
    int fd_;
};

// A regular file exists at path (tested without opening it).
bool FileExists(const std::string& path);
// Both paths name one existing file (the same device and inode), however they
// are spelled: through links, relative parts or another name.
bool SameFile(const std::string& a, const std::string& b);
// The file may be written: an existing file with write permission, or a new
// file in a directory that may be written.
bool IsWritable(const std::string& path);
// Free bytes for an unprivileged user on the file system holding path (or its
// nearest existing parent directory); nullopt when nothing can be queried.
std::optional<uint64_t> FreeBytes(const std::string& path);

enum class RenameResult { Ok, CrossDevice, Failed };
RenameResult RenameFile(const std::string& from, const std::string& to);
// Flushes a file's data to the disk (fsync); false when that failed.
[[nodiscard]] bool SyncFile(const std::string& path);
// Removes a file; a file that does not exist counts as removed.
bool DeleteFile(const std::string& path);
[[nodiscard]] bool TruncateFile(const std::string& path, uint64_t size);
std::optional<uint64_t> FileSize(const std::string& path);
// Copies a file's bytes to a new or replaced file, synced to disk; on failure
// the partial target is removed and false returned.
[[nodiscard]] bool CopyFileContents(const std::string& from, const std::string& to);

}  // namespace korvi::platform

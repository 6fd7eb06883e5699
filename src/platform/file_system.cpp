/*
 * Thin wrappers over POSIX calls for the document and file code: existence, identity, permission
 * and free-space queries, rename, delete, truncate, copy and sync. Each returns plain success or
 * an empty optional, derived from the system call's result, and leaves reporting to the caller.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace korvi::platform {

bool UniqueFd::Close() {
    const int fd = fd_;
    // fd_ is cleared before closing so the destructor or a second Close does nothing; a holder
    // that is already empty counts as closed.
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    // stat follows links, so a link and its target compare equal; a path that cannot be stat'ed
    // makes the answer false.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsWritable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return ::access(path.c_str(), W_OK) == 0;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare name such as "take.wav" has no parent part, so the current directory is checked; a
    // new entry needs write and search permission on its directory.
    if (parent.empty()) parent = ".";
    return ::access(parent.c_str(), W_OK | X_OK) == 0;
}

std::optional<uint64_t> FreeBytes(const std::string& path) {
    std::filesystem::path p = path.empty() ? std::filesystem::path(".") : std::filesystem::path(path);
    for (;;) {
        struct statvfs vs {};
        if (::statvfs(p.c_str(), &vs) == 0) return static_cast<uint64_t>(vs.f_bavail) * vs.f_frsize;
        // Climbs until statvfs succeeds, so "/data/new/out.wav" can still report for "/data"; a
        // single relative name that does not exist has no parent and gives nullopt.
        if (!p.has_parent_path() || p.parent_path() == p) return std::nullopt;
        p = p.parent_path();
    }
}

RenameResult RenameFile(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return RenameResult::Ok;
    // EXDEV is kept apart so a caller can tell a move across file systems from other failures.
    return errno == EXDEV ? RenameResult::CrossDevice : RenameResult::Failed;
}

bool DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

bool TruncateFile(const std::string& path, uint64_t size) {
    return ::truncate(path.c_str(), static_cast<off_t>(size)) == 0;
}

std::optional<uint64_t> FileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

bool CopyFileContents(const std::string& from, const std::string& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    std::vector<char> buf(1 << 16);
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        // An interrupted read is retried rather than treated as a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) { ok = false; break; }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            // A write of zero bytes counts as failure so the inner loop cannot spin.
            if (w <= 0) { ok = false; break; }
            done += w;
        }
        if (!ok) break;
    }
    // Syncing before close means success implies the bytes reached the disk; a failing close also
    // counts as failure.
    if (ok && ::fsync(out) != 0) ok = false;
    if (::close(out) != 0) ok = false;
    ::close(in);
    // The partial target is removed on every failure path after it was opened.
    if (!ok) ::unlink(to.c_str());
    return ok;
}

bool SyncFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    // The descriptor is closed even when fsync failed, and both must succeed for true.
    return (::close(fd) == 0) && ok;
}

}  // namespace korvi::platform

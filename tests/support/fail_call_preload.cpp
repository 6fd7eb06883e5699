// Loaded into korvi-batch (or a test's child) under fiu-run by the fault
// tests: fails exactly the Nth call of a group of POSIX functions, with a
// chosen errno, so every run of a case fails at the same place. The failure
// points are libfiu's (posix/io/rw/write and so on), enabled here with a
// callback that counts; the functions themselves are wrapped here rather than
// by libfiu's POSIX preload, which cannot run under AddressSanitizer, and go
// straight to the kernel.
//   KORVI_FAIL_POINTS  libfiu names, comma separated, counted as one sequence
//   KORVI_FAIL_NTH     the call to fail, from 1; 0 only counts
//   KORVI_FAIL_ERRNO   the errno it fails with (default ENOSPC)
//   KORVI_FAIL_REPORT  a file that gets "CALLS fired|clean" at exit, and
//                      "fired" as soon as the failure happens (a killed child
//                      says so too)
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using ExternalCb = int(const char*, int*, void**, unsigned int*);
using EnableExternal = int(const char*, int, void*, unsigned int, ExternalCb*);
using Init = int(unsigned int);
using Fail = int(const char*);

long gCalls = 0, gNth = 0;
int gErrno = ENOSPC;
bool gFired = false;
const char* gReport = nullptr;
Fail* gFail = nullptr;

void Report(const char* text) {
    if (!gReport) return;
    const int fd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, gReport, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd < 0) return;
    (void)::syscall(SYS_write, fd, text, std::strlen(text));
    (void)::syscall(SYS_close, fd);
}

int Decide(const char*, int*, void** failinfo, unsigned int*) {
    ++gCalls;
    if (gCalls != gNth) return 0;
    gFired = true;
    *failinfo = reinterpret_cast<void*>(static_cast<long>(gErrno));
    Report("fired");
    return 1;
}

// Whether this call fails; errno is set when it does.
bool Failing(const char* point) {
    if (!gFail || !gFail(point)) return false;
    errno = gErrno;
    return true;
}

__attribute__((constructor)) void Start() {
    const char* points = std::getenv("KORVI_FAIL_POINTS");
    if (!points) return;
    if (const char* v = std::getenv("KORVI_FAIL_NTH")) gNth = std::atol(v);
    if (const char* v = std::getenv("KORVI_FAIL_ERRNO")) gErrno = std::atoi(v);
    gReport = std::getenv("KORVI_FAIL_REPORT");
    // libfiu is there when fiu-run loaded its preload; without it nothing fails.
    auto init = reinterpret_cast<Init*>(::dlsym(RTLD_DEFAULT, "fiu_init"));
    auto enable = reinterpret_cast<EnableExternal*>(::dlsym(RTLD_DEFAULT, "fiu_enable_external"));
    auto fail = reinterpret_cast<Fail*>(::dlsym(RTLD_DEFAULT, "fiu_fail"));
    if (!init || !enable || !fail) return;
    (void)init(0);
    char name[256];
    for (const char* p = points; *p;) {
        const char* end = std::strchr(p, ',');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (n > 0 && n < sizeof name) {
            std::memcpy(name, p, n);
            name[n] = 0;
            (void)enable(name, 1, reinterpret_cast<void*>(static_cast<long>(gErrno)), 0, Decide);
        }
        p += n;
        if (*p == ',') ++p;
    }
    gFail = fail;
}

__attribute__((destructor)) void Stop() {
    if (!std::getenv("KORVI_FAIL_POINTS")) return;
    char text[64];
    std::snprintf(text, sizeof text, "%ld %s\n", gCalls, gFired ? "fired" : "clean");
    Report(text);
}

}  // namespace

// The wrapped functions: a call that fails returns -1 with errno set, the
// others are passed to the kernel (glibc's syscall sets errno itself).
extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
    return Failing("posix/io/rw/write") ? -1 : ::syscall(SYS_write, fd, buf, n);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    return Failing("posix/io/rw/pwrite") ? -1 : ::syscall(SYS_pwrite64, fd, buf, n, at);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) { return pwrite(fd, buf, n, at); }
ssize_t writev(int fd, const struct iovec* v, int count) {
    return Failing("posix/io/rw/writev") ? -1 : ::syscall(SYS_writev, fd, v, count);
}
ssize_t read(int fd, void* buf, size_t n) {
    return Failing("posix/io/rw/read") ? -1 : ::syscall(SYS_read, fd, buf, n);
}
ssize_t pread(int fd, void* buf, size_t n, off_t at) {
    return Failing("posix/io/rw/pread") ? -1 : ::syscall(SYS_pread64, fd, buf, n, at);
}
ssize_t pread64(int fd, void* buf, size_t n, off_t at) { return pread(fd, buf, n, at); }
int fsync(int fd) { return Failing("posix/io/sync/fsync") ? -1 : static_cast<int>(::syscall(SYS_fsync, fd)); }
int fdatasync(int fd) {
    return Failing("posix/io/sync/fdatasync") ? -1 : static_cast<int>(::syscall(SYS_fdatasync, fd));
}
int ftruncate(int fd, off_t len) {
    return Failing("posix/io/rw/ftruncate") ? -1 : static_cast<int>(::syscall(SYS_ftruncate, fd, len));
}
int ftruncate64(int fd, off_t len) { return ftruncate(fd, len); }
int truncate(const char* path, off_t len) {
    return Failing("posix/io/rw/truncate") ? -1 : static_cast<int>(::syscall(SYS_truncate, path, len));
}
int truncate64(const char* path, off_t len) { return truncate(path, len); }
int rename(const char* from, const char* to) {
    return Failing("posix/io/dir/rename") ? -1 : static_cast<int>(::syscall(SYS_rename, from, to));
}
int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if (Failing("posix/io/oc/open")) return -1;
    return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}
int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return open(path, flags, mode);
}

}  // extern "C"

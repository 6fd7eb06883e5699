// Loaded beside libfiu's POSIX preload (fiu-run -x) into korvi-batch by the
// fault tests: fails exactly the Nth call of the chosen functions, with the
// chosen errno, so that every run of a case fails at the same place (libfiu
// on its own fails at random and picks a random errno, EINTR among them).
//   KORVI_FAIL_POINTS  libfiu names, comma separated, counted as one sequence
//                      ("posix/io/rw/write,posix/io/rw/pwrite")
//   KORVI_FAIL_NTH     the call to fail, from 1; 0 only counts
//   KORVI_FAIL_ERRNO   the errno it fails with (default ENOSPC)
//   KORVI_FAIL_REPORT  a file that gets "CALLS FIRED" at exit, and "fired"
//                      as soon as the failure happens (a killed child says so too)
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using ExternalCb = int(const char*, int*, void**, unsigned int*);
using EnableExternal = int(const char*, int, void*, unsigned int, ExternalCb*);
using Init = int(unsigned int);

long gCalls = 0, gNth = 0;
int gErrno = ENOSPC;
bool gFired = false;
const char* gReport = nullptr;

// Straight to the kernel: the wrapped functions must not count themselves.
void Report(const char* text) {
    if (!gReport) return;
    const int fd = static_cast<int>(::syscall(SYS_open, gReport, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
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

__attribute__((constructor)) void Start() {
    const char* points = std::getenv("KORVI_FAIL_POINTS");
    if (!points) return;
    if (const char* v = std::getenv("KORVI_FAIL_NTH")) gNth = std::atol(v);
    if (const char* v = std::getenv("KORVI_FAIL_ERRNO")) gErrno = std::atoi(v);
    gReport = std::getenv("KORVI_FAIL_REPORT");
    // libfiu is there when fiu-run loaded its preload; without it nothing fails.
    auto init = reinterpret_cast<Init*>(::dlsym(RTLD_DEFAULT, "fiu_init"));
    auto enable = reinterpret_cast<EnableExternal*>(::dlsym(RTLD_DEFAULT, "fiu_enable_external"));
    if (!init || !enable) return;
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
}

__attribute__((destructor)) void Stop() {
    char text[64];
    std::snprintf(text, sizeof text, "%ld %s\n", gCalls, gFired ? "fired" : "clean");
    Report(text);
}

}  // namespace

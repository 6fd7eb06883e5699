// Loaded into korvi-batch by a test: every one-byte write of 'q' into a pipe
// fails, as a wake-up write to a full or broken pipe would. Other writes pass.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    struct stat st {};
    if (size == 1 && *static_cast<const char*>(data) == 'q' && ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    return ::syscall(SYS_write, fd, data, size);
}

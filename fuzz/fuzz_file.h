// Shared by the fuzz targets: the readers take paths, so each input is put in
// an anonymous memory file and handed over as /proc/self/fd/N. The file holds
// exactly the input's bytes, so a read past its end comes back short.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvi::fuzz {

class MemFile {
public:
    MemFile(const uint8_t* data, size_t size) : fd_(::memfd_create("korvi-fuzz", 0)) {
        if (fd_ < 0) return;
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd_, data + done, size - done);
            if (n <= 0) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            done += static_cast<size_t>(n);
        }
    }
    MemFile() : MemFile(nullptr, 0) {}
    ~MemFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

}  // namespace korvi::fuzz

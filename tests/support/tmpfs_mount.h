// A small size-limited file system for tests of full disks. Tests run as root,
// where permissions do not stop writes, so only a real limit makes them fail.
#pragma once
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace korvi::test {

class TmpfsMount {
public:
    TmpfsMount(const std::string& dir, size_t bytes) : dir_(dir) {
        ::mkdir(dir.c_str(), 0755);
        std::string opts = "size=" + std::to_string(bytes);
        mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, opts.c_str()) == 0;
    }
    ~TmpfsMount() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool Mounted() const { return mounted_; }
    std::string File(const std::string& name) const { return dir_ + "/" + name; }

    // Fills the file system with a filler file until about `bytes` are left.
    bool LeaveFree(size_t bytes) {
        std::string filler = File("filler");
        int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return false;
        std::vector<char> block(4096, 0);
        off_t written = 0;
        for (;;) {
            ssize_t n = ::write(fd, block.data(), block.size());
            if (n <= 0) break;
            written += n;
        }
        off_t keep = written - static_cast<off_t>((bytes + 4095) / 4096 * 4096);
        bool ok = keep >= 0 && ::ftruncate(fd, keep) == 0;
        ::close(fd);
        return ok;
    }

private:
    std::string dir_;
    bool mounted_ = false;
};

}  // namespace korvi::test

// A libsndfile handle that closes itself, and its error text.
#pragma once
#include <sndfile.h>

#include <string>

namespace korvi::formats {

class SoundFile {
public:
    SoundFile() = default;
    ~SoundFile() { Close(); }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    bool OpenRead(const std::string& path) {
        Close();
        info_ = {};
        handle_ = sf_open(path.c_str(), SFM_READ, &info_);
        if (!handle_) openError_ = sf_strerror(nullptr);
        return handle_ != nullptr;
    }
    bool OpenWrite(const std::string& path, const SF_INFO& info) {
        Close();
        info_ = info;
        handle_ = sf_open(path.c_str(), SFM_WRITE, &info_);
        if (!handle_) openError_ = sf_strerror(nullptr);
        return handle_ != nullptr;
    }
    // Non-zero when libsndfile reports a failure on closing.
    int Close() {
        int result = 0;
        if (handle_) result = sf_close(handle_);
        handle_ = nullptr;
        return result;
    }
    SNDFILE* Handle() const { return handle_; }
    const SF_INFO& Info() const { return info_; }
    // Why the last open or transfer failed, in libsndfile's words.
    std::string Error() const { return handle_ ? sf_strerror(handle_) : openError_; }

private:
    SNDFILE* handle_ = nullptr;
    SF_INFO info_{};
    std::string openError_;
};

}  // namespace korvi::formats

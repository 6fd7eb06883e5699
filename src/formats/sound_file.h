// A libsndfile handle that closes itself, and its error text.
#pragma once
#include <sndfile.h>

#include <filesystem>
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
        // A pipe or a device would be read until it ends, which may be never.
        std::error_code ec;
        const auto type = std::filesystem::status(path, ec).type();
        if (!ec && type != std::filesystem::file_type::regular) {
            openError_ = "it is not a regular file";
            return false;
        }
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

// A small RIFF file layer: chunk descend/ascend/create and a buffered I/O state
// whose pointers the sample writer stores into directly. Offsets in the file are
// 64-bit; chunk sizes are the format's 32-bit fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvi::wavefile {

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}
constexpr uint32_t kRiffId = FourCC('R', 'I', 'F', 'F');
constexpr uint32_t kListId = FourCC('L', 'I', 'S', 'T');
constexpr uint32_t kWaveId = FourCC('W', 'A', 'V', 'E');
constexpr uint32_t kFmtId = FourCC('f', 'm', 't', ' ');
constexpr uint32_t kDataId = FourCC('d', 'a', 't', 'a');

// Chunk record: id, size of the data (without the 8-byte header), form type of
// a RIFF/LIST chunk, file offset of the first data byte, and flags.
struct ChunkInfo {
    uint32_t ckid = 0;
    uint32_t cksize = 0;
    uint32_t fccType = 0;
    uint64_t dwDataOffset = 0;
    uint32_t dwFlags = 0;
};
constexpr uint32_t kChunkDirty = 0x10000000;  // rewrite the size field on ascend

// Direct access to the file buffer: [pchBuffer, pchEndWrite) is the buffer,
// pchNext the current position, pchEndRead the end of valid bytes, and
// lBufOffset the file offset of pchBuffer. A writer stores at pchNext, sets
// dirty, and calls Advance when pchNext reaches pchEndWrite.
struct IoInfo {
    uint8_t* pchBuffer = nullptr;
    uint8_t* pchNext = nullptr;
    uint8_t* pchEndRead = nullptr;
    uint8_t* pchEndWrite = nullptr;
    uint64_t lBufOffset = 0;
    bool dirty = false;
};

enum class RiffAccess { Read, ReadWrite, Create };

// Error codes of this layer (0 = success).
enum RiffError : int {
    kRiffOk = 0,
    kRiffCannotOpen = 1,
    kRiffChunkNotFound = 2,
    kRiffRead = 3,
    kRiffWrite = 4,
    kRiffSeek = 5,
    kRiffUnbuffered = 6,
    kRiffTooLarge = 7,
};

// Descend flags.
constexpr uint32_t kFindChunk = 0x10;
constexpr uint32_t kFindRiff = 0x20;
constexpr uint32_t kFindList = 0x40;
// CreateChunk flags.
constexpr uint32_t kCreateRiff = 0x20;
constexpr uint32_t kCreateList = 0x40;

class RiffFile {
public:
    static constexpr size_t kBufferSize = 64 * 1024;

    // nullptr on failure; *err then holds the errno.
    [[nodiscard]] static std::unique_ptr<RiffFile> Open(const std::string& path, RiffAccess access, bool buffered,
                                                        int* err = nullptr);
    ~RiffFile();
    RiffFile(const RiffFile&) = delete;
    RiffFile& operator=(const RiffFile&) = delete;

    // Flushes and closes; non-zero when buffered data could not be written.
    [[nodiscard]] int Close();

    // Bytes transferred, or -1 on error. A short write is an error.
    [[nodiscard]] int64_t Read(void* data, size_t size);
    [[nodiscard]] int64_t Write(const void* data, size_t size);
    // whence: SEEK_SET, SEEK_CUR, SEEK_END; returns the new position or -1.
    [[nodiscard]] int64_t Seek(int64_t offset, int whence);
    uint64_t Tell() const { return bufOffset_ + next_; }
    [[nodiscard]] int Flush();
    // Length of the file as it will be once the buffer is flushed.
    uint64_t Length() const;
    // Highest file offset known to be on disk (written or present at open).
    uint64_t SafeExtent() const { return safeExtent_; }
    // Drops buffered data that was not yet written (after a failed write).
    void DiscardBuffer();
    // Cuts the file to length bytes (buffer flushed or discarded first).
    [[nodiscard]] int Truncate(uint64_t length);
    bool Buffered() const { return buffered_; }

    // Reads a chunk header at the current position. With kFindChunk / kFindRiff /
    // kFindList, skips chunks until one matches ck.ckid (and ck.fccType for
    // RIFF/LIST), without leaving parent. Positioned at the chunk's data (after
    // the form type for RIFF/LIST).
    [[nodiscard]] int Descend(ChunkInfo& ck, const ChunkInfo* parent, uint32_t flags);
    // Leaves a chunk: a dirty chunk gets its size rewritten from the current
    // position and a pad byte when odd; then the position moves past its end.
    [[nodiscard]] int Ascend(ChunkInfo& ck);
    // Writes a chunk header (with form type for RIFF/LIST) at the current
    // position; the chunk is marked dirty so Ascend fixes its size.
    [[nodiscard]] int CreateChunk(ChunkInfo& ck, uint32_t flags);

    [[nodiscard]] int GetInfo(IoInfo& info) const;
    [[nodiscard]] int SetInfo(const IoInfo& info);
    // Flushes the buffer when dirty and moves it on to the current position;
    // for reading, refills it.
    [[nodiscard]] int Advance(IoInfo& info, bool forWrite);

    // Called before anything of the file is overwritten or cut off, with the
    // range about to change; false fails that write. An edit that must keep
    // what it overwrites makes sure here that it has.
    void SetWriteGuard(std::function<bool(uint64_t offset, uint64_t size)> guard) { guard_ = std::move(guard); }

private:
    RiffFile(int fd, bool buffered, uint64_t length);
    [[nodiscard]] int FlushBuffer();
    [[nodiscard]] int Fill();
    [[nodiscard]] bool WriteAt(const uint8_t* data, size_t size, uint64_t offset);

    int fd_ = -1;
    bool buffered_ = true;
    std::vector<uint8_t> buffer_;
    uint64_t bufOffset_ = 0;  // file offset of buffer_[0]
    size_t next_ = 0;         // current position within the buffer
    size_t valid_ = 0;        // bytes of buffer_ that mirror or replace the file
    bool dirty_ = false;
    uint64_t diskLength_ = 0;  // file length on disk
    uint64_t safeExtent_ = 0;
    std::function<bool(uint64_t, uint64_t)> guard_;
};

}  // namespace korvi::wavefile

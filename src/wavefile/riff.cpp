/*
 * Wraps a POSIX file descriptor for reading and writing RIFF files, with an optional write-back
 * buffer. The position is bufOffset_ + next_. Unbuffered, next_ stays 0 and bufOffset_ is the
 * position itself. Buffered, the buffer holds valid_ bytes of the file from bufOffset_, and dirty_
 * says they must be written back before the window moves. Read, Write and Seek move the position,
 * Descend, Ascend and CreateChunk walk and build chunks on top of them, and GetInfo, SetInfo and
 * Advance let a caller work on the buffer directly; every disk write goes through WriteAt, which
 * consults guard_.
 */
#include "wavefile/riff.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dsp/byte_order.h"

namespace korvi::wavefile {

using dsp::LoadU32;
using dsp::StoreU32;

std::unique_ptr<RiffFile> RiffFile::Open(const std::string& path, RiffAccess access, bool buffered, int* err) {
    int flags = O_CLOEXEC;
    switch (access) {
    case RiffAccess::Read: flags |= O_RDONLY; break;
    case RiffAccess::ReadWrite: flags |= O_RDWR; break;
    case RiffAccess::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    // Looked at before it is opened: opening a FIFO would wake a writer
    // waiting at its other end, and a device may act on being opened.
    if (struct stat named {}; ::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        // A path that does not exist yet falls through to open, which creates it or reports the
        // error.
        if (err) *err = S_ISDIR(named.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    // Non-blocking for the open alone: a FIFO or device put under a wave
    // file's name since would otherwise hold the open for ever before its
    // type is seen.
    int fd = ::open(path.c_str(), flags | O_NONBLOCK, 0644);
    if (fd < 0) {
        if (err) *err = errno;
        return nullptr;
    }
    struct stat st {};
    // The type is checked again on the opened descriptor, since the path may have changed after
    // stat. When fstat fails, st stays zeroed and the error is EINVAL.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (err) *err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return nullptr;
    }
    // O_NONBLOCK is cleared again so later reads and writes block normally.
    if (int fl = ::fcntl(fd, F_GETFL); fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0) {
        if (err) *err = errno;
        ::close(fd);
        return nullptr;
    }
    // Held while the file is written: a part file found unlocked was left by
    // a killed writer (see PartPath). Advisory, so a failure changes nothing.
    if (access == RiffAccess::Create) (void)::flock(fd, LOCK_EX | LOCK_NB);
    if (err) *err = 0;
    // diskLength_ and safeExtent_ both start at the size on disk.
    return std::unique_ptr<RiffFile>(new RiffFile(fd, buffered, static_cast<uint64_t>(st.st_size)));
}

RiffFile::RiffFile(int fd, bool buffered, uint64_t length)
    : fd_(fd), buffered_(buffered), diskLength_(length), safeExtent_(length) {
    if (buffered_) buffer_.resize(kBufferSize);
}

// A caller that needs to know closes first and checks.
RiffFile::~RiffFile() { (void)Close(); }

int RiffFile::Close() {
    if (fd_ < 0) return kRiffOk;
    // The buffer is written before the descriptor closes, and the first error wins. fd_ becomes -1
    // either way, so a second Close does nothing.
    int rc = FlushBuffer();
    if (::close(fd_) != 0 && rc == kRiffOk) rc = kRiffWrite;
    fd_ = -1;
    return rc;
}

bool RiffFile::WriteAt(const uint8_t* data, size_t size, uint64_t offset) {
    // guard_ is asked once for the whole range before any byte is written, so a refused write
    // leaves the file untouched.
    if (guard_ && size > 0 && !guard_(offset, size)) return false;
    while (size > 0) {
        ssize_t n = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
        // Both lengths follow the highest byte written, even when a later part of the write fails.
        diskLength_ = std::max(diskLength_, offset);
        safeExtent_ = std::max(safeExtent_, offset);
    }
    return true;
}

int RiffFile::FlushBuffer() {
    if (!dirty_) return kRiffOk;
    // The whole valid part is written, not just up to next_, so bytes read into the buffer after
    // the written ones go back unchanged.
    if (!WriteAt(buffer_.data(), valid_, bufOffset_)) return kRiffWrite;
    dirty_ = false;
    return kRiffOk;
}

int RiffFile::Flush() { return FlushBuffer(); }

// Unwritten changes are dropped, and the window restarts, empty, at the current position.
void RiffFile::DiscardBuffer() {
    dirty_ = false;
    bufOffset_ += next_;
    next_ = valid_ = 0;
}

int RiffFile::Truncate(uint64_t length) {
    if (FlushBuffer() != kRiffOk) return kRiffWrite;
    // Shrinking asks guard_ about the bytes being cut, [length, old length).
    if (guard_ && length < diskLength_ && !guard_(length, diskLength_ - length)) return kRiffWrite;
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) return kRiffWrite;
    diskLength_ = length;
    safeExtent_ = std::min(safeExtent_, length);
    // A buffer reaching past the new end would serve bytes that no longer exist, so it is emptied
    // while the position is kept.
    if (bufOffset_ + valid_ > length) {
        uint64_t pos = Tell();
        bufOffset_ = pos;
        next_ = valid_ = 0;
    }
    return kRiffOk;
}

uint64_t RiffFile::Length() const {
    // A dirty buffer may reach past what is on disk; 100 bytes on disk and 30 buffered bytes from
    // offset 90 give a length of 120.
    return dirty_ ? std::max(diskLength_, bufOffset_ + valid_) : diskLength_;
}

int RiffFile::Fill() {
    size_t got = 0;
    // Reads until the buffer is full or the file ends; valid_ of 0 means the window starts at or
    // past the end.
    while (got < buffer_.size()) {
        ssize_t n = ::pread(fd_, buffer_.data() + got, buffer_.size() - got, static_cast<off_t>(bufOffset_ + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return kRiffRead;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    valid_ = got;
    return kRiffOk;
}

int64_t RiffFile::Read(void* data, size_t size) {
    if (fd_ < 0) return -1;
    auto* out = static_cast<uint8_t*>(data);
    if (!buffered_) {
        size_t got = 0;
        while (got < size) {
            // Unbuffered: bufOffset_ is the position and moves by what was read; a short count
            // means end of file.
            ssize_t n = ::pread(fd_, out + got, size - got, static_cast<off_t>(bufOffset_ + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -1;
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        bufOffset_ += got;
        return static_cast<int64_t>(got);
    }
    size_t done = 0;
    while (done < size) {
        // When the buffer is used up, changes are written back, the window moves to the position
        // and is refilled. If nothing is read, the file has ended and the count so far is
        // returned.
        if (next_ >= valid_) {
            if (FlushBuffer() != kRiffOk) return -1;
            bufOffset_ += next_;
            next_ = 0;
            if (Fill() != kRiffOk) return -1;
            if (valid_ == 0) break;
        }
        size_t n = std::min(size - done, valid_ - next_);
        std::memcpy(out + done, buffer_.data() + next_, n);
        next_ += n;
        done += n;
    }
    return static_cast<int64_t>(done);
}

int64_t RiffFile::Write(const void* data, size_t size) {
    if (fd_ < 0) return -1;
    auto* in = static_cast<const uint8_t*>(data);
    if (!buffered_) {
        if (!WriteAt(in, size, bufOffset_)) return -1;
        bufOffset_ += size;
        return static_cast<int64_t>(size);
    }
    size_t done = 0;
    while (done < size) {
        if (next_ == buffer_.size()) {
            if (FlushBuffer() != kRiffOk) return -1;
            bufOffset_ += next_;
            next_ = valid_ = 0;
        }
        size_t n = std::min(size - done, buffer_.size() - next_);
        std::memcpy(buffer_.data() + next_, in + done, n);
        next_ += n;
        // valid_ stays at the farthest byte either read or written, so a flush writes back read
        // bytes after the written ones unchanged.
        valid_ = std::max(valid_, next_);
        dirty_ = true;
        done += n;
    }
    return static_cast<int64_t>(size);
}

int64_t RiffFile::Seek(int64_t offset, int whence) {
    if (fd_ < 0) return -1;
    int64_t base = 0;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<int64_t>(Tell()); break;
    case SEEK_END: base = static_cast<int64_t>(Length()); break;
    default: return -1;
    }
    int64_t target = base + offset;
    if (target < 0) return -1;
    auto t = static_cast<uint64_t>(target);
    // Within the valid part of the buffer: just move the position.
    if (buffered_ && t >= bufOffset_ && t <= bufOffset_ + valid_) {
        next_ = static_cast<size_t>(t - bufOffset_);
        return target;
    }
    // Leaving the window flushes pending changes and empties the buffer; the next Read fills it
    // from the new position.
    if (FlushBuffer() != kRiffOk) return -1;
    bufOffset_ = t;
    next_ = valid_ = 0;
    return target;
}

int RiffFile::Descend(ChunkInfo& ck, const ChunkInfo* parent, uint32_t flags) {
    // Without a parent, the search is bounded only by the file's length.
    const uint64_t limit = parent ? parent->dwDataOffset + parent->cksize : UINT64_MAX;
    // kFindRiff and kFindList look for that id and also require the fccType the caller put in ck;
    // kFindChunk looks for ck.ckid. With no find flag, the next chunk is taken whatever it is.
    const uint32_t wantId = (flags & kFindRiff) ? kRiffId : (flags & kFindList) ? kListId : ck.ckid;
    const bool search = (flags & (kFindChunk | kFindRiff | kFindList)) != 0;
    const uint32_t wantType = ck.fccType;
    for (;;) {
        uint64_t start = Tell();
        if (start + 8 > limit) return kRiffChunkNotFound;
        uint8_t head[8];
        if (Read(head, 8) != 8) return kRiffChunkNotFound;
        ChunkInfo found;
        found.ckid = LoadU32(head);
        found.cksize = LoadU32(head + 4);
        found.dwDataOffset = start + 8;
        bool form = found.ckid == kRiffId || found.ckid == kListId;
        // For RIFF and LIST the form type is read as well, so a match leaves the position at
        // dwDataOffset + 4; other chunks leave it at dwDataOffset.
        if (form) {
            uint8_t type[4];
            if (Read(type, 4) != 4) return kRiffChunkNotFound;
            found.fccType = LoadU32(type);
        }
        bool match = !search || (found.ckid == wantId && (!(flags & (kFindRiff | kFindList)) || found.fccType == wantType));
        if (match) {
            ck = found;
            return kRiffOk;
        }
        // Skip this chunk and its pad byte; the offset only grows, so a
        // corrupt size ends the search at the end of the file or the parent.
        uint64_t nextChunk = found.dwDataOffset + found.cksize + (found.cksize & 1u);
        if (nextChunk > limit || nextChunk > Length()) return kRiffChunkNotFound;
        if (Seek(static_cast<int64_t>(nextChunk), SEEK_SET) < 0) return kRiffSeek;
    }
}

int RiffFile::Ascend(ChunkInfo& ck) {
    // For a chunk written since CreateChunk, the size is the distance from its data start to the
    // position.
    if (ck.dwFlags & kChunkDirty) {
        uint64_t end = Tell();
        if (end < ck.dwDataOffset) return kRiffSeek;
        uint64_t size = end - ck.dwDataOffset;
        // An odd size gets a pad byte that the size field does not count. With data from 44 and
        // position 49: size 5, pad at 49, field at 40 set to 5, and the position ends at 50.
        if (size & 1u) {
            const uint8_t pad = 0;
            if (Write(&pad, 1) != 1) return kRiffWrite;
        }
        if (size > UINT32_MAX) return kRiffTooLarge;
        ck.cksize = static_cast<uint32_t>(size);
        uint8_t field[4];
        StoreU32(field, ck.cksize);
        uint64_t after = Tell();
        // The size field is the 4 bytes before the data; afterwards the position returns to just
        // after the data and pad.
        if (Seek(static_cast<int64_t>(ck.dwDataOffset - 4), SEEK_SET) < 0) return kRiffSeek;
        if (Write(field, 4) != 4) return kRiffWrite;
        if (Seek(static_cast<int64_t>(after), SEEK_SET) < 0) return kRiffSeek;
        ck.dwFlags &= ~kChunkDirty;
        return kRiffOk;
    }
    // For a chunk that was only read, the position skips its data and pad byte.
    uint64_t end = ck.dwDataOffset + ck.cksize + (ck.cksize & 1u);
    if (Seek(static_cast<int64_t>(end), SEEK_SET) < 0) return kRiffSeek;
    return kRiffOk;
}

int RiffFile::CreateChunk(ChunkInfo& ck, uint32_t flags) {
    bool form = (flags & (kCreateRiff | kCreateList)) != 0;
    if (flags & kCreateRiff) ck.ckid = kRiffId;
    if (flags & kCreateList) ck.ckid = kListId;
    uint8_t head[12];
    StoreU32(head, ck.ckid);
    // A placeholder size that Ascend corrects: 4 for a form, counting its type, and 0 otherwise.
    StoreU32(head + 4, form ? 4 : 0);
    StoreU32(head + 8, ck.fccType);
    uint64_t start = Tell();
    size_t n = form ? 12 : 8;
    if (Write(head, n) != static_cast<int64_t>(n)) return kRiffWrite;
    ck.dwDataOffset = start + 8;
    ck.cksize = form ? 4 : 0;
    // Marks the chunk so Ascend writes its real size; the caller writes the data next, from the
    // position just after the header.
    ck.dwFlags |= kChunkDirty;
    return kRiffOk;
}

int RiffFile::GetInfo(IoInfo& info) const {
    if (!buffered_ || fd_ < 0) return kRiffUnbuffered;
    // The caller reads and writes the buffer through these pointers, then hands them back with
    // SetInfo or Advance.
    auto* base = const_cast<uint8_t*>(buffer_.data());
    info.pchBuffer = base;
    info.pchNext = base + next_;
    info.pchEndRead = base + valid_;
    info.pchEndWrite = base + buffer_.size();
    info.lBufOffset = bufOffset_;
    info.dirty = dirty_;
    return kRiffOk;
}

int RiffFile::SetInfo(const IoInfo& info) {
    if (!buffered_ || info.pchBuffer != buffer_.data()) return kRiffUnbuffered;
    // The caller's pchNext becomes the position. With dirty set, valid_ grows to reach it, so a
    // flush writes what the caller put in.
    next_ = static_cast<size_t>(info.pchNext - info.pchBuffer);
    if (info.dirty) {
        dirty_ = true;
        valid_ = std::max(valid_, next_);
    }
    return kRiffOk;
}

int RiffFile::Advance(IoInfo& info, bool forWrite) {
    // Takes the caller's changes and writes them back, then moves the window to the position and
    // refills it when reading.
    int rc = SetInfo(info);
    if (rc != kRiffOk) return rc;
    rc = FlushBuffer();
    if (rc != kRiffOk) {
        (void)GetInfo(info);  // buffered here, so it cannot fail
        return rc;
    }
    bufOffset_ += next_;
    next_ = valid_ = 0;
    if (!forWrite) rc = Fill();
    (void)GetInfo(info);  // buffered here, so it cannot fail
    return rc;
}

}  // namespace korvi::wavefile

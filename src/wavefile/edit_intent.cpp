#include "wavefile/edit_intent.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "dsp/byte_order.h"
#include "platform/file_system.h"

namespace korvi::wavefile {

namespace {

// Record layout: a 256-byte header, then the saved bytes.
constexpr char kMagic[8] = {'K', 'V', 'I', 'N', 'T', 'N', 'T', '1'};
constexpr uint32_t kKindRollback = 1, kKindCut = 2;
constexpr off_t kOffKind = 8, kOffRegions = 12, kOffLength = 16;
constexpr off_t kOffCut = 24;  // from, moveEnd, shift, dataSizeOffset, sizes, newLength
constexpr off_t kOffProgress = 104, kOffOverlapTag = 112, kOffOverlapLen = 120;
constexpr off_t kOffRegionTable = 128;
// A rollback record may leave one region's bytes in a file of their own (an
// insert's copy of the target's tail): where they go, how many, where they
// start in that file, how far that file got, and its name, kept after the
// saved bytes.
constexpr off_t kOffExtOffset = 24, kOffExtLen = 32, kOffExtSrc = 40, kOffExtState = 48, kOffExtPathLen = 56,
                kOffExtPathAt = 64;
constexpr uint64_t kExtWriting = 0, kExtReady = 1, kExtDone = 2;
constexpr uint64_t kMaxExtPath = 1u << 16;
constexpr off_t kHeaderBytes = 256;
constexpr uint64_t kNoTag = UINT64_MAX;
constexpr size_t kCopyBytes = 1u << 20;

std::function<void(const std::string&, const std::string&)> gNotice;

// Records this process holds for edits still running: an edit that opens its
// own target again (an insert copies into it) must not take itself back.
std::set<std::pair<dev_t, ino_t>> gHeld;

void Hold(int fd, bool on) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return;
    if (on) {
        gHeld.insert({st.st_dev, st.st_ino});
    } else {
        gHeld.erase({st.st_dev, st.st_ino});
    }
}

bool Held(int fd) {
    if (gHeld.empty()) return false;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && gHeld.count({st.st_dev, st.st_ino}) != 0;
}

// Files an armed record covers, open for starting their writeback early: the
// flush before a record goes then finds most of the data on disk already,
// written while the edit was still computing.
std::vector<int> gKicked;
timespec gLastKick{};

void StartWriteback(int fd) { (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

void KickArmedTargets() {
    if (gKicked.empty()) return;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long ms = (now.tv_sec - gLastKick.tv_sec) * 1000 + (now.tv_nsec - gLastKick.tv_nsec) / 1000000;
    if (ms < 50) return;
    gLastKick = now;
    for (int fd : gKicked) StartWriteback(fd);
}

void Notify(const std::string& path, const std::string& text) {
    if (gNotice) {
        gNotice(path, text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

bool PutAll(int fd, const void* data, size_t n, uint64_t at) {
    auto p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(at));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        at += static_cast<uint64_t>(w);
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool GetAll(int fd, void* data, size_t n, uint64_t at) {
    auto p = static_cast<uint8_t*>(data);
    while (n > 0) {
        const ssize_t r = ::pread(fd, p, n, static_cast<off_t>(at));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        at += static_cast<uint64_t>(r);
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool PutU64(int fd, off_t at, uint64_t v) {
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    return PutAll(fd, b, 8, static_cast<uint64_t>(at));
}
uint64_t U64(const uint8_t* b) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
    return v;
}
bool PutU32(int fd, uint64_t at, uint32_t v) {
    uint8_t b[4];
    dsp::StoreU32(b, v);
    return PutAll(fd, b, 4, at);
}

// The directory entry of a renamed or removed record on disk too.
void SyncDirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);  // best effort: only a power cut could tell the difference
    ::close(fd);
}

using Fd = platform::UniqueFd;

// Writes the sizes and the length a cut ends with.
bool FinishCut(int fd, const CutPlan& p) {
    if (!PutU32(fd, p.dataSizeOffset, p.newDataSize) || !PutU32(fd, 4, p.newRiffSize)) return false;
    // Not flushed here: a cut's progress is not flushed either, so a flush
    // would buy nothing after a power cut, and a killed process loses nothing.
    return ::ftruncate(fd, static_cast<off_t>(p.newLength)) == 0;
}

// Moves bytes down from the record's progress mark to the end and writes the
// sizes. The record's fd is given so each block's progress is noted. When the
// shift is shorter than a block, a block written overlaps bytes still to be
// read; those are copied into the record first, so a redo after a kill reads
// them from there.
bool MoveDown(int fd, int rec, uint64_t rd, const CutPlan& p, uint8_t* buf, size_t block, bool test) {
    while (rd < p.moveEnd) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(block, p.moveEnd - rd));
        const uint64_t wr = rd - p.shift;
        if (!GetAll(fd, buf, n, rd)) return false;
        if (wr + n > rd) {
            const size_t overlap = static_cast<size_t>(wr + n - rd);
            if (!PutU64(rec, kOffOverlapTag, kNoTag) || !PutAll(rec, buf, overlap, kHeaderBytes) ||
                !PutU64(rec, kOffOverlapLen, overlap) || !PutU64(rec, kOffOverlapTag, rd))
                return false;
        }
        if (!PutAll(fd, buf, n, wr)) return false;
        rd += n;
        if (!PutU64(rec, kOffProgress, rd)) return false;
        if (test) EditBlockWritten();
    }
    return FinishCut(fd, p);
}

// The record mapped into memory: a mark is a store, not a system call.
// Stores to a shared mapping are in the page cache at once, so a killed
// process leaves them as surely as written ones; the fences keep the
// compiler from moving them past the reads and writes they guard.
void Mark(uint8_t* map, off_t at, uint64_t v) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(map + at, &v, 8);
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// MoveDown with the record mapped at map (header, then room for a block).
// Where a block overlaps what it still has to read, it is read straight into
// the record, so keeping the overlap costs no extra copy.
bool MoveDownMapped(int fd, uint8_t* map, uint64_t rd, const CutPlan& p, uint8_t* buf, size_t block) {
    while (rd < p.moveEnd) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(block, p.moveEnd - rd));
        const uint64_t wr = rd - p.shift;
        const bool overlaps = wr + n > rd;
        uint8_t* data = overlaps ? map + kHeaderBytes : buf;
        if (overlaps) Mark(map, kOffOverlapTag, kNoTag);
        if (!GetAll(fd, data, n, rd)) return false;
        if (overlaps) {
            Mark(map, kOffOverlapLen, wr + n - rd);
            Mark(map, kOffOverlapTag, rd);
        }
        if (!PutAll(fd, data, n, wr)) return false;
        rd += n;
        Mark(map, kOffProgress, rd);
        EditBlockWritten();
    }
    return FinishCut(fd, p);
}

CutPlan ReadCutPlan(const uint8_t* h) {
    CutPlan p;
    p.from = U64(h + kOffCut);
    p.moveEnd = U64(h + kOffCut + 8);
    p.shift = U64(h + kOffCut + 16);
    p.dataSizeOffset = U64(h + kOffCut + 24);
    p.newDataSize = dsp::LoadU32(h + kOffCut + 32);
    p.newRiffSize = dsp::LoadU32(h + kOffCut + 36);
    p.newLength = U64(h + kOffCut + 40);
    return p;
}

void WriteCutPlan(uint8_t* h, const CutPlan& p) {
    auto put = [&](off_t at, uint64_t v) {
        for (int i = 0; i < 8; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(kOffCut, p.from);
    put(kOffCut + 8, p.moveEnd);
    put(kOffCut + 16, p.shift);
    put(kOffCut + 24, p.dataSizeOffset);
    dsp::StoreU32(h + kOffCut + 32, p.newDataSize);
    dsp::StoreU32(h + kOffCut + 36, p.newRiffSize);
    put(kOffCut + 40, p.newLength);
}

// The name of the file a record keeps a region in, or "" for none.
std::string ExternalPath(int rec, const uint8_t* h) {
    const uint64_t len = U64(h + kOffExtPathLen);
    if (len == 0 || len > kMaxExtPath) return {};
    std::string path(static_cast<size_t>(len), '\0');
    return GetAll(rec, path.data(), path.size(), U64(h + kOffExtPathAt)) ? path : std::string();
}

bool RollBackFrom(int fd, int rec, const uint8_t* h) {
    const uint32_t regions = dsp::LoadU32(h + kOffRegions);
    if (regions > 4) return false;
    std::vector<uint8_t> buf(kCopyBytes);
    for (uint32_t i = 0; i < regions; ++i) {
        const uint8_t* r = h + kOffRegionTable + 24 * i;
        const uint64_t offset = U64(r), len = U64(r + 8), at = U64(r + 16);
        for (uint64_t done = 0; done < len;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), len - done));
            if (!GetAll(rec, buf.data(), n, at + done) || !PutAll(fd, buf.data(), n, offset + done)) return false;
            done += n;
        }
    }
    // Bytes kept in a file of their own count once that file was complete;
    // before that, the target had not been touched where they belong.
    const std::string ext = ExternalPath(rec, h);
    if (!ext.empty() && U64(h + kOffExtState) == kExtReady) {
        Fd e(::open(ext.c_str(), O_RDONLY | O_CLOEXEC));
        if (e.get() < 0) return false;
        const uint64_t offset = U64(h + kOffExtOffset), len = U64(h + kOffExtLen), src = U64(h + kOffExtSrc);
        for (uint64_t done = 0; done < len;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), len - done));
            if (!GetAll(e.get(), buf.data(), n, src + done) || !PutAll(fd, buf.data(), n, offset + done)) return false;
            done += n;
        }
    }
    if (::ftruncate(fd, static_cast<off_t>(U64(h + kOffLength))) != 0) return false;
    return ::fsync(fd) == 0;
}

}  // namespace

std::string IntentPath(const std::string& given) {
    // Beside the file itself, not beside a symbolic link to it: whoever opens
    // the file next, under whatever name, finds the record there.
    std::string path = given;
    if (char* real = ::realpath(given.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return "." + path + ".korvi-intent";
    return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".korvi-intent";
}

std::string PartPath(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return "." + path + ".korvi-part";
    return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".korvi-part";
}

namespace {
// A part nobody holds any more: its writer was killed before the rename.
void RemoveStalePart(const std::string& part) {
    Fd p(::open(part.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (p.get() >= 0 && ::flock(p.get(), LOCK_EX | LOCK_NB) == 0) (void)::unlink(part.c_str());
}
}  // namespace

void SetRecoveryNotice(std::function<void(const std::string&, const std::string&)> notice) {
    gNotice = std::move(notice);
}

size_t EditBlockBytes(size_t normal) {
    static const size_t override = [] {
        const char* v = std::getenv("KORVI_TEST_EDIT_BLOCK");
        return v ? static_cast<size_t>(std::strtoul(v, nullptr, 10)) : 0;
    }();
    return override > 0 && override < normal ? override : normal;
}

void EditBlockWritten() {
    KickArmedTargets();
    static long left = [] {
        const char* v = std::getenv("KORVI_TEST_KILL_AFTER_BLOCKS");
        return v ? std::strtol(v, nullptr, 10) : -1;
    }();
    if (left < 0) return;
    if (left-- == 0) ::raise(SIGKILL);
}

namespace {
RecoveryResult Recover(const std::string& path);
}  // namespace

RecoveryResult RecoverInterruptedEdit(const std::string& path) {
    // Looking for records must not change errno when there is none: callers
    // report the errno of the failure they had before opening a file again.
    const int saved = errno;
    const RecoveryResult result = Recover(path);
    if (result == kRecoveryNone) errno = saved;
    return result;
}

namespace {
RecoveryResult Recover(const std::string& path) {
    RemoveStalePart(PartPath(path));
    const std::string rec = IntentPath(path);
    Fd r(::open(rec.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (r.get() < 0) {
        if (errno != ENOENT) return kRecoveryFailed;
        // A record still being written was never armed: the file was not touched yet.
        if (gHeld.empty()) (void)::unlink((rec + ".new").c_str());
        return kRecoveryNone;
    }
    if (Held(r.get())) return kRecoveryNone;
    uint8_t h[kHeaderBytes];
    if (!GetAll(r.get(), h, sizeof h, 0) || std::memcmp(h, kMagic, 8) != 0) return kRecoveryFailed;
    Fd f(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (f.get() < 0) return kRecoveryFailed;
    const uint32_t kind = dsp::LoadU32(h + kOffKind);
    std::string text;
    if (kind == kKindRollback) {
        const std::string ext = ExternalPath(r.get(), h);
        if (!ext.empty() && U64(h + kOffExtState) == kExtDone) {
            // The edit was complete; only its copy was still to go.
            text = "An interrupted edit of " + path + " was finished: the file is as it is after that edit.";
        } else {
            if (!RollBackFrom(f.get(), r.get(), h)) return kRecoveryFailed;
            text = "An interrupted edit of " + path + " was undone: the file is as it was before that edit.";
        }
        if (!ext.empty()) {
            (void)::unlink(ext.c_str());
            (void)::unlink(PartPath(ext).c_str());  // a copy killed before it took its name
        }
    } else if (kind == kKindCut) {
        const CutPlan p = ReadCutPlan(h);
        const uint64_t progress = U64(h + kOffProgress);
        const uint64_t tag = U64(h + kOffOverlapTag), overlap = U64(h + kOffOverlapLen);
        if (p.shift == 0 || progress < p.from || progress > p.moveEnd) return kRecoveryFailed;
        std::vector<uint8_t> buf(kCopyBytes);
        // A block that was being written may have overwritten bytes still to be moved.
        if (tag == progress && overlap > 0) {
            if (overlap > buf.size() || !GetAll(r.get(), buf.data(), overlap, kHeaderBytes) ||
                !PutAll(f.get(), buf.data(), overlap, progress))
                return kRecoveryFailed;
        }
        if (!MoveDown(f.get(), r.get(), progress, p, buf.data(), kCopyBytes, false)) return kRecoveryFailed;
        text = "An interrupted cut in " + path + " was finished: the file is as it is after that cut.";
    } else {
        return kRecoveryFailed;
    }
    if (::unlink(rec.c_str()) != 0) return kRecoveryFailed;
    SyncDirectoryOf(rec);
    Notify(path, text);
    return kRecoveryDone;
}
}  // namespace

// ---------------------------------------------------------------------------

RollbackIntent::~RollbackIntent() {
    StopCapturing();
    StopKicking();
    if (fd_ >= 0) {
        Hold(fd_, false);
        ::close(fd_);
    }
    if (!armed_ && !building_.empty()) ::unlink(building_.c_str());
}

bool RollbackIntent::Begin(const std::string& target, uint64_t originalLength) {
    target_ = target;
    path_ = IntentPath(target);
    building_ = path_ + ".new";
    originalLength_ = originalLength;
    fd_ = ::open(building_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    end_ = kHeaderBytes;
    if (fd_ < 0) return false;
    Hold(fd_, true);
    return true;
}

int RollbackIntent::AddRegion(uint64_t fileOffset, uint64_t len) {
    if (regions_ == 4) return -1;
    fileOffset_[regions_] = fileOffset;
    length_[regions_] = len;
    saved_[regions_] = len;
    at_[regions_] = end_;
    end_ += len;
    return regions_++;
}

bool RollbackIntent::Put(int region, uint64_t at, const void* bytes, size_t n) {
    return region >= 0 && PutAll(fd_, bytes, n, at_[region] + at);
}
bool RollbackIntent::Get(int region, uint64_t at, void* bytes, size_t n) const {
    return region >= 0 && GetAll(fd_, bytes, n, at_[region] + at);
}
bool RollbackIntent::Capture() {
    Fd f(::open(target_.c_str(), O_RDONLY | O_CLOEXEC));
    if (f.get() < 0) return false;
    std::vector<uint8_t> buf;
    constexpr size_t kChunk = 16u << 20;
    for (int i = 0; i < regions_; ++i) {
        for (uint64_t done = 0; done < length_[i];) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, length_[i] - done));
            // Copied inside the kernel, the bytes pass through memory once.
            loff_t from = static_cast<loff_t>(fileOffset_[i] + done), to = static_cast<loff_t>(at_[i] + done);
            const ssize_t c = buf.empty() ? ::copy_file_range(f.get(), &from, fd_, &to, n, 0) : -1;
            if (c < 0 && errno == EINTR && buf.empty()) continue;
            if (c > 0) {
                done += static_cast<uint64_t>(c);
            } else if (c == 0) {
                return false;  // the file is shorter than the region
            } else {
                if (buf.empty() && errno != ENOSYS && errno != EXDEV && errno != EINVAL && errno != EOPNOTSUPP)
                    return false;
                buf.resize(kCopyBytes);
                const size_t m = std::min(n, buf.size());
                if (!GetAll(f.get(), buf.data(), m, fileOffset_[i] + done) || !Put(i, done, buf.data(), m))
                    return false;
                done += m;
            }
            // On its way to the disk while the rest is copied: Arm's flush waits less.
            StartWriteback(fd_);
        }
    }
    return true;
}

void RollbackIntent::SetSaved(int region, uint64_t len) { saved_[region] = len; }

bool RollbackIntent::Saved(int region, uint64_t len) {
    saved_[region] = len;
    if (!armed_) return true;
    return PutU64(fd_, kOffRegionTable + 24 * region + 8, len) && ::fdatasync(fd_) == 0;
}

void RollbackIntent::StartFlush() { StartWriteback(fd_); }

bool RollbackIntent::StartCapturing(int region) {
    if (!armed_ || region < 0 || region >= regions_ || capture_.joinable()) return false;
    {
        std::lock_guard<std::mutex> lock(captureMutex_);
        captured_ = saved_[region];
        captureFailed_ = captureStop_ = false;
    }
    captureRegion_ = region;
    try {
        capture_ = std::thread([this, region, from = saved_[region]] { CaptureAhead(region, from); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void RollbackIntent::CaptureAhead(int region, uint64_t done) {
    Fd f(::open(target_.c_str(), O_RDONLY | O_CLOEXEC));
    bool ok = f.get() >= 0;
    // Small first steps let the edit start at once; later ones are larger,
    // so the record is flushed only a few dozen times over a long file.
    uint64_t step = EditBlockBytes(1u << 20);
    const uint64_t largest = EditBlockBytes(64u << 20);
    std::vector<uint8_t> buf;
    while (ok && done < length_[region]) {
        {
            std::lock_guard<std::mutex> lock(captureMutex_);
            if (captureStop_) break;
        }
        const uint64_t want = std::min<uint64_t>(step, length_[region] - done);
        for (uint64_t got = 0; ok && got < want;) {
            loff_t from = static_cast<loff_t>(fileOffset_[region] + done + got);
            loff_t to = static_cast<loff_t>(at_[region] + done + got);
            const size_t n = static_cast<size_t>(want - got);
            const ssize_t c = buf.empty() ? ::copy_file_range(f.get(), &from, fd_, &to, n, 0) : -1;
            if (c < 0 && errno == EINTR && buf.empty()) continue;
            if (c > 0) {
                got += static_cast<uint64_t>(c);
            } else if (c == 0) {
                ok = false;  // the file is shorter than the region
            } else if (buf.empty() && errno != ENOSYS && errno != EXDEV && errno != EINVAL && errno != EOPNOTSUPP) {
                ok = false;
            } else {
                buf.resize(kCopyBytes);
                const size_t m = std::min(n, buf.size());
                ok = GetAll(f.get(), buf.data(), m, fileOffset_[region] + done + got) &&
                     PutAll(fd_, buf.data(), m, at_[region] + done + got);
                got += m;
            }
        }
        // The bytes on disk first, then the note that they count: a power cut
        // between the two finds them kept but not counted, never the reverse.
        ok = ok && ::fdatasync(fd_) == 0 &&
             PutU64(fd_, kOffRegionTable + 24 * region + 8, done + want) && ::fdatasync(fd_) == 0;
        // Kept bytes are read again only by a rollback: out of the page cache
        // now, here, rather than all at once when the record goes.
        if (ok)
            (void)::posix_fadvise(fd_, static_cast<off_t>(at_[region] + done), static_cast<off_t>(want),
                                  POSIX_FADV_DONTNEED);
        if (ok) done += want;
        {
            std::lock_guard<std::mutex> lock(captureMutex_);
            if (ok) captured_ = done;
        }
        captureMoved_.notify_all();
        step = std::min<uint64_t>(step * 2, largest);
    }
    std::lock_guard<std::mutex> lock(captureMutex_);
    if (!ok) captureFailed_ = true;
    captureMoved_.notify_all();
}

bool RollbackIntent::WaitSaved(int region, uint64_t len) {
    if (!capture_.joinable()) return saved_[region] >= len;
    std::unique_lock<std::mutex> lock(captureMutex_);
    captureMoved_.wait(lock, [&] { return captured_ >= len || captureFailed_ || captureStop_; });
    saved_[region] = captured_;
    return captured_ >= len;
}

void RollbackIntent::StopCapturing() {
    if (!capture_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(captureMutex_);
        captureStop_ = true;
    }
    capture_.join();
    // A rollback puts back what the record counts, and nothing more.
    saved_[captureRegion_] = captured_;
}

uint64_t RollbackIntent::RegionLength(int region) const { return length_[region]; }
uint64_t RollbackIntent::RegionOffset(int region) const { return fileOffset_[region]; }

bool RollbackIntent::WriteHeader() {
    uint8_t h[kHeaderBytes] = {};
    std::memcpy(h, kMagic, 8);
    dsp::StoreU32(h + kOffKind, kKindRollback);
    dsp::StoreU32(h + kOffRegions, static_cast<uint32_t>(regions_));
    auto put = [&](off_t at, uint64_t v) {
        for (int i = 0; i < 8; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(kOffLength, originalLength_);
    if (!extPath_.empty()) {
        put(kOffExtOffset, extOffset_);
        put(kOffExtLen, extLen_);
        put(kOffExtSrc, extSrc_);
        put(kOffExtState, kExtWriting);
        put(kOffExtPathLen, extPath_.size());
        put(kOffExtPathAt, end_);
        if (!PutAll(fd_, extPath_.data(), extPath_.size(), end_)) return false;
    }
    for (int i = 0; i < regions_; ++i) {
        put(kOffRegionTable + 24 * i, fileOffset_[i]);
        put(kOffRegionTable + 24 * i + 8, saved_[i]);
        put(kOffRegionTable + 24 * i + 16, at_[i]);
    }
    return PutAll(fd_, h, sizeof h, 0);
}

bool RollbackIntent::Arm() {
    if (fd_ < 0 || !WriteHeader() || ::fsync(fd_) != 0) return false;
    if (::rename(building_.c_str(), path_.c_str()) != 0) return false;
    SyncDirectoryOf(path_);
    armed_ = true;
    kickFd_ = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC);
    if (kickFd_ >= 0) gKicked.push_back(kickFd_);
    return true;
}

void RollbackIntent::StopKicking() {
    if (kickFd_ < 0) return;
    gKicked.erase(std::remove(gKicked.begin(), gKicked.end(), kickFd_), gKicked.end());
    ::close(kickFd_);
    kickFd_ = -1;
}

bool RollbackIntent::KeepElsewhere(const std::string& path, uint64_t fileOffset, uint64_t len, uint64_t srcOffset) {
    if (armed_ || path.empty() || path.size() > kMaxExtPath) return false;
    extPath_ = path;
    extOffset_ = fileOffset;
    extLen_ = len;
    extSrc_ = srcOffset;
    return true;
}

bool RollbackIntent::ElsewhereReady(uint64_t srcOffset) {
    extSrc_ = srcOffset;
    return armed_ && PutU64(fd_, kOffExtSrc, srcOffset) && PutU64(fd_, kOffExtState, kExtReady) &&
           ::fdatasync(fd_) == 0;
}

bool RollbackIntent::Disarm(bool removeElsewhere) {
    if (!armed_) return true;
    StopCapturing();
    StopKicking();
    {
        Fd f(::open(target_.c_str(), O_RDWR | O_CLOEXEC));
        if (f.get() < 0 || ::fsync(f.get()) != 0) return false;
    }
    if (removeElsewhere && !extPath_.empty()) {
        // Noted first: a kill after the copy went must not look for it to undo the edit.
        if (!PutU64(fd_, kOffExtState, kExtDone) || ::fdatasync(fd_) != 0) return false;
        (void)::unlink(extPath_.c_str());
    }
    // The removal is not flushed: a record that came back after a power cut
    // would only take back an edit whose file is on disk whole either way.
    if (::unlink(path_.c_str()) != 0) return false;
    armed_ = false;
    building_.clear();
    return true;
}

bool RollbackIntent::RollBack() {
    if (!armed_) return true;
    StopCapturing();
    StopKicking();
    uint8_t h[kHeaderBytes];
    Fd f(::open(target_.c_str(), O_RDWR | O_CLOEXEC));
    if (f.get() < 0 || !GetAll(fd_, h, sizeof h, 0) || !RollBackFrom(f.get(), fd_, h)) return false;
    if (::unlink(path_.c_str()) != 0) return false;
    armed_ = false;
    building_.clear();
    return true;
}

// ---------------------------------------------------------------------------

bool RunCut(const std::string& path, const CutPlan& plan) {
    if (plan.shift == 0 && plan.from >= plan.moveEnd) return true;
    const std::string rec = IntentPath(path), building = rec + ".new";
    Fd r(::open(building.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (r.get() < 0) return false;
    uint8_t h[kHeaderBytes] = {};
    std::memcpy(h, kMagic, 8);
    dsp::StoreU32(h + kOffKind, kKindCut);
    WriteCutPlan(h, plan);
    for (int i = 0; i < 8; ++i) {
        h[kOffProgress + i] = static_cast<uint8_t>(plan.from >> (8 * i));
        h[kOffOverlapTag + i] = 0xff;
    }
    // Not flushed: a cut's progress is not flushed either, so after a power
    // cut the record could not be trusted anyway; a killed process loses
    // nothing, as the page cache keeps what was written.
    if (!PutAll(r.get(), h, sizeof h, 0) || ::rename(building.c_str(), rec.c_str()) != 0) {
        ::unlink(building.c_str());
        return false;
    }
    Fd f(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (f.get() < 0) {
        ::unlink(rec.c_str());  // nothing moved yet
        return false;
    }
    const size_t block = EditBlockBytes(kCopyBytes);
    std::vector<uint8_t> buf(block);
    const size_t mapBytes = kHeaderBytes + block;
    // Blocks allocated first: a store into a hole on a full disk would be a SIGBUS.
    void* map = ::posix_fallocate(r.get(), 0, static_cast<off_t>(mapBytes)) == 0
                    ? ::mmap(nullptr, mapBytes, PROT_READ | PROT_WRITE, MAP_SHARED, r.get(), 0)
                    : MAP_FAILED;
    bool moved;
    if (map != MAP_FAILED) {
        moved = MoveDownMapped(f.get(), static_cast<uint8_t*>(map), plan.from, plan, buf.data(), block);
        ::munmap(map, mapBytes);
    } else {
        moved = MoveDown(f.get(), r.get(), plan.from, plan, buf.data(), block, true);
    }
    if (!moved) return false;
    // Gone for good once the cut returns: a finished cut must not be moved again.
    if (::unlink(rec.c_str()) != 0) return false;
    SyncDirectoryOf(rec);
    return true;
}

}  // namespace korvi::wavefile

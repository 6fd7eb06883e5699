#include "edits/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "dsp/byte_order.h"
#include "edits/edit_messages.h"
#include "platform/temp_name.h"
#include "engine/audio_state.h"
#include "engine/preview.h"
#include "engine/run_state.h"
#include "platform/event_loop.h"
#include "platform/file_system.h"
#include "platform/prompter.h"
#include "restoration/gap_prediction.h"
#include "wavefile/block_stream.h"
#include "wavefile/edit_intent.h"
#include "wavefile/wave_file.h"

namespace korvi::edits {

using namespace korvi::wavefile;
using wavefile::gStream;

using platform::Icon;
using platform::Prompter;

namespace {

EditHost gHost;
int gEditDepth = 0;

// One edit in progress. The outermost one switches the busy indicator on and
// off and starts with a clear cancel flag: a cancel left over from an earlier
// preview or run must not stop it; inside a run the run's own flag stands.
class EditScope {
public:
    EditScope() {
        if (gEditDepth++ > 0) return;
        if (!engine::gRun.busy) gStream.cancel = 0;
        busy_ = gHost.busy;
        if (busy_) busy_(true);
    }
    ~EditScope() {
        if (--gEditDepth == 0 && busy_) busy_(false);
    }
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;

private:
    std::function<void(bool)> busy_;
};

// Once per block: queued events run (a Cancel press among them); true when
// the edit is to stop.
bool CancelRequested() {
    if (gHost.loop) gHost.loop->DrainPending();
    return gStream.cancel != 0;
}

// A file that cannot be opened as a wave file: the wave layer's message.
EditResult OpenFailed(Prompter& prompter, int code) {
    ReportWaveFileError(prompter, code);
    return kEditFailed;
}

EditResult Fail(Prompter& prompter, EditMessage id) {
    ShowEditMessage(prompter, id);
    return kEditFailed;
}

EditResult WriteFailed(Prompter& prompter, const std::string& path) {
    ReportFileAccessError(prompter, kAccessWrite, path);
    return kEditFailed;
}

std::unique_ptr<uint8_t[]> Allocate(size_t bytes) { return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]); }

uint32_t FrameBytes(const PcmWaveFormat& f) { return f.nChannels == 2 ? 4u : 2u; }
uint32_t RoundDown(uint32_t pos, uint32_t frame) { return pos - pos % frame; }

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Validates a wave file, then keeps an unbuffered handle on it: the edits here
// move large blocks at explicit positions and gain nothing from a buffer.
int OpenDirect(const std::string& path, WaveFile& f, WaveAccess access) {
    int rc = OpenWaveFile(path, f, access);
    if (rc != kWaveOk) return rc;
    auto io = RiffFile::Open(path, access == WaveAccess::Read ? RiffAccess::Read : RiffAccess::ReadWrite, false);
    if (!io) {
        (void)f.Close();  // read only so far: nothing to lose
        return kWaveCannotOpen;
    }
    f.io = std::move(io);
    return kWaveOk;
}

// Opens a file to change [start, end) in place: a backwards range or one past
// the data is refused with `mismatch`, and both ends are rounded down to frames.
EditResult OpenRangeInPlace(Prompter& prompter, const std::string& path, uint32_t& start, uint32_t& end,
                            EditMessage mismatch, WaveFile& f) {
    if (end < start) return Fail(prompter, mismatch);
    if (int rc = OpenDirect(path, f, WaveAccess::ReadWrite); rc != kWaveOk) return OpenFailed(prompter, rc);
    const uint32_t frame = FrameBytes(f.format);
    start = RoundDown(start, frame);
    end = RoundDown(end, frame);
    if (end > f.data.cksize) return Fail(prompter, mismatch);
    return kEditOk;
}

bool ReadAt(WaveFile& f, uint64_t pos, void* buf, size_t n) {
    return f.io->Seek(static_cast<int64_t>(f.data.dwDataOffset + pos), SEEK_SET) >= 0 &&
           f.io->Read(buf, n) == static_cast<int64_t>(n);
}

bool WriteAt(WaveFile& f, uint64_t pos, const void* buf, size_t n) {
    return f.io->Seek(static_cast<int64_t>(f.data.dwDataOffset + pos), SEEK_SET) >= 0 &&
           f.io->Write(buf, n) == static_cast<int64_t>(n);
}

bool WriteU32At(RiffFile& io, uint64_t offset, uint32_t v) {
    uint8_t b[4];
    dsp::StoreU32(b, v);
    return io.Seek(static_cast<int64_t>(offset), SEEK_SET) >= 0 && io.Write(b, 4) == 4;
}

// Rewrites the data chunk's size, and the RIFF size so that it covers at least
// the data, after the data grew to dataBytes.
bool WriteGrownSizes(WaveFile& f, uint64_t dataBytes) {
    const uint64_t dataEnd = f.data.dwDataOffset + dataBytes;
    if (dataBytes > UINT32_MAX || dataEnd - 8 > UINT32_MAX) return false;
    const uint64_t riffEnd = std::max<uint64_t>(8 + static_cast<uint64_t>(f.riff.cksize), dataEnd);
    if (!WriteU32At(*f.io, f.data.dwDataOffset - 4, static_cast<uint32_t>(dataBytes))) return false;
    if (!WriteU32At(*f.io, 4, static_cast<uint32_t>(riffEnd - 8))) return false;
    f.data.cksize = static_cast<uint32_t>(dataBytes);
    f.riff.cksize = static_cast<uint32_t>(riffEnd - 8);
    return true;
}

// Set while an insert holds its own record over the whole target: the copies
// it makes into the target then keep no record of their own.
int gOuterIntent = 0;

// The bytes of an existing destination that an edit is about to overwrite,
// its size fields and its length, kept in a record beside it: a failed edit
// puts them back, and so does the next open after the process was killed.
class OverwriteSnapshot {
public:
    // Copies [from, to) of f's data aside and arms the record. False when that
    // failed (the edit must not start).
    bool Save(const std::string& path, uint64_t length, WaveFile& f, uint64_t from, uint64_t to, uint8_t* buf,
              size_t bufBytes) {
        if (gOuterIntent > 0) return true;
        if (!intent_.Begin(path, length)) return false;
        const uint64_t bytes = to > from ? to - from : 0;
        const uint64_t base = f.data.dwDataOffset;
        // The size fields, then the samples to be overwritten.
        if (intent_.AddRegion(4, 4) < 0 || intent_.AddRegion(base - 4, 4) < 0 ||
            intent_.AddRegion(base + from, bytes) < 0 || !intent_.Capture())
            return false;
        // On disk before the first byte of the destination changes.
        return intent_.Arm();
    }
    // Writes the saved bytes back where they came from.
    bool Restore() { return intent_.RollBack(); }
    // The edit is complete: the record goes.
    bool Done() { return intent_.Disarm(); }

private:
    RollbackIntent intent_;
};

// A destination opened for writing by one of the edits, with what it looked
// like before, so that a failed edit can take back what it did.
struct Destination {
    WaveFile file;
    std::string path;
    // A new file is written as part (beside path) and renamed when complete:
    // a killed edit leaves nothing under the name.
    std::string part;
    bool created = false;
    uint64_t originalLength = 0;
    uint32_t originalData = 0;
    // The size fields as they were on disk, and the samples about to be overwritten.
    uint8_t originalSizes[8] = {};
    bool haveSizes = false;
    OverwriteSnapshot overwritten;

    // Saves what the edit will overwrite in [from, to) of the existing data.
    bool SaveOverwritten(Prompter& prompter, uint64_t from, uint64_t to, uint8_t* buf, size_t bufBytes) {
        if (created) return true;
        (void)prompter;
        to = std::min<uint64_t>(to, originalData);
        return overwritten.Save(path, originalLength, file, from, to, buf, bufBytes);
    }

    // A file this edit created goes again; an existing one gets back the
    // samples it had, its size fields, and loses what was appended past its
    // old end. Best effort: the edit is failing and says so.
    void Abandon() {
        if (!created && file.IsOpen()) {
            (void)file.io->Flush();
            (void)overwritten.Restore();
            if (haveSizes) {
                (void)(file.io->Seek(4, SEEK_SET) >= 0 && file.io->Write(originalSizes, 4) == 4);
                (void)(file.io->Seek(static_cast<int64_t>(file.data.dwDataOffset - 4), SEEK_SET) >= 0 &&
                       file.io->Write(originalSizes + 4, 4) == 4);
            }
        }
        (void)file.Close();
        if (created) {
            platform::DeleteFile(part);
        } else if (auto len = platform::FileSize(path); len && *len > originalLength) {
            (void)platform::TruncateFile(path, originalLength);
        }
    }
};

// CreateWaveFile in mode 4 with the source's format; 0 on success or its code.
int OpenDestination(const std::string& path, const PcmWaveFormat& format, Destination& d) {
    d.path = path;
    d.created = !Exists(path);
    d.originalLength = platform::FileSize(path).value_or(0);
    d.part = d.created ? PartPath(path) : path;
    // A part left by a killed edit goes first (one still being written stays).
    if (d.created) (void)RecoverInterruptedEdit(path);
    PcmWaveFormat f = format;
    int rc = CreateWaveFile(nullptr, d.part, f, d.file, kCreateUnbuffered);
    if (rc != kWaveOk) {
        if (d.created) platform::DeleteFile(d.part);
        return rc;
    }
    d.originalData = d.file.data.cksize;
    if (!d.created) {
        const int64_t back = d.file.io->Tell();
        d.haveSizes = d.file.io->Seek(4, SEEK_SET) >= 0 && d.file.io->Read(d.originalSizes, 4) == 4 &&
                      d.file.io->Seek(static_cast<int64_t>(d.file.data.dwDataOffset - 4), SEEK_SET) >= 0 &&
                      d.file.io->Read(d.originalSizes + 4, 4) == 4;
        if (d.file.io->Seek(back, SEEK_SET) < 0) return kWaveCannotWrite;
    }
    return kWaveOk;
}

// The same channel count and rate as format; false when path is a wave file
// that differs (a missing or unreadable file is left to the opener).
bool FormatDiffers(const std::string& path, const PcmWaveFormat& format) {
    uint32_t bytes = 0, rate = 0;
    int channels = 0;
    if (!platform::FileExists(path) || GetWaveInfo(nullptr, path, bytes, channels, rate) != kWaveOk) return false;
    return channels != format.nChannels || rate != format.nSamplesPerSec;
}

// Fills [from, to) of the destination's data with silence.
bool ZeroFill(WaveFile& f, uint64_t from, uint64_t to, uint8_t* buf, size_t bufBytes) {
    std::memset(buf, 0, bufBytes);
    while (from < to) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(bufBytes, to - from));
        if (!WriteAt(f, from, buf, n)) return false;
        from += n;
    }
    return true;
}

using dsp::LoadSample;
using dsp::StoreSample;
int32_t Clip16(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -32768, 32767)); }
// Truncates toward zero and limits to 16 bits, without converting out-of-range doubles.
int32_t ClipTrunc(double v) { return static_cast<int32_t>(std::clamp(v, -32768.0, 32767.0)); }

// The source range of a copy-like edit: rounded, the end defaulted and kept
// inside the data.
struct SourceRange {
    uint32_t start = 0, end = 0;
    bool startInside = true;
};
SourceRange ResolveSourceRange(const WaveFile& src, uint32_t start, uint32_t end) {
    const uint32_t frame = FrameBytes(src.format);
    SourceRange r;
    r.start = RoundDown(start, frame);
    r.end = RoundDown(end == 0 ? src.data.cksize : std::min(end, src.data.cksize), frame);
    r.startInside = r.start <= src.data.cksize;
    if (r.end < r.start) r.end = r.start;
    return r;
}

}  // namespace

ScopedEditHost::ScopedEditHost(EditHost host) : previous_(std::move(gHost)) { gHost = std::move(host); }
ScopedEditHost::~ScopedEditHost() { gHost = std::move(previous_); }

namespace {

// The start of every copy-like edit: the destination opened with the source's
// format, the source range resolved and dstStart on a frame. False after
// reporting (and putting the destination back).
bool BeginTransfer(Prompter& prompter, WaveFile& in, const std::string& dst, uint32_t srcStart, uint32_t srcEnd,
                   uint32_t& dstStart, Destination& out, SourceRange& r) {
    if (OpenDestination(dst, in.format, out) != kWaveOk) {
        ReportFileAccessError(prompter, kAccessWrite, dst);
        return false;
    }
    r = ResolveSourceRange(in, srcStart, srcEnd);
    dstStart = RoundDown(dstStart, FrameBytes(in.format));
    if (!r.startInside) {
        out.Abandon();
        ShowEditMessage(prompter, kMsgSeekMismatch);
        return false;
    }
    return true;
}

// The end of every edit that writes into a destination: both sizes rewritten
// when the data grew (or the file is new), then closed. On failure the
// destination is put back and the write error reported.
EditResult FinishDestination(Prompter& prompter, const std::string& dst, Destination& out, uint64_t newEnd,
                             uint64_t oldData) {
    if ((out.created || newEnd > oldData) && !WriteGrownSizes(out.file, std::max(newEnd, oldData))) {
        out.Abandon();
        return WriteFailed(prompter, dst);
    }
    if (out.file.Close() != 0) {
        if (out.created) platform::DeleteFile(out.part);
        return WriteFailed(prompter, dst);
    }
    if (out.created && platform::RenameFile(out.part, dst) != platform::RenameResult::Ok) {
        platform::DeleteFile(out.part);
        return WriteFailed(prompter, dst);
    }
    if (!out.overwritten.Done()) {
        (void)out.overwritten.Restore();
        return WriteFailed(prompter, dst);
    }
    return kEditOk;
}

}  // namespace

// ---------------------------------------------------------------------------

namespace {

// What one piece of a copy-like edit did: 0, or the access that failed.
enum PieceResult : int { kPieceOk = 0, kPieceReadFailed = 1, kPieceWriteFailed = 2 };

// The frame every copy-like edit shares: the destination opened with the
// source's format, the source range resolved, a gap between the destination's
// end and dstStart filled with silence, the range handed over piece by piece,
// and the sizes rewritten when the destination grew. On any failure, and on a
// cancel, the destination is put back as it was.
template <typename Piece>
EditResult TransferRange(Prompter& prompter, WaveFile& in, const std::string& dst, uint32_t srcStart, uint32_t srcEnd,
                  uint32_t dstStart, uint32_t dstEnd, uint8_t* fillBuffer, Piece piece) {
    Destination out;
    SourceRange r;
    if (!BeginTransfer(prompter, in, dst, srcStart, srcEnd, dstStart, out, r)) return kEditFailed;
    const uint32_t frame = FrameBytes(in.format);
    uint64_t length = r.end - r.start;
    if (dstEnd != 0) {
        dstEnd = RoundDown(dstEnd, frame);
        length = std::min<uint64_t>(length, dstEnd > dstStart ? dstEnd - dstStart : 0);
    }
    const uint64_t oldData = out.file.data.cksize;
    if (!out.SaveOverwritten(prompter, dstStart, static_cast<uint64_t>(dstStart) + length, fillBuffer,
                             kEditTransferBytes)) {
        out.Abandon();
        return WriteFailed(prompter, dst);
    }
    if (dstStart > oldData && !ZeroFill(out.file, oldData, dstStart, fillBuffer, kEditTransferBytes)) {
        out.Abandon();
        return WriteFailed(prompter, dst);
    }
    for (uint64_t done = 0; done < length;) {
        if (CancelRequested()) {
            out.Abandon();
            return kEditCancelled;
        }
        const size_t n = static_cast<size_t>(std::min<uint64_t>(EditBlockBytes(kEditTransferBytes), length - done));
        const int result = piece(out.file, r.start + done, dstStart + done, n, oldData);
        if (result != kPieceOk) {
            out.Abandon();
            if (result == kPieceReadFailed) return Fail(prompter, kMsgCannotReadSource);
            return WriteFailed(prompter, dst);
        }
        EditBlockWritten();
        done += n;
    }
    return FinishDestination(prompter, dst, out, static_cast<uint64_t>(dstStart) + length, oldData);
}

}  // namespace

EditResult WaveCopyRange(Prompter& prompter, const std::string& src, const std::string& dst, uint32_t srcStart,
                         uint32_t srcEnd, uint32_t dstStart, uint32_t dstEnd) {
    EditScope scope;
    auto buf = Allocate(kEditTransferBytes);
    if (!buf) return Fail(prompter, kMsgCopyNoMemory);
    // The copy would read what it has already overwritten.
    if (platform::SameFile(src, dst)) return Fail(prompter, kMsgOntoItself);
    WaveFile in;
    if (int rc = OpenDirect(src, in, WaveAccess::Read); rc != kWaveOk) return OpenFailed(prompter, rc);
    return TransferRange(prompter, in, dst, srcStart, srcEnd, dstStart, dstEnd, buf.get(),
                         [&](WaveFile& out, uint64_t from, uint64_t to, size_t n, uint64_t) {
                             if (!ReadAt(in, from, buf.get(), n)) return kPieceReadFailed;
                             if (!WriteAt(out, to, buf.get(), n)) return kPieceWriteFailed;
                             return kPieceOk;
                         });
}

// ---------------------------------------------------------------------------

EditResult WaveCutRange(Prompter& prompter, const std::string& path, uint32_t start, uint32_t end) {
    EditScope scope;
    WaveFile f;
    if (EditResult r = OpenRangeInPlace(prompter, path, start, end, kMsgCutSizeMismatch, f); r != kEditOk) return r;
    const uint32_t size = f.data.cksize;
    auto buf = Allocate(kEditTransferBytes);
    if (!buf) return Fail(prompter, kMsgNoBufferMemory);
    // Chunks after the data (tags, cue lists) move down with it.
    const uint64_t fileLength = f.io->Length();
    const uint64_t dataEnd = f.data.dwDataOffset + size;
    const uint64_t moveEnd = std::max<uint64_t>(size, fileLength - f.data.dwDataOffset);
    const uint32_t cut = end - start;
    CutPlan plan;
    plan.from = f.data.dwDataOffset + end;
    plan.moveEnd = f.data.dwDataOffset + moveEnd;
    plan.shift = cut;
    plan.dataSizeOffset = f.data.dwDataOffset - 4;
    plan.newDataSize = size - cut;
    plan.newLength = std::max<uint64_t>(fileLength, dataEnd) - cut;
    plan.newRiffSize = static_cast<uint32_t>(std::max<uint64_t>(8 + static_cast<uint64_t>(f.riff.cksize), dataEnd) - cut - 8);
    if (f.Close() != 0) return Fail(prompter, kMsgCutAccessError);
    if (cut == 0) return kEditOk;
    // Recorded first: a cut stopped part way, by a failure or a kill, is
    // finished by the next open of the file.
    if (!RunCut(path, plan)) return Fail(prompter, kMsgCutAccessError);
    return kEditOk;
}

// ---------------------------------------------------------------------------

namespace {

// What the target of an insert looked like, to put it back after a failure.
struct InsertBackup {
    uint32_t dataBytes = 0;
    uint32_t riffSize = 0;
    uint64_t fileLength = 0;
    uint64_t dataOffset = 0;
    std::vector<uint8_t> trailer;  // chunks after the data, when small enough to keep
    bool trailerKept = true;
};

constexpr uint64_t kMaxTrailerBackup = 1u << 20;

bool TakeBackup(const std::string& target, InsertBackup& b) {
    WaveFile f;
    if (OpenDirect(target, f, WaveAccess::Read) != kWaveOk) return false;
    b.dataBytes = f.data.cksize;
    b.riffSize = f.riff.cksize;
    b.fileLength = f.io->Length();
    b.dataOffset = f.data.dwDataOffset;
    const uint64_t dataEnd = f.data.dwDataOffset + b.dataBytes;
    if (b.fileLength > dataEnd) {
        const uint64_t n = b.fileLength - dataEnd;
        if (n <= kMaxTrailerBackup) {
            b.trailer.resize(static_cast<size_t>(n));
            b.trailerKept = ReadAt(f, b.dataBytes, b.trailer.data(), b.trailer.size());
        } else {
            b.trailerKept = false;
        }
    }
    return true;
}

// Writes the saved tail back at position and restores the header sizes and the
// length. Overwrites only bytes the file already had, so it works on a full disk.
bool RestoreTarget(const std::string& target, uint32_t position, const std::string& tailCopy, const InsertBackup& b) {
    WaveFile tail;
    if (OpenDirect(tailCopy, tail, WaveAccess::Read) != kWaveOk) return false;
    if (tail.data.cksize != b.dataBytes - position) return false;
    WaveFile f;
    if (OpenDirect(target, f, WaveAccess::ReadWrite) != kWaveOk) return false;
    auto buf = Allocate(kEditTransferBytes);
    if (!buf) return false;
    for (uint64_t done = 0; done < tail.data.cksize;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(kEditTransferBytes, tail.data.cksize - done));
        if (!ReadAt(tail, done, buf.get(), n) || !WriteAt(f, position + done, buf.get(), n)) return false;
        done += n;
    }
    if (!b.trailer.empty() && !WriteAt(f, b.dataBytes, b.trailer.data(), b.trailer.size())) return false;
    if (!WriteU32At(*f.io, f.data.dwDataOffset - 4, b.dataBytes) || !WriteU32At(*f.io, 4, b.riffSize)) return false;
    if (f.io->Truncate(b.fileLength) != kRiffOk) return false;
    return f.Close() == 0 && b.trailerKept;
}

// After an insert: the chunks that followed the data go behind its new end,
// and the RIFF size covers them again.
bool PutTrailerBack(const std::string& target, const InsertBackup& b) {
    WaveFile f;
    if (OpenDirect(target, f, WaveAccess::ReadWrite) != kWaveOk) return false;
    const uint64_t newEnd = f.data.dwDataOffset + f.data.cksize;
    const uint64_t newLength = newEnd + b.trailer.size();
    if (newLength - 8 > UINT32_MAX) return false;
    if (!WriteAt(f, f.data.cksize, b.trailer.data(), b.trailer.size())) return false;
    if (!WriteU32At(*f.io, 4, static_cast<uint32_t>(newLength - 8))) return false;
    if (f.io->Truncate(newLength) != kRiffOk) return false;
    return f.Close() == 0;
}

// What an insert overwrites, kept until the insert is done: the size fields
// and the chunks after the data in the record beside the target, and the data
// after the insert position in the tail copy, which the record names. A
// killed insert is taken back by the next open, which also removes the copy.
bool SaveInsertRecord(const std::string& target, uint32_t position, const InsertBackup& b,
                      const std::string& tailCopy, RollbackIntent& intent) {
    if (!intent.Begin(target, b.fileLength)) return false;
    const uint64_t dataEnd = b.dataOffset + b.dataBytes;
    if (intent.AddRegion(4, 4) < 0 || intent.AddRegion(b.dataOffset - 4, 4) < 0 ||
        intent.AddRegion(dataEnd, b.fileLength > dataEnd ? b.fileLength - dataEnd : 0) < 0 || !intent.Capture())
        return false;
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(tailCopy, ec);
    if (ec || !intent.KeepElsewhere(absolute.string(), b.dataOffset + position, b.dataBytes - position, 0))
        return false;
    return intent.Arm();
}

// The tail copy complete: flushed, and noted in the record as the bytes to put back.
bool TailCopyReady(const std::string& tailCopy, RollbackIntent& intent) {
    WaveFile f;
    if (OpenWaveFile(tailCopy, f, WaveAccess::Read) != kWaveOk) return false;
    const uint64_t offset = f.data.dwDataOffset;
    (void)f.Close();  // read only: nothing to lose
    return platform::SyncFile(tailCopy) && intent.ElsewhereReady(offset);
}

// Copies made while an insert holds its record keep none of their own.
struct OuterIntentScope {
    OuterIntentScope() { ++gOuterIntent; }
    ~OuterIntentScope() { --gOuterIntent; }
};

}  // namespace

EditResult WaveInsertFile(Prompter& prompter, const std::string& target, uint32_t position,
                          const std::string& inserted) {
    EditScope scope;
    // The file's own tail would be inserted after part of it had moved.
    if (platform::SameFile(target, inserted)) return Fail(prompter, kMsgOntoItself);
    uint32_t targetBytes = 0, insertedBytes = 0, targetRate = 0, insertedRate = 0;
    int targetChannels = 0, insertedChannels = 0;
    // GetWaveInfo reports what it cannot read.
    if (GetWaveInfo(&prompter, target, targetBytes, targetChannels, targetRate) != kWaveOk) return kEditFailed;
    if (GetWaveInfo(&prompter, inserted, insertedBytes, insertedChannels, insertedRate) != kWaveOk)
        return kEditFailed;
    if (position > targetBytes) return Fail(prompter, kMsgSeekMismatch);
    // Found out now, a target that cannot be written is still untouched: later
    // the put-back would fail too and the message would call it damaged.
    if (!platform::IsWritable(target)) return WriteFailed(prompter, target);
    // Checked before anything is written: a mismatch found by the copy itself
    // would come after the target's tail had already been overwritten.
    if (targetChannels != insertedChannels || targetRate != insertedRate) {
        ShowEditMessage(prompter, kMsgInsertFormatsDiffer, inserted, target);
        return kEditFailed;
    }
    position = RoundDown(position, targetChannels == 2 ? 4u : 2u);
    if (static_cast<uint64_t>(targetBytes) + insertedBytes > UINT32_MAX - 64) return WriteFailed(prompter, target);

    const std::string tailCopy = platform::MakeTempName(prompter);
    if (tailCopy.empty()) return kEditFailed;  // MakeTempName has said why

    const uint64_t needed = static_cast<uint64_t>(targetBytes - position) + insertedBytes + 100;
    auto free = platform::FreeBytes(target);
    if (!free || *free < needed) {
        const EditMessageText& q = EditMessageEntry(kMsgInsertLowDiskSpace);
        if (prompter.Ask(q.text, q.caption, platform::Buttons::YesNo, q.icon) != platform::Answer::Yes)
            return kEditCancelled;
    }

    InsertBackup backup;
    if (!TakeBackup(target, backup)) {
        ReportFileAccessError(prompter, kAccessRead, target);
        return kEditFailed;
    }
    // The inserted audio would be written over chunks it could not put back.
    if (!backup.trailerKept) {
        ShowEditMessage(prompter, kMsgInsertTrailerTooLarge, target);
        return kEditFailed;
    }
    RollbackIntent intent;
    if (!SaveInsertRecord(target, position, backup, tailCopy, intent)) return WriteFailed(prompter, target);
    OuterIntentScope outer;
    // The tail copy reports its own failure and removes itself.
    if (EditResult rc = WaveCopyRange(prompter, target, tailCopy, position, 0, 0, 0); rc != kEditOk) {
        (void)intent.Done(true);  // nothing of the target changed yet
        return rc;
    }
    if (!TailCopyReady(tailCopy, intent)) {
        (void)intent.Done(true);
        return WriteFailed(prompter, tailCopy);
    }
    EditResult rc = WaveCopyRange(prompter, inserted, target, 0, 0, position, 0);
    if (rc == kEditOk) rc = WaveCopyRange(prompter, tailCopy, target, 0, 0, position + insertedBytes, 0);
    if (rc == kEditOk && !backup.trailer.empty() && !PutTrailerBack(target, backup)) rc = kEditFailed;
    if (rc == kEditOk && intent.Done(true)) return kEditOk;
    if (rc == kEditOk) rc = kEditFailed;
    if (RestoreTarget(target, position, tailCopy, backup) ? intent.Done() : intent.RollBack()) {
        // After a cancel the file is as it was and the copy of its tail is of no further use.
        if (rc == kEditCancelled) {
            platform::DeleteFile(tailCopy);
            return kEditCancelled;
        }
        ShowEditMessage(prompter, kMsgInsertPutBack, target, tailCopy);
    } else {
        ShowEditMessage(prompter, kMsgInsertDamaged, target, tailCopy);
    }
    return kEditFailed;
}

// ---------------------------------------------------------------------------

EditResult WaveMixInto(Prompter& prompter, const std::string& src, const std::string& dst, uint32_t srcStart,
                       uint32_t srcEnd, uint32_t dstStart, uint32_t dstEnd, int srcLevel, int dstLevel) {
    EditScope scope;
    auto sbuf = Allocate(kEditTransferBytes), dbuf = Allocate(kEditTransferBytes);
    if (!sbuf || !dbuf) return Fail(prompter, kMsgMixNoMemory);
    if (platform::SameFile(src, dst)) return Fail(prompter, kMsgOntoItself);
    WaveFile in;
    if (int rc = OpenDirect(src, in, WaveAccess::Read); rc != kWaveOk) return OpenFailed(prompter, rc);
    if (FormatDiffers(dst, in.format)) return Fail(prompter, kMsgMixFormatsDiffer);
    return TransferRange(
        prompter, in, dst, srcStart, srcEnd, dstStart, dstEnd, dbuf.get(),
        [&](WaveFile& out, uint64_t from, uint64_t at, size_t n, uint64_t oldData) {
            // Past the destination's end there is silence to mix with.
            const size_t have = at >= oldData ? 0 : static_cast<size_t>(std::min<uint64_t>(n, oldData - at));
            std::memset(dbuf.get() + have, 0, n - have);
            if (!ReadAt(in, from, sbuf.get(), n) || (have && !ReadAt(out, at, dbuf.get(), have)))
                return kPieceReadFailed;
            for (size_t i = 0; i + 1 < n; i += 2) {
                int64_t v = (static_cast<int64_t>(dstLevel) * LoadSample(dbuf.get() + i) +
                             static_cast<int64_t>(srcLevel) * LoadSample(sbuf.get() + i)) / 100;
                StoreSample(dbuf.get() + i, Clip16(v));
            }
            if (!WriteAt(out, at, dbuf.get(), n)) return kPieceWriteFailed;
            return kPieceOk;
        });
}

// ---------------------------------------------------------------------------

namespace {

// What a crossfade will do, checked and worked out before anything is written.
struct CrossfadePlan {
    SourceRange range;
    uint32_t frame = 2;
    uint32_t dstStart = 0;
    uint64_t length = 0;      // bytes of the source range
    uint64_t fadeLength = 0;  // bytes over which the gains ramp
    uint64_t oldData = 0;     // the destination's data before (0 when there is none)
};

// Planning: the source opened, the destination opened (for reading only in a
// preview, where a missing one is silence) with the same format, and the
// range and fade length resolved. kEditOk, or kEditFailed after reporting.
EditResult PlanCrossfade(Prompter& prompter, const std::string& src, const std::string& dst, uint32_t srcStart,
                         uint32_t srcEnd, uint32_t dstStart, uint32_t dstEnd, bool preview, WaveFile& in,
                         Destination& out, CrossfadePlan& plan) {
    if (int rc = OpenDirect(src, in, WaveAccess::Read); rc != kWaveOk) return OpenFailed(prompter, rc);
    if (preview) {
        if (Exists(dst) && (FormatDiffers(dst, in.format) || OpenDirect(dst, out.file, WaveAccess::Read) != kWaveOk))
            return Fail(prompter, kMsgCrossfadeFormatsDiffer);
    } else if (FormatDiffers(dst, in.format) || OpenDestination(dst, in.format, out) != kWaveOk) {
        return Fail(prompter, kMsgCrossfadeFormatsDiffer);
    }
    plan.frame = FrameBytes(in.format);
    plan.range = ResolveSourceRange(in, srcStart, srcEnd);
    if (!plan.range.startInside) {
        if (!preview) out.Abandon();
        return Fail(prompter, kMsgSeekMismatch);
    }
    plan.dstStart = RoundDown(dstStart, plan.frame);
    plan.length = plan.range.end - plan.range.start;
    plan.fadeLength = plan.length;
    if (dstEnd != 0) {
        dstEnd = RoundDown(dstEnd, plan.frame);
        plan.fadeLength = dstEnd > plan.dstStart ? dstEnd - plan.dstStart : 0;
    }
    plan.oldData = out.file.IsOpen() ? out.file.data.cksize : 0;
    if (!preview) {
        std::vector<uint8_t> buf(64 * 1024);
        if (!out.SaveOverwritten(prompter, plan.dstStart, plan.dstStart + plan.length, buf.data(), buf.size())) {
            out.Abandon();
            return WriteFailed(prompter, dst);
        }
    }
    return kEditOk;
}

// Blending: the two gain ramps, advanced frame by frame across blocks. Until
// the countdown has run, gains follow it; afterwards the last ones hold. A
// fade of no length is over before it starts.
class CrossfadeBlend {
public:
    CrossfadeBlend(int curve, int srcStartLevel, int srcStopLevel, int dstStartLevel, int dstStopLevel,
                   uint64_t fadeLength, uint32_t frame)
        : curve_(curve),
          s0_(srcStartLevel / 100.0),
          s1_(srcStopLevel / 100.0),
          d0_(dstStartLevel / 100.0),
          d1_(dstStopLevel / 100.0),
          gs_(s1_),
          gd_(d1_),
          countdown_(static_cast<int64_t>(fadeLength)),
          fade_(static_cast<double>(fadeLength)),
          frame_(frame) {}

    // Blends n bytes of source and destination values and hands each result,
    // with its byte offset in the block, to put; false as soon as put refuses.
    template <typename Put>
    bool Block(const uint8_t* s, const uint8_t* d, size_t n, Put put) {
        for (size_t i = 0; i < n; i += frame_) {
            if (countdown_ > 0) {
                Advance();
                countdown_ -= frame_;
            }
            for (size_t k = i; k < i + frame_; k += 2)
                if (!put(k, ClipTrunc(LoadSample(s + k) * gs_ + LoadSample(d + k) * gd_))) return false;
        }
        return true;
    }

private:
    void Advance() {
        const double x = static_cast<double>(countdown_) / fade_;
        switch (curve_) {
        case kFadeLinear:
            gs_ = s1_ + (s0_ - s1_) * x;
            gd_ = d1_ + (d0_ - d1_) * x;
            break;
        case kFadeLogIn:
            gs_ = s1_ + (s0_ - s1_) * std::exp(10.0 * (x - 1.0));
            gd_ = d1_ + (d0_ - d1_) * std::exp(10.0 * (x - 1.0));
            break;
        case kFadeLogOut:
            gs_ = s0_ + (s1_ - s0_) * std::exp(-10.0 * x);
            gd_ = d0_ + (d1_ - d0_) * std::exp(-10.0 * x);
            break;
        case kFadeMute: gs_ = gd_ = 0.0; break;
        default: gs_ = gd_ = 1.0; break;
        }
    }

    int curve_;
    double s0_, s1_, d0_, d1_;
    double gs_, gd_;
    int64_t countdown_;
    double fade_;
    uint32_t frame_;
};

// Output: the blend goes into the destination file block by block, or value
// by value to the preview output, which is opened here and released on every
// way out.
class CrossfadeSink {
public:
    CrossfadeSink(bool preview, engine::Services* services, Destination& out, uint8_t* block)
        : preview_(preview), services_(services), out_(out), block_(block) {}
    ~CrossfadeSink() {
        if (previewOpen_) engine::StopPreviewOutput();
    }
    CrossfadeSink(const CrossfadeSink&) = delete;
    CrossfadeSink& operator=(const CrossfadeSink&) = delete;

    // Opens the preview output; false after reporting.
    bool Open(Prompter& prompter, const PcmWaveFormat& format, uint64_t length) {
        if (!preview_) return true;
        if (!services_) {
            ShowEditMessage(prompter, kMsgNoPreviewOutput);
            return false;
        }
        // The output reports its own failures.
        if (engine::OpenPreviewOutput(*services_, format, static_cast<uint32_t>(length)) != 0) return false;
        previewOpen_ = true;
        return true;
    }
    // One value at byte k of the block; false when the preview output refuses it.
    bool Put(size_t k, int32_t v) {
        if (preview_) return WriteSample(nullptr, nullptr, v) != 0;
        StoreSample(block_ + k, v);
        return true;
    }
    // The block of n bytes done: written at data offset at, and one pending
    // event handled so the window stays responsive. False when the write failed.
    bool EndBlock(uint64_t at, size_t n) {
        if (preview_) return true;
        if (!WriteAt(out_.file, at, block_, n)) return false;
        if (services_)
            (void)services_->loop.DispatchOneFor(std::chrono::milliseconds(0));  // nothing queued is fine
        return true;
    }
    // After the last block of a preview: hands on what is left and lets it
    // play out unless cancelled.
    void PlayOut() {
        (void)SubmitPreviewBuffer(1);  // 0 once the last buffer is queued: not a failure
        while (engine::gAudioState == engine::kAudioPlaying && !gStream.cancel)
            (void)services_->loop.DispatchOneFor(std::chrono::milliseconds(50));  // a timeout just looks again
    }

private:
    bool preview_;
    engine::Services* services_;
    Destination& out_;
    uint8_t* block_;
    bool previewOpen_ = false;
};

}  // namespace

EditResult WaveCrossfade(Prompter& prompter, const std::string& src, const std::string& dst, uint32_t srcStart,
                         uint32_t srcEnd, uint32_t dstStart, uint32_t dstEnd, int srcStartLevel, int srcStopLevel,
                         int dstStartLevel, int dstStopLevel, int curve, bool preview, CrossfadeOutput* output) {
    EditScope scope;
    // Blocks are smaller here: the loop is pumped and the cancel flag tested per block.
    const size_t kBlock = EditBlockBytes(8192);
    auto sbuf = Allocate(kBlock), dbuf = Allocate(kBlock);
    if (!sbuf || !dbuf) return Fail(prompter, kMsgCrossfadeNoMemory);
    // A preview only reads; writing would blend in samples already blended.
    if (!preview && platform::SameFile(src, dst)) return Fail(prompter, kMsgOntoItself);

    WaveFile in;
    Destination out;
    CrossfadePlan plan;
    if (EditResult rc = PlanCrossfade(prompter, src, dst, srcStart, srcEnd, dstStart, dstEnd, preview, in, out, plan);
        rc != kEditOk)
        return rc;
    engine::Services* services = output ? output->services : nullptr;
    CrossfadeSink sink(preview, services, out, dbuf.get());
    if (!sink.Open(prompter, in.format, plan.length)) return kEditFailed;
    if (!preview && plan.dstStart > plan.oldData &&
        !ZeroFill(out.file, plan.oldData, plan.dstStart, dbuf.get(), kBlock)) {
        out.Abandon();
        return WriteFailed(prompter, dst);
    }

    CrossfadeBlend blend(curve, srcStartLevel, srcStopLevel, dstStartLevel, dstStopLevel, plan.fadeLength,
                         plan.frame);
    auto giveUp = [&](EditResult rc) {
        if (!preview) out.Abandon();
        return rc;
    };
    for (uint64_t done = 0; done < plan.length;) {
        // In write mode the services' loop is pumped after each block instead.
        if (!services || preview ? CancelRequested() : gStream.cancel != 0) return giveUp(kEditCancelled);
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, plan.length - done));
        const uint64_t at = plan.dstStart + done;
        // Past the destination's end there is silence to blend with.
        const size_t have = at >= plan.oldData ? 0 : static_cast<size_t>(std::min<uint64_t>(n, plan.oldData - at));
        std::memset(dbuf.get() + have, 0, n - have);
        if (!ReadAt(in, plan.range.start + done, sbuf.get(), n)) {
            giveUp(kEditFailed);
            return Fail(prompter, kMsgCannotReadSource);
        }
        if (have && !ReadAt(out.file, at, dbuf.get(), have)) {
            giveUp(kEditFailed);
            ReportFileAccessError(prompter, kAccessRead, dst);
            return kEditFailed;
        }
        // A preview output that refuses a value has been stopped.
        if (!blend.Block(sbuf.get(), dbuf.get(), n, [&](size_t k, int32_t v) { return sink.Put(k, v); }))
            return giveUp(kEditCancelled);
        if (!sink.EndBlock(at, n)) {
            out.Abandon();
            return WriteFailed(prompter, dst);
        }
        if (!preview) EditBlockWritten();
        done += n;
    }
    if (preview) {
        sink.PlayOut();
        return kEditOk;
    }
    return FinishDestination(prompter, dst, out, static_cast<uint64_t>(plan.dstStart) + plan.length, plan.oldData);
}

// ---------------------------------------------------------------------------

EditResult WaveReverseCopy(Prompter& prompter, const std::string& src, const std::string& dst, uint32_t srcStart,
                           uint32_t srcEnd, uint32_t dstStart) {
    EditScope scope;
    auto buf = Allocate(kEditTransferBytes + 4), spare = Allocate(kEditTransferBytes + 4);
    if (!buf || !spare) return Fail(prompter, kMsgReverseNoMemory);
    // Reading backwards while writing forwards over the same file would eat
    // the data still to be read.
    if (platform::SameFile(src, dst)) return Fail(prompter, kMsgOntoItself);
    WaveFile in;
    if (int rc = OpenDirect(src, in, WaveAccess::Read); rc != kWaveOk) return OpenFailed(prompter, rc);
    Destination out;
    SourceRange r;
    if (!BeginTransfer(prompter, in, dst, srcStart, srcEnd, dstStart, out, r)) return kEditFailed;
    const uint64_t oldData = out.file.data.cksize;
    if (r.end == r.start) {
        if (out.created && !WriteGrownSizes(out.file, 0)) {
            out.Abandon();
            return WriteFailed(prompter, dst);
        }
        return FinishDestination(prompter, dst, out, 0, oldData);
    }
    if (!out.SaveOverwritten(prompter, dstStart, static_cast<uint64_t>(dstStart) + (r.end - r.start), spare.get(),
                             kEditTransferBytes)) {
        out.Abandon();
        return WriteFailed(prompter, dst);
    }
    if (dstStart > oldData && !ZeroFill(out.file, oldData, dstStart, spare.get(), kEditTransferBytes)) {
        out.Abandon();
        return WriteFailed(prompter, dst);
    }
    uint64_t at = r.end, written = 0;
    const size_t block = EditBlockBytes(kEditTransferBytes);
    while (at > r.start) {
        if (CancelRequested()) {
            out.Abandon();
            return kEditCancelled;
        }
        const size_t n = static_cast<size_t>(std::min<uint64_t>(block, at - r.start));
        at -= n;
        if (!ReadAt(in, at, buf.get(), n)) {
            out.Abandon();
            return Fail(prompter, kMsgCannotReadSource);
        }
        // Whole frames are reversed, so a stereo file keeps left on the left.
        const uint8_t* from = buf.get();
        uint8_t* to = spare.get();
        const size_t frame = FrameBytes(in.format);
        const size_t frames = n / frame;
        for (size_t k = 0; k < frames; ++k) std::memcpy(to + frame * k, from + frame * (frames - 1 - k), frame);
        if (!WriteAt(out.file, dstStart + written, to, n)) {
            out.Abandon();
            return WriteFailed(prompter, dst);
        }
        EditBlockWritten();
        written += n;
    }
    return FinishDestination(prompter, dst, out, static_cast<uint64_t>(dstStart) + written, oldData);
}

// ---------------------------------------------------------------------------

double GainAt(int type, double x, double level1, double level2, double control1, double control2) {
    switch (type) {
    case kGainSilence: return 0.0;
    case kGainLinear: return level1 + (level2 - level1) * x;
    case kGainLogIn: return level1 + (level2 - level1) * std::exp(10.0 * (x - 1.0));
    case kGainLogOut: return level2 + (level1 - level2) * std::exp(-10.0 * x);
    case kGainCurve: {
        const double c = 3.0 * (control1 - level1);
        const double bq = 3.0 * (control2 - control1) - c;
        const double a = level2 - level1 - c - bq;
        const double db = level1 + c * x + bq * x * x + a * x * x * x;
        return std::pow(10.0, db / 20.0);
    }
    default: return 1.0;
    }
}

EditResult WaveGainRange(Prompter& prompter, const std::string& path, uint32_t start, uint32_t end, double level1,
                         double level2, int type, double control1, double control2) {
    EditScope scope;
    WaveFile f;
    if (EditResult r = OpenRangeInPlace(prompter, path, start, end, kMsgGainSizeMismatch, f); r != kEditOk) return r;
    const uint32_t frame = FrameBytes(f.format);
    const uint32_t n = end - start;
    if (n == 0) return Fail(prompter, kMsgGainAccessError);
    // What the gain overwrites is kept beside the file by the record's own
    // thread, step by step ahead of the gain, each step on disk before the
    // gain writes over it. A kill at any moment leaves a record that puts
    // back every sample changed so far.
    const size_t block = EditBlockBytes(kEditTransferBytes);
    auto samples = Allocate(std::min<uint64_t>(block, n));
    if (!samples) return Fail(prompter, kMsgNoBufferMemory);
    RollbackIntent intent;
    const int region = intent.Begin(path, f.io->Length()) ? intent.AddRegion(f.data.dwDataOffset + start, n) : -1;
    if (region >= 0) intent.SetSaved(region, 0);
    if (region < 0 || !intent.Arm() || !intent.StartCapturing(region)) return WriteFailed(prompter, path);
    auto failed = [&](EditResult rc) {
        (void)f.Close();
        (void)intent.RollBack();  // a failed gain leaves the file as it was
        return rc;
    };
    for (uint64_t base = 0; base < n;) {
        // The blocks done so far stay gained, as the user stopped it there.
        if (CancelRequested()) {
            if (f.Close() != 0 || !intent.Done()) return failed(Fail(prompter, kMsgGainAccessError));
            return kEditCancelled;
        }
        const size_t len = static_cast<size_t>(std::min<uint64_t>(block, n - base));
        if (!ReadAt(f, start + base, samples.get(), len)) return failed(Fail(prompter, kMsgGainAccessError));
        for (size_t i = 0; i < len; i += frame) {
            const double x = static_cast<double>(base + i) / n;
            const double g = GainAt(type, x, level1, level2, control1, control2);
            for (size_t k = i; k < i + frame; k += 2)
                StoreSample(samples.get() + k, ClipTrunc(LoadSample(samples.get() + k) * g));
        }
        if (!intent.WaitSaved(region, base + len)) return failed(WriteFailed(prompter, path));
        if (!WriteAt(f, start + base, samples.get(), len)) {
            if (base + len < n) return failed(WriteFailed(prompter, path));
            return failed(Fail(prompter, kMsgGainAccessError));
        }
        EditBlockWritten();
        base += len;
    }
    if (f.Close() != 0) return failed(Fail(prompter, kMsgGainAccessError));
    if (!intent.Done()) return failed(Fail(prompter, kMsgGainAccessError));
    return kEditOk;
}

// ---------------------------------------------------------------------------

EditResult WaveInterpolateGap(Prompter& prompter, const std::string& path, uint32_t start, uint32_t end, int mode) {
    EditScope scope;
    constexpr uint32_t kWindowBytes = 8192, kBefore = 4096;
    WaveFile f;
    if (EditResult r = OpenRangeInPlace(prompter, path, start, end, kMsgGainSizeMismatch, f); r != kEditOk) return r;
    if (end - start > kMaxInterpolateBytes) return Fail(prompter, kMsgInterpolateTooLong);
    // The window holds up to 4096 bytes before the gap and runs on to 8192
    // bytes in all, but never reaches outside the data chunk.
    const uint32_t ws = start >= kBefore ? start - kBefore : 0;
    const uint32_t we = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(ws) + kWindowBytes, f.data.cksize));
    const size_t count = (we - ws) / 2;
    std::vector<uint8_t> raw(we - ws);
    if (!ReadAt(f, ws, raw.data(), raw.size())) return Fail(prompter, kMsgInterpolateReadError);
    std::vector<int32_t> values(count);
    for (size_t i = 0; i < count; ++i) values[i] = LoadSample(raw.data() + 2 * i);
    int32_t* w = values.data();
    const long gap = static_cast<long>((start - ws) / 2), gapEnd = gap + static_cast<long>((end - start) / 2);
    if (f.format.nChannels == 1) {
        restoration::PredictGap(w, w + count, w + gap, w + gapEnd, w + gap, mode, 0);
    } else {
        for (long ch = 0; ch < 2; ++ch)
            restoration::PredictGap(w + ch, w + count, w + gap + ch, w + gapEnd + ch, w + gap + ch, mode, 1);
    }
    // The window as it was, beside the file until the new one is written.
    RollbackIntent intent;
    const int region = intent.Begin(path, f.io->Length()) ? intent.AddRegion(f.data.dwDataOffset + ws, raw.size()) : -1;
    if (region < 0 || !intent.Put(region, 0, raw.data(), raw.size()) || !intent.Arm())
        return WriteFailed(prompter, path);
    for (size_t i = 0; i < count; ++i) StoreSample(raw.data() + 2 * i, values[i]);
    if (!WriteAt(f, ws, raw.data(), raw.size()) || f.Close() != 0) {
        (void)intent.RollBack();  // a failed interpolation leaves the file as it was
        return WriteFailed(prompter, path);
    }
    EditBlockWritten();
    if (!intent.Done()) {
        (void)intent.RollBack();
        return WriteFailed(prompter, path);
    }
    return kEditOk;
}

}  // namespace korvi::edits

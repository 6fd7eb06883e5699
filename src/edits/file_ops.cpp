#include "edits/file_ops.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/temp_name.h"
#include "dsp/byte_order.h"
#include "engine/audio_state.h"
#include "engine/preview.h"
#include "engine/run_state.h"
#include "platform/event_loop.h"
#include "platform/file_system.h"
#include "platform/prompter.h"
#include "restoration/gap_prediction.h"
#include "wavefile/block_stream.h"
#include "wavefile/wave_file.h"

namespace korvi::edits {

using namespace korvi::wavefile;

using platform::Icon;
using platform::Prompter;

namespace {

constexpr const char* kCaption = "Error";

void Warn(Prompter& prompter, const std::string& text) { prompter.Message(text, kCaption, Icon::Warning); }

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
        f.Close();
        return kWaveCannotOpen;
    }
    f.io = std::move(io);
    return kWaveOk;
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

// A destination opened for writing by one of the edits, with what it looked
// like before, so that a failed edit can take back what it added.
struct Destination {
    WaveFile file;
    std::string path;
    bool created = false;
    uint64_t originalLength = 0;
    uint32_t originalData = 0;

    // A file this edit created goes again; an existing one loses what was
    // appended past its old end (its header never described those bytes).
    void Abandon() {
        file.Close();
        if (created) {
            platform::DeleteFile(path);
        } else if (auto len = platform::FileSize(path); len && *len > originalLength) {
            platform::TruncateFile(path, originalLength);
        }
    }
};

// CreateWaveFile in mode 4 with the source's format; 0 on success or its code.
int OpenDestination(const std::string& path, const PcmWaveFormat& format, Destination& d) {
    d.path = path;
    d.created = !Exists(path);
    d.originalLength = platform::FileSize(path).value_or(0);
    PcmWaveFormat f = format;
    int rc = CreateWaveFile(nullptr, path, f, d.file, kCreateUnbuffered);
    if (rc != kWaveOk) {
        if (d.created) platform::DeleteFile(path);
        return rc;
    }
    d.originalData = d.file.data.cksize;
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
        Warn(prompter, "File size mismatch. Cannot Seek to position");
        return false;
    }
    return true;
}

// The end of every edit that writes into a destination: both sizes rewritten
// when the data grew (or the file is new), then closed. 1 on success; on
// failure the destination is put back and the write error reported.
int FinishDestination(Prompter& prompter, const std::string& dst, Destination& out, uint64_t newEnd,
                      uint64_t oldData) {
    if ((out.created || newEnd > oldData) && !WriteGrownSizes(out.file, std::max(newEnd, oldData))) {
        out.Abandon();
        ReportFileAccessError(prompter, kAccessWrite, dst);
        return 0;
    }
    if (out.file.Close() != 0) {
        ReportFileAccessError(prompter, kAccessWrite, dst);
        return 0;
    }
    return 1;
}

}  // namespace

// ---------------------------------------------------------------------------

namespace {

// What one piece of a copy-like edit did: 0, or the access that failed.
enum PieceResult : int { kPieceOk = 0, kPieceReadFailed = 1, kPieceWriteFailed = 2 };

// The frame every copy-like edit shares: the destination opened with the
// source's format, the source range resolved, a gap between the destination's
// end and dstStart filled with silence, the range handed over piece by piece,
// and the sizes rewritten when the destination grew. On any failure the
// destination is put back as it was.
template <typename Piece>
int TransferRange(Prompter& prompter, WaveFile& in, const std::string& dst, uint32_t srcStart, uint32_t srcEnd,
                  uint32_t dstStart, uint32_t dstEnd, uint8_t* fillBuffer, Piece piece) {
    Destination out;
    SourceRange r;
    if (!BeginTransfer(prompter, in, dst, srcStart, srcEnd, dstStart, out, r)) return 0;
    const uint32_t frame = FrameBytes(in.format);
    uint64_t length = r.end - r.start;
    if (dstEnd != 0) {
        dstEnd = RoundDown(dstEnd, frame);
        length = std::min<uint64_t>(length, dstEnd > dstStart ? dstEnd - dstStart : 0);
    }
    const uint64_t oldData = out.file.data.cksize;
    if (dstStart > oldData && !ZeroFill(out.file, oldData, dstStart, fillBuffer, kEditTransferBytes)) {
        out.Abandon();
        ReportFileAccessError(prompter, kAccessWrite, dst);
        return 0;
    }
    for (uint64_t done = 0; done < length;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kEditTransferBytes, length - done));
        const int result = piece(out.file, r.start + done, dstStart + done, n, oldData);
        if (result != kPieceOk) {
            out.Abandon();
            if (result == kPieceReadFailed)
                Warn(prompter, "Cannot read source file.");
            else
                ReportFileAccessError(prompter, kAccessWrite, dst);
            return 0;
        }
        done += n;
    }
    return FinishDestination(prompter, dst, out, static_cast<uint64_t>(dstStart) + length, oldData);
}

}  // namespace

int WaveCopyRange(Prompter& prompter, const std::string& src, const std::string& dst, uint32_t srcStart,
                  uint32_t srcEnd, uint32_t dstStart, uint32_t dstEnd) {
    auto buf = Allocate(kEditTransferBytes);
    if (!buf) {
        Warn(prompter, "Could not allocate buffer memory for copy");
        return 0;
    }
    WaveFile in;
    if (OpenDirect(src, in, WaveAccess::Read) != kWaveOk) return 0;
    return TransferRange(prompter, in, dst, srcStart, srcEnd, dstStart, dstEnd, buf.get(),
                         [&](WaveFile& out, uint64_t from, uint64_t to, size_t n, uint64_t) {
                             if (!ReadAt(in, from, buf.get(), n)) return kPieceReadFailed;
                             if (!WriteAt(out, to, buf.get(), n)) return kPieceWriteFailed;
                             return kPieceOk;
                         });
}

// ---------------------------------------------------------------------------

int WaveCutRange(Prompter& prompter, const std::string& path, uint32_t start, uint32_t end) {
    if (end < start) return 0;
    WaveFile f;
    if (int rc = OpenDirect(path, f, WaveAccess::ReadWrite); rc != kWaveOk) {
        ReportWaveFileError(prompter, rc);
        return 0;
    }
    const uint32_t frame = FrameBytes(f.format);
    start = RoundDown(start, frame);
    end = RoundDown(end, frame);
    const uint32_t size = f.data.cksize;
    if (end > size) {
        Warn(prompter, "Cut size does not match file size");
        return 0;
    }
    auto buf = Allocate(kEditTransferBytes);
    if (!buf) {
        Warn(prompter, "Could not allocate buffer memory");
        return 0;
    }
    uint64_t rd = end, wr = start;
    while (rd < size) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(kEditTransferBytes, size - rd));
        if (!ReadAt(f, rd, buf.get(), n) || !WriteAt(f, wr, buf.get(), n)) {
            f.Close();
            Warn(prompter, "Error accessing Wave file");
            return 0;
        }
        rd += n;
        wr += n;
    }
    const uint32_t newSize = size - (end - start);
    const uint64_t newLength = f.data.dwDataOffset + newSize;
    if (!WriteU32At(*f.io, f.data.dwDataOffset - 4, newSize) ||
        !WriteU32At(*f.io, 4, static_cast<uint32_t>(newLength - 8)) || f.io->Truncate(newLength) != kRiffOk) {
        f.Close();
        Warn(prompter, "Error accessing Wave file");
        return 0;
    }
    if (f.Close() != 0) {
        Warn(prompter, "Error accessing Wave file");
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------

namespace {

// What the target of an insert looked like, to put it back after a failure.
struct InsertBackup {
    uint32_t dataBytes = 0;
    uint32_t riffSize = 0;
    uint64_t fileLength = 0;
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

}  // namespace

int WaveInsertFile(Prompter& prompter, const std::string& target, uint32_t position, const std::string& inserted) {
    uint32_t targetBytes = 0, insertedBytes = 0, targetRate = 0, insertedRate = 0;
    int targetChannels = 0, insertedChannels = 0;
    if (GetWaveInfo(&prompter, target, targetBytes, targetChannels, targetRate) != kWaveOk) return 0;
    if (GetWaveInfo(&prompter, inserted, insertedBytes, insertedChannels, insertedRate) != kWaveOk) return 0;
    if (position > targetBytes) return 0;
    // Checked before anything is written: a mismatch found by the copy itself
    // would come after the target's tail had already been overwritten.
    if (targetChannels != insertedChannels || targetRate != insertedRate) {
        prompter.Message("The file " + inserted + " cannot be inserted into " + target +
                             ": the files do not have the same number of channels and sample rate.",
                         "Insert wave", Icon::Warning);
        return 0;
    }
    position = RoundDown(position, targetChannels == 2 ? 4u : 2u);
    if (static_cast<uint64_t>(targetBytes) + insertedBytes > UINT32_MAX - 64) {
        ReportFileAccessError(prompter, kAccessWrite, target);
        return 0;
    }

    const std::string tailCopy = platform::MakeTempName(prompter);
    if (tailCopy.empty()) return 0;

    const uint64_t needed = static_cast<uint64_t>(targetBytes - position) + insertedBytes + 100;
    auto free = platform::FreeBytes(target);
    if (!free || *free < needed) {
        auto answer = prompter.Ask(
            "You may not have enough disk space to complete this operation. If you continue you may corrupt the "
            "source file.\nDo you wish to continue?",
            "Insert wave", platform::Buttons::YesNo, Icon::Warning);
        if (answer != platform::Answer::Yes) return 0;
    }

    InsertBackup backup;
    if (!TakeBackup(target, backup)) {
        ReportFileAccessError(prompter, kAccessRead, target);
        return 0;
    }
    if (!WaveCopyRange(prompter, target, tailCopy, position, 0, 0, 0)) return 0;
    if (WaveCopyRange(prompter, inserted, target, 0, 0, position, 0) &&
        WaveCopyRange(prompter, tailCopy, target, 0, 0, position + insertedBytes, 0)) {
        platform::DeleteFile(tailCopy);
        return 1;
    }
    if (RestoreTarget(target, position, tailCopy, backup)) {
        prompter.Message("The insert into " + target +
                             " could not be completed. The file has been put back as it was before. A copy of its "
                             "data after the insert position remains in " + tailCopy,
                         "Insert wave", Icon::Warning);
    } else {
        prompter.Message("The insert into " + target +
                             " could not be completed and the file may be damaged. Its data after the insert "
                             "position is saved in " + tailCopy,
                         "Insert wave", Icon::Error);
    }
    return 0;
}

// ---------------------------------------------------------------------------

int WaveMixInto(Prompter& prompter, const std::string& src, const std::string& dst, uint32_t srcStart,
                uint32_t srcEnd, uint32_t dstStart, uint32_t dstEnd, int srcLevel, int dstLevel) {
    auto sbuf = Allocate(kEditTransferBytes), dbuf = Allocate(kEditTransferBytes);
    if (!sbuf || !dbuf) {
        Warn(prompter, "Could not allocate memory for Mix operation");
        return 0;
    }
    WaveFile in;
    if (OpenDirect(src, in, WaveAccess::Read) != kWaveOk) return 0;
    if (FormatDiffers(dst, in.format)) {
        Warn(prompter, "Cannot Mix files. Source and Destination files are not the same number of channels.");
        return 0;
    }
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

int WaveCrossfade(Prompter& prompter, const std::string& src, const std::string& dst, uint32_t srcStart,
                  uint32_t srcEnd, uint32_t dstStart, uint32_t dstEnd, int srcStartLevel, int srcStopLevel,
                  int dstStartLevel, int dstStopLevel, int curve, bool preview, CrossfadeOutput* output) {
    // Blocks are smaller here: the loop is pumped and the cancel flag tested per block.
    constexpr size_t kBlock = 8192;
    auto sbuf = Allocate(kBlock), dbuf = Allocate(kBlock);
    if (!sbuf || !dbuf) {
        Warn(prompter, "Could not allocate memory for Crossfade operation");
        return 0;
    }
    const double s0 = srcStartLevel / 100.0, s1 = srcStopLevel / 100.0;
    const double d0 = dstStartLevel / 100.0, d1 = dstStopLevel / 100.0;

    WaveFile in;
    if (OpenDirect(src, in, WaveAccess::Read) != kWaveOk) return 0;
    auto formatError = [&] {
        prompter.Message(
            "File Formats are different. The Source and Destination files must have the same number of channels "
            "and sample rate.",
            "Crossfade Error", Icon::Error);
        return 0;
    };
    Destination out;
    if (preview) {
        // A preview only reads the destination; a missing one is silence.
        if (Exists(dst)) {
            if (FormatDiffers(dst, in.format) || OpenDirect(dst, out.file, WaveAccess::Read) != kWaveOk)
                return formatError();
        }
    } else if (FormatDiffers(dst, in.format) || OpenDestination(dst, in.format, out) != kWaveOk) {
        return formatError();
    }

    const uint32_t frame = FrameBytes(in.format);
    SourceRange r = ResolveSourceRange(in, srcStart, srcEnd);
    dstStart = RoundDown(dstStart, frame);
    const uint64_t length = r.end - r.start;
    uint64_t fadeLength = length;
    if (dstEnd != 0) {
        dstEnd = RoundDown(dstEnd, frame);
        fadeLength = dstEnd > dstStart ? dstEnd - dstStart : 0;
    }

    engine::Services* services = output ? output->services : nullptr;
    using wavefile::gStream;
    // A cancel left over from an earlier preview or run must not stop this one
    // before it starts; inside a run the run's own flag stands.
    if (!engine::gRun.busy) gStream.cancel = 0;
    if (preview) {
        if (!services || engine::OpenPreviewOutput(*services, in.format, static_cast<uint32_t>(length)) != 0) return 0;
    }
    // The preview device is released on every way out of a preview.
    struct PreviewGuard {
        bool active;
        ~PreviewGuard() {
            if (active) engine::StopPreviewOutput();
        }
    } previewGuard{preview};

    if (!r.startInside) {
        if (!preview) out.Abandon();
        Warn(prompter, "File size mismatch. Cannot Seek to position");
        return 0;
    }
    const uint64_t oldData = out.file.IsOpen() ? out.file.data.cksize : 0;
    if (!preview && dstStart > oldData && !ZeroFill(out.file, oldData, dstStart, dbuf.get(), kBlock)) {
        out.Abandon();
        ReportFileAccessError(prompter, kAccessWrite, dst);
        return 0;
    }

    // Until the countdown has run, gains follow it; afterwards the last ones hold.
    // A fade of no length is over before it starts.
    double gs = s1, gd = d1;
    int64_t countdown = static_cast<int64_t>(fadeLength);
    const double fade = static_cast<double>(fadeLength);
    bool stoppedEarly = false;
    uint64_t done = 0;
    while (done < length) {
        if (gStream.cancel) {
            stoppedEarly = true;
            break;
        }
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, length - done));
        const uint64_t at = dstStart + done;
        const size_t have = at >= oldData ? 0 : static_cast<size_t>(std::min<uint64_t>(n, oldData - at));
        std::memset(dbuf.get() + have, 0, n - have);
        if (!ReadAt(in, r.start + done, sbuf.get(), n)) {
            if (!preview) out.Abandon();
            Warn(prompter, "Cannot read source file.");
            return 0;
        }
        if (have && !ReadAt(out.file, at, dbuf.get(), have)) std::memset(dbuf.get(), 0, n);
        bool refused = false;
        for (size_t i = 0; i < n; i += frame) {
            if (countdown > 0) {
                const double x = static_cast<double>(countdown) / fade;
                switch (curve) {
                case kFadeLinear:
                    gs = s1 + (s0 - s1) * x;
                    gd = d1 + (d0 - d1) * x;
                    break;
                case kFadeLogIn:
                    gs = s1 + (s0 - s1) * std::exp(10.0 * (x - 1.0));
                    gd = d1 + (d0 - d1) * std::exp(10.0 * (x - 1.0));
                    break;
                case kFadeLogOut:
                    gs = s0 + (s1 - s0) * std::exp(-10.0 * x);
                    gd = d0 + (d1 - d0) * std::exp(-10.0 * x);
                    break;
                case kFadeMute: gs = gd = 0.0; break;
                default: gs = gd = 1.0; break;
                }
                countdown -= frame;
            }
            for (size_t k = i; k < i + frame; k += 2) {
                const int32_t v = ClipTrunc(LoadSample(sbuf.get() + k) * gs + LoadSample(dbuf.get() + k) * gd);
                if (preview) {
                    if (!WriteSample(nullptr, nullptr, v)) {
                        refused = true;
                        break;
                    }
                } else {
                    StoreSample(dbuf.get() + k, v);
                }
            }
            if (refused) break;
        }
        if (refused) {
            stoppedEarly = true;
            break;
        }
        if (!preview) {
            if (!WriteAt(out.file, at, dbuf.get(), n)) {
                out.Abandon();
                ReportFileAccessError(prompter, kAccessWrite, dst);
                return 0;
            }
            if (services) services->loop.DispatchOneFor(std::chrono::milliseconds(0));
        }
        done += n;
    }

    if (preview) {
        // Hand on what is left and let it play out unless cancelled; the guard
        // stops the device on the way out.
        if (!stoppedEarly) {
            SubmitPreviewBuffer(1);  // 0 once the last buffer is queued: not a failure
            while (engine::gAudioState == engine::kAudioPlaying && !gStream.cancel)
                services->loop.DispatchOneFor(std::chrono::milliseconds(50));
        }
        return stoppedEarly ? 0 : 1;
    }
    // A cancelled crossfade keeps the blocks it wrote; the sizes cover them.
    if (!FinishDestination(prompter, dst, out, static_cast<uint64_t>(dstStart) + done, oldData)) return 0;
    return stoppedEarly ? 0 : 1;
}

// ---------------------------------------------------------------------------

int WaveReverseCopy(Prompter& prompter, const std::string& src, const std::string& dst, uint32_t srcStart,
                    uint32_t srcEnd, uint32_t dstStart) {
    auto buf = Allocate(kEditTransferBytes + 4), spare = Allocate(kEditTransferBytes + 4);
    if (!buf || !spare) {
        prompter.Message("Error allocating memory for this operation. ", kCaption, Icon::Warning);
        return 0;
    }
    // Reading backwards while writing forwards over the same file would eat
    // the data still to be read.
    if (platform::SameFile(src, dst)) return 0;
    WaveFile in;
    if (OpenDirect(src, in, WaveAccess::Read) != kWaveOk) return 0;
    Destination out;
    SourceRange r;
    if (!BeginTransfer(prompter, in, dst, srcStart, srcEnd, dstStart, out, r)) return 0;
    const uint64_t oldData = out.file.data.cksize;
    if (r.end == r.start) {
        if (out.created && !WriteGrownSizes(out.file, 0)) {
            out.Abandon();
            ReportFileAccessError(prompter, kAccessWrite, dst);
            return 0;
        }
        return out.file.Close() == 0 ? 1 : 0;
    }
    if (dstStart > oldData && !ZeroFill(out.file, oldData, dstStart, spare.get(), kEditTransferBytes)) {
        out.Abandon();
        ReportFileAccessError(prompter, kAccessWrite, dst);
        return 0;
    }
    uint64_t at = r.end, written = 0;
    while (at > r.start) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kEditTransferBytes, at - r.start));
        at -= n;
        if (!ReadAt(in, at, buf.get(), n)) {
            out.Abandon();
            Warn(prompter, "Cannot read source file.");
            return 0;
        }
        // Reversing 16-bit values also swaps the channels of a stereo frame.
        const uint8_t* from = buf.get();
        uint8_t* to = spare.get();
        const size_t values = n / 2;
        for (size_t k = 0; k < values; ++k) std::memcpy(to + 2 * k, from + 2 * (values - 1 - k), 2);
        if (!WriteAt(out.file, dstStart + written, to, n)) {
            out.Abandon();
            ReportFileAccessError(prompter, kAccessWrite, dst);
            return 0;
        }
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

int WaveGainRange(Prompter& prompter, const std::string& path, uint32_t start, uint32_t end, double level1,
                  double level2, int type, double control1, double control2) {
    if (end < start) return 0;
    WaveFile f;
    if (int rc = OpenDirect(path, f, WaveAccess::ReadWrite); rc != kWaveOk) {
        ReportWaveFileError(prompter, rc);
        return 0;
    }
    const uint32_t frame = FrameBytes(f.format);
    start = RoundDown(start, frame);
    end = RoundDown(end, frame);
    const uint32_t n = end - start;
    if (end > f.data.cksize) {
        Warn(prompter, "Array size does not match file size");
        return 0;
    }
    auto buf = Allocate(kEditTransferBytes);
    if (!buf) {
        Warn(prompter, "Could not allocate buffer memory");
        return 0;
    }
    if (n == 0) {
        Warn(prompter, "Cannot read or write the Wave file");
        return 0;
    }
    for (uint64_t done = 0; done < n;) {
        const size_t len = static_cast<size_t>(std::min<uint64_t>(kEditTransferBytes, n - done));
        if (!ReadAt(f, start + done, buf.get(), len)) {
            Warn(prompter, "Cannot read or write the Wave file");
            return 0;
        }
        for (size_t i = 0; i < len; i += frame) {
            const double x = static_cast<double>(done + i) / n;
            const double g = GainAt(type, x, level1, level2, control1, control2);
            for (size_t k = i; k < i + frame; k += 2)
                StoreSample(buf.get() + k, ClipTrunc(LoadSample(buf.get() + k) * g));
        }
        if (!WriteAt(f, start + done, buf.get(), len)) {
            if (done + len < n)
                ReportFileAccessError(prompter, kAccessWrite, path);
            else
                Warn(prompter, "Cannot read or write the Wave file");
            return 0;
        }
        done += len;
    }
    if (f.Close() != 0) {
        Warn(prompter, "Cannot read or write the Wave file");
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------

int WaveInterpolateGap(Prompter& prompter, const std::string& path, uint32_t start, uint32_t end, int mode) {
    constexpr uint32_t kWindowBytes = 8192, kBefore = 4096;
    if (end < start) return 0;
    WaveFile f;
    if (int rc = OpenDirect(path, f, WaveAccess::ReadWrite); rc != kWaveOk) {
        ReportWaveFileError(prompter, rc);
        return 0;
    }
    const uint32_t frame = FrameBytes(f.format);
    start = RoundDown(start, frame);
    end = RoundDown(end, frame);
    if (end > f.data.cksize) {
        Warn(prompter, "Array size does not match file size");
        return 0;
    }
    if (end - start > kMaxInterpolateBytes) return 0;
    // The window holds up to 4096 bytes before the gap and runs on to 8192
    // bytes in all, but never reaches outside the data chunk.
    const uint32_t ws = start >= kBefore ? start - kBefore : 0;
    const uint32_t we = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(ws) + kWindowBytes, f.data.cksize));
    const size_t count = (we - ws) / 2;
    std::vector<uint8_t> raw(we - ws);
    if (!ReadAt(f, ws, raw.data(), raw.size())) {
        Warn(prompter, "Cannot read from the Wave file");
        return 0;
    }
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
    for (size_t i = 0; i < count; ++i) StoreSample(raw.data() + 2 * i, values[i]);
    if (!WriteAt(f, ws, raw.data(), raw.size()) || f.Close() != 0) {
        ReportFileAccessError(prompter, kAccessWrite, path);
        return 0;
    }
    return 1;
}

}  // namespace korvi::edits

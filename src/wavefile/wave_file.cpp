#include "wavefile/wave_file.h"
#include "wavefile/edit_intent.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dsp/byte_order.h"
#include "platform/file_system.h"
#include "platform/prompter.h"

namespace korvi::wavefile {

int gSampleWidth = 2;

namespace {

using dsp::LoadU16;
using dsp::LoadU32;
using dsp::StoreU16;
using dsp::StoreU32;

PcmWaveFormat DecodeFormat(const uint8_t* b) {
    PcmWaveFormat f;
    f.wFormatTag = LoadU16(b);
    f.nChannels = LoadU16(b + 2);
    f.nSamplesPerSec = LoadU32(b + 4);
    f.nAvgBytesPerSec = LoadU32(b + 8);
    f.nBlockAlign = LoadU16(b + 12);
    f.wBitsPerSample = LoadU16(b + 14);
    return f;
}

void EncodeFormat(const PcmWaveFormat& f, uint8_t* b) {
    StoreU16(b, f.wFormatTag);
    StoreU16(b + 2, f.nChannels);
    StoreU32(b + 4, f.nSamplesPerSec);
    StoreU32(b + 8, f.nAvgBytesPerSec);
    StoreU16(b + 12, f.nBlockAlign);
    StoreU16(b + 14, f.wBitsPerSample);
}

// Finds "fmt " from the start of the form, reads its 16 bytes and leaves it.
int ReadFormatChunk(RiffFile& io, const ChunkInfo& riff, PcmWaveFormat& format, ChunkInfo& fmt) {
    fmt = ChunkInfo{};
    fmt.ckid = kFmtId;
    if (io.Descend(fmt, &riff, kFindChunk) != kRiffOk || fmt.cksize < 16) return kWaveUnsupportedFormat;
    uint8_t raw[40];
    if (io.Read(raw, 16) != 16) return kWaveUnsupportedFormat;
    format = DecodeFormat(raw);
    // 16-bit PCM under an extensible header (other programs write one above
    // 48 kHz) is a plain 16-bit file: taken as it is, header and all.
    static constexpr uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                  0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
    if (format.wFormatTag == 0xFFFE && fmt.cksize >= 40 && format.wBitsPerSample == 16) {
        if (io.Read(raw + 16, 24) != 24) return kWaveUnsupportedFormat;
        const unsigned extraSize = LoadU16(raw + 16), validBits = LoadU16(raw + 18);
        if (extraSize >= 22 && (validBits == 16 || validBits == 0) && std::memcmp(raw + 24, kPcmSubFormat, 16) == 0)
            format.wFormatTag = 1;
    }
    if (io.Ascend(fmt) != kRiffOk) return kWaveUnsupportedFormat;
    return kWaveOk;
}

// The RIFF form as it can be searched: a size that runs past the end of the
// file is taken as ending there.
void ClampToFile(ChunkInfo& ck, uint64_t fileLength) {
    if (ck.dwDataOffset > fileLength) {
        ck.cksize = 0;
        return;
    }
    uint64_t room = fileLength - ck.dwDataOffset;
    if (ck.cksize > room) ck.cksize = static_cast<uint32_t>(room);
}

}  // namespace

PcmWaveFormat MakePcmFormat(int channels, uint32_t rate) {
    PcmWaveFormat f;
    f.wFormatTag = 1;
    f.nChannels = static_cast<uint16_t>(channels);
    f.nSamplesPerSec = rate;
    f.nBlockAlign = static_cast<uint16_t>(2 * channels);
    f.nAvgBytesPerSec = rate * 2u * static_cast<uint32_t>(channels);
    f.wBitsPerSample = 16;
    return f;
}

int WaveFile::Close() {
    int rc = io ? io->Close() : 0;
    io.reset();
    return rc;
}

int OpenWaveFile(const std::string& path, WaveFile& out, WaveAccess access) {
    (void)out.Close();  // finishing what it held before is the caller's business
    out = WaveFile{};
    // An edit killed part way is finished or taken back before anyone reads the file.
    if (RecoverInterruptedEdit(path) == kRecoveryFailed) return kWaveCannotOpen;
    auto io = RiffFile::Open(path, access == WaveAccess::Read ? RiffAccess::Read : RiffAccess::ReadWrite, true);
    if (!io) return kWaveCannotOpen;
    const uint64_t length = io->Length();

    ChunkInfo riff;
    riff.fccType = kWaveId;
    if (io->Descend(riff, nullptr, kFindRiff) != kRiffOk || riff.dwDataOffset != 8) return kWaveUnsupportedFormat;
    ClampToFile(riff, length);

    PcmWaveFormat format;
    ChunkInfo fmt;
    if (int rc = ReadFormatChunk(*io, riff, format, fmt); rc != kWaveOk) return rc;
    if (format.wFormatTag != 1) return kWaveUnsupportedFormat;
    if (format.wBitsPerSample != 16) return kWaveBadResolution;
    gSampleWidth = 2;
    if (format.nChannels != 1 && format.nChannels != 2) return kWaveUnsupportedFormat;
    // Sound at no samples per second cannot be played, timed or written for
    // other programs to read.
    if (format.nSamplesPerSec == 0) return kWaveUnsupportedFormat;

    ChunkInfo data;
    data.ckid = kDataId;
    if (io->Descend(data, &riff, kFindChunk) != kRiffOk) return kWaveUnsupportedFormat;
    // A truncated transfer still opens with the samples it really holds.
    ClampToFile(data, length);
    data.cksize -= data.cksize % (2u * format.nChannels);

    out.io = std::move(io);
    out.format = format;
    out.data = data;
    out.riff = riff;
    return kWaveOk;
}

int GetWaveInfo(platform::Prompter* prompter, const std::string& path, uint32_t& dataBytes, int& channels,
                uint32_t& rate) {
    WaveFile f;
    int rc = OpenWaveFile(path, f, WaveAccess::Read);
    if (rc != kWaveOk) {
        if (prompter) ReportWaveFileError(*prompter, rc);
        return rc;
    }
    dataBytes = f.data.cksize;
    channels = f.format.nChannels;
    rate = f.format.nSamplesPerSec;
    (void)f.Close();  // read only: nothing to lose
    return kWaveOk;
}

int CreateWaveFile(platform::Prompter* prompter, const std::string& path, PcmWaveFormat& format, WaveFile& out,
                   int mode) {
    (void)out.Close();  // finishing what it held before is the caller's business
    out = WaveFile{};
    // An edit killed part way is finished or taken back before anyone reads the file.
    if (RecoverInterruptedEdit(path) == kRecoveryFailed) return kWaveCannotOpen;
    const bool buffered = mode != kCreateUnbuffered;
    if (mode != kCreateNew && platform::FileExists(path)) {
        uint32_t bytes = 0, rate = 0;
        int channels = 0;
        int rc = GetWaveInfo(prompter, path, bytes, channels, rate);
        if (rc != kWaveOk) return rc;
        if (channels != format.nChannels || rate != format.nSamplesPerSec) return kWaveUnsupportedFormat;

        auto io = RiffFile::Open(path, RiffAccess::ReadWrite, buffered);
        if (!io) return kWaveCannotWrite;
        const uint64_t length = io->Length();
        ChunkInfo riff;
        riff.fccType = kWaveId;
        if (io->Descend(riff, nullptr, kFindRiff) != kRiffOk) return kWaveCannotWrite;
        ClampToFile(riff, length);
        ChunkInfo fmt;
        PcmWaveFormat existing;
        if (int fr = ReadFormatChunk(*io, riff, existing, fmt); fr != kWaveOk) return fr;
        ChunkInfo data;
        data.ckid = kDataId;
        if (io->Descend(data, &riff, kFindChunk) != kRiffOk) return kWaveUnsupportedFormat;
        ClampToFile(data, length);
        data.cksize -= data.cksize % (2u * existing.nChannels);
        if (mode == kCreateAppend && io->Seek(static_cast<int64_t>(data.dwDataOffset + data.cksize), SEEK_SET) < 0)
            return kWaveCannotWrite;
        format = existing;
        out.io = std::move(io);
        out.format = format;
        out.data = data;
        out.riff = riff;
        return kWaveOk;
    }

    auto io = RiffFile::Open(path, RiffAccess::Create, buffered);
    if (!io) return kWaveCannotWrite;
    // A header that could not be written leaves no file: a file under the
    // name without one would not open.
    auto failed = [&] {
        io.reset();
        platform::DeleteFile(path);
        return kWaveCannotWrite;
    };
    ChunkInfo riff;
    riff.fccType = kWaveId;
    if (io->CreateChunk(riff, kCreateRiff) != kRiffOk) return failed();
    ChunkInfo fmt;
    fmt.ckid = kFmtId;
    uint8_t raw[16];
    EncodeFormat(format, raw);
    if (io->CreateChunk(fmt, 0) != kRiffOk || io->Write(raw, 16) != 16 || io->Ascend(fmt) != kRiffOk)
        return failed();
    ChunkInfo data;
    data.ckid = kDataId;
    if (io->CreateChunk(data, 0) != kRiffOk || io->Tell() != 44) return failed();
    // The header goes to disk at once: a run that fails before its first
    // sample still leaves a valid, empty wave file behind.
    if (io->Flush() != kRiffOk) return failed();
    out.io = std::move(io);
    out.format = format;
    out.data = data;
    out.riff = riff;
    return kWaveOk;
}

int FinishWaveFile(WaveFile& file, bool grows) {
    if (!file.io) return kWaveCannotWrite;
    if (grows) {
        file.data.dwFlags |= kChunkDirty;
        file.riff.dwFlags |= kChunkDirty;
    }
    if (file.io->Flush() != kRiffOk) return kWaveCannotWrite;
    if (file.io->Ascend(file.data) != kRiffOk) return kWaveCannotWrite;
    if (file.io->Ascend(file.riff) != kRiffOk) return kWaveCannotWrite;
    if (file.io->Flush() != kRiffOk) return kWaveCannotWrite;
    return kWaveOk;
}

int SalvageWaveFile(WaveFile& file, uint32_t originalDataBytes) {
    if (!file.io) return kWaveCannotWrite;
    RiffFile& io = *file.io;
    io.DiscardBuffer();
    const uint64_t start = file.data.dwDataOffset;
    const uint32_t frame = std::max<uint32_t>(2, file.format.nBlockAlign);
    uint64_t onDisk = io.SafeExtent() > start ? io.SafeExtent() - start : 0;
    onDisk = std::min<uint64_t>(onDisk, UINT32_MAX - 64);
    uint64_t bytes = std::max<uint64_t>(originalDataBytes, onDisk);
    bytes -= bytes % frame;
    // Both sizes are written again even when the data size looks right: the
    // write that failed may have been the RIFF size's.
    if (io.Seek(static_cast<int64_t>(start + bytes), SEEK_SET) < 0) return kWaveCannotWrite;
    file.data.dwFlags |= kChunkDirty;
    file.riff.dwFlags |= kChunkDirty;
    if (io.Ascend(file.data) != kRiffOk) return kWaveCannotWrite;
    if (io.Ascend(file.riff) != kRiffOk) return kWaveCannotWrite;
    if (io.Flush() != kRiffOk) return kWaveCannotWrite;
    // Bytes past the last whole frame would otherwise trail the data chunk.
    // Left there they are harmless: the sizes already describe the data alone.
    if (bytes > originalDataBytes && io.Length() > start + bytes) (void)io.Truncate(start + bytes);
    return kWaveOk;
}

std::string WaveFileErrorText(int code) {
    switch (code) {
    case kWaveInternal: return "An internal Error has occured: Contact Quillon support. ";
    case kWaveMemory: return "ERROR: A memory error occured while accessing the wavefile.";
    case kWaveCannotOpen:
        return "ERROR: Cannot open the file. The file may be in use by another program, or is corrupted.";
    case kWaveUnsupportedFormat: return "ERROR: The wavefile contains a format that is not supported by Korvi";
    case kWaveUnsupportedType: return "ERROR: The file type is not supported.";
    case kWaveBadResolution:
        return "ERROR: The wave file was recorded at a resolution that is not supported by Korvi. Files must have16 "
               "bit resolution.";
    case kWaveCannotWrite:
        return "ERROR: Cannot write to the specified wave file. Make sure the disk has enough free space available. ";
    default: return "ERROR: Could not open the specified file. An error occured while accessing the file.";
    }
}

int ReportWaveFileError(platform::Prompter& prompter, int code) {
    if (code != 0) prompter.Message(WaveFileErrorText(code), "File Error", platform::Icon::Warning);
    return code;
}

void ReportFileAccessError(platform::Prompter& prompter, int kind, const std::string& path) {
    std::string text;
    switch (kind) {
    case kAccessWrite:
        text = "Error writing to the file %1\nThe disk may be full or the file permissions may be incorrect.";
        break;
    case kAccessRead: text = "Error reading from the file %1\nPlease check that the filename is correct."; break;
    case kAccessSeek: text = "Error seeking to a position in the file %1\nThe file may be corrupt."; break;
    case kAccessBadType: text = "Bad or unrecognized file type: %1"; break;
    default: text = "Error accessing file %1"; break;
    }
    text.replace(text.find("%1"), 2, path);
    prompter.Message(text, "Korvi", platform::Icon::Error);
}

int64_t WaveDurationMs(uint32_t dataBytes, int channels, uint32_t rate) {
    if (channels == 0 || rate == 0) return 0;
    double ms = static_cast<double>(dataBytes) * 1000.0 / (static_cast<double>(rate) * channels * 2.0);
    return static_cast<int64_t>(ms);
}

}  // namespace korvi::wavefile

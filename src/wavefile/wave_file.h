// Opening, validating, creating and finishing 16-bit PCM wave files, and the
// file error messages.
// Results in this layer: 0 (kWaveOk, kRiffOk) when it worked, else a named
// WaveResult or RiffError code; the sample stream's go-on flags are the exception.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "wavefile/riff.h"

namespace korvi::platform {
class Prompter;
}

namespace korvi::wavefile {

struct PcmWaveFormat {
    uint16_t wFormatTag = 1;
    uint16_t nChannels = 1;
    uint32_t nSamplesPerSec = 44100;
    uint32_t nAvgBytesPerSec = 88200;
    uint16_t nBlockAlign = 2;
    uint16_t wBitsPerSample = 16;
};
// A 16-bit PCM format for the given channel count and rate.
PcmWaveFormat MakePcmFormat(int channels, uint32_t rate);

// An open wave file: handle, format, data chunk and (when writing) RIFF chunk.
struct WaveFile {
    std::unique_ptr<RiffFile> io;
    PcmWaveFormat format;
    ChunkInfo data;
    ChunkInfo riff;
    bool IsOpen() const { return io != nullptr; }
    // Closes without finishing; returns non-zero when buffered data was lost.
    [[nodiscard]] int Close();
};

// Result codes; the numbers are shown to users and scripts and must stay.
enum WaveResult : int {
    kWaveFailed = -1,  // a failure with no code of its own (building a peak file)
    kWaveOk = 0,
    kWaveInternal = 104,
    kWaveMemory = 107,
    kWaveCannotOpen = 108,
    kWaveUnsupportedFormat = 110,
    kWaveUnsupportedType = 112,
    kWaveBadResolution = 113,
    kWaveCannotWrite = 115,
};

// Bytes per mono sample; set to 2 by every successful open.
extern int gSampleWidth;

enum class WaveAccess { Read, ReadWrite };

// Opens and validates a wave file, positioned at its first sample byte. On
// failure the file is closed and nothing is shown. A data chunk that claims
// more bytes than the file holds is taken at the length actually present.
[[nodiscard]] int OpenWaveFile(const std::string& path, WaveFile& out, WaveAccess access);

// Data bytes, channels and rate of a file; failures are reported with
// ReportWaveFileError (when a prompter is given) and returned.
[[nodiscard]] int GetWaveInfo(platform::Prompter* prompter, const std::string& path, uint32_t& dataBytes, int& channels,
                uint32_t& rate);

// Modes of CreateWaveFile.
enum CreateMode : int {
    kCreateAppend = 0,     // existing file: positioned past its last sample byte
    kCreateNew = 1,        // always a new, empty file
    kCreateOverwrite = 2,  // existing file: positioned at its first sample byte
    kCreateUnbuffered = 4  // as kCreateOverwrite, without buffering
};
// Prepares a file for writing samples. An existing file must have the format's
// channel count and rate (else 110) and its format replaces the caller's.
[[nodiscard]] int CreateWaveFile(platform::Prompter* prompter, const std::string& path, PcmWaveFormat& format,
                                 WaveFile& out, int mode);

// Flushes, then closes the data chunk and the RIFF chunk. grows: samples were
// written past the existing data's end, so both sizes are rewritten.
[[nodiscard]] int FinishWaveFile(WaveFile& file, bool grows);

// After a failed write: drops unwritten buffered data and rewrites the chunk
// sizes to cover what reached the disk (whole frames only), so the file stays
// valid. originalDataBytes is the data size before writing began.
[[nodiscard]] int SalvageWaveFile(WaveFile& file, uint32_t originalDataBytes);

int ReportWaveFileError(platform::Prompter& prompter, int code);
std::string WaveFileErrorText(int code);

enum FileAccessKind : int { kAccessWrite = 1, kAccessRead = 2, kAccessSeek = 3, kAccessBadType = 4 };
void ReportFileAccessError(platform::Prompter& prompter, int kind, const std::string& path);

int64_t WaveDurationMs(uint32_t dataBytes, int channels, uint32_t rate);

}  // namespace korvi::wavefile

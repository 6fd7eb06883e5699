// Files the RIFF layer does not take (24-bit and float WAV, extensible and
// RF64 headers, FLAC, AIFF and whatever else libsndfile reads) become a 16-bit
// PCM working copy written by the program's own wave writer. The working
// format never changes; only the door does.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace korvi::formats {

enum ImportStatus : int {
    kImportOk = 0,
    kImportUnreadable = 1,   // libsndfile cannot read it either
    kImportWriteFailed = 2,  // the working copy could not be written
    kImportCancelled = 3,
    kImportBadRate = 4,      // a rate to resample to that makes no sense
    kImportTooLong = 5,      // the 16-bit copy would not fit a WAV file's 4 GB
};

struct ImportOptions {
    uint32_t rate = 0;  // 0: keep the original's rate
    // The dither's random sequence starts here, so a conversion can be repeated.
    uint64_t ditherSeed = 0x6b6f727669ULL;
    // Fraction done (0..1), now and then; returning false stops the import.
    std::function<bool(double)> progress;
};

// What the original was, in words for a message.
struct SourceDescription {
    std::string container;  // "FLAC (Free Lossless Audio Codec)"
    std::string encoding;   // "Signed 24 bit PCM"
    int channels = 0;
    uint32_t rate = 0;
    int64_t frames = 0;
};

struct ImportReport {
    int status = kImportOk;
    std::string error;  // the one message for a failure, naming the file and the reason
    std::string original;
    std::string copy;
    SourceDescription source;
    uint32_t rate = 0;  // of the copy
    int channels = 0;   // of the copy
    int64_t frames = 0; // written to the copy
    bool dithered = false;
    bool resampled = false;
    int64_t limited = 0;  // samples above full scale, limited
    // What was converted, for the user: a sentence per change.
    std::string Summary() const;
};

// True when libsndfile reads the file; otherwise why not, in its own words.
bool CanImport(const std::string& path, std::string* why = nullptr);

// Converts in to a 16-bit PCM WAV at out. out is replaced only once the copy is
// complete; on any failure nothing is left at out that was not there before.
ImportReport ImportFile(const std::string& in, const std::string& out, const ImportOptions& options = {});

// The working copy's name for an original: its stem with ".wav" in dir,
// numbered ("take-2.wav") when taken. The name is reserved by creating an
// empty file, so nothing else takes it meanwhile. Empty when none is free.
std::string ReserveWorkingCopyName(const std::string& original, const std::string& dir);

// ImportFile into a reserved name in the temporary directory (or dir, when
// given). On failure the reserved file is removed again.
ImportReport ImportToWorkingCopy(const std::string& in, const ImportOptions& options = {},
                                 const std::string& dir = {});

}  // namespace korvi::formats

/*
 * Explains, without changing the file, why it would not open as a 16-bit PCM wave file.
 * ExplainWaveFile checks the path with stat and steps aside when an edit record sits beside it. It
 * then reads the RIFF header and walks the chunks inside the RIFF size the way the opener does,
 * stopping at the first data chunk. The first problem found, in the order the checks run, sets the
 * code and text. A file whose format chunk passes and whose data chunk follows it gets code 0.
 */
#include "wavefile/open_reason.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/file_system.h"
#include "wavefile/edit_intent.h"
#include "wavefile/wave_file.h"

namespace korvi::wavefile {
namespace {

// The top byte is widened to 32 bits before the shift; shifted as int, a byte of 0x80 or more
// would reach the sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

using Fd = platform::UniqueFd;

// Reads up to n bytes at offset; fewer only at the end of the file.
size_t ReadAt(int fd, uint64_t offset, uint8_t* out, size_t n) {
    size_t got = 0;
    while (got < n) {
        // EINTR is retried. An error or end of file stops the loop with what was read so far, so a
        // caller detects a short read by the count alone.
        const ssize_t r = ::pread(fd, out + got, n - got, static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    return got;
}

// What the first bytes of something that is not RIFF/WAVE suggest.
std::string NotWave(const uint8_t* head, size_t n) {
    auto starts = [&](const char* magic) {
        const size_t len = std::strlen(magic);
        return n >= len && std::memcmp(head, magic, len) == 0;
    };
    // MP3 is recognised by an ID3 tag or an MPEG frame sync: a 0xFF byte followed by a byte whose
    // top three bits are set.
    if (starts("ID3") || (n >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0))
        return "not a WAVE file (it looks like MP3)";
    if (starts("fLaC")) return "not a WAVE file (it looks like FLAC)";
    if (starts("OggS")) return "not a WAVE file (it looks like Ogg)";
    if (starts("FORM")) return "not a WAVE file (it looks like AIFF)";
    if (starts("RF64")) return "not a WAVE file (it is RF64, for files over 4 GB)";
    return "not a WAVE file";
}

const std::string kOnly16 = "only 16-bit PCM WAV files can be opened; ";

std::string BitsText(unsigned bits) { return kOnly16 + "this file is " + std::to_string(bits) + "-bit"; }

}  // namespace

WaveOpenReason ExplainWaveFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {kWaveCannotOpen, std::strerror(errno)};
    if (S_ISDIR(st.st_mode)) return {kWaveCannotOpen, "this is a directory"};
    if (!S_ISREG(st.st_mode)) return {kWaveCannotOpen, "this is not a regular file"};
    {
        struct stat intent {};
        // An edit record beside the file means the opener will recover it first, so the bytes
        // there now are not judged and code 0 is returned.
        if (::stat(IntentPath(path).c_str(), &intent) == 0) return {};
    }
    // O_NONBLOCK: if something other than a regular file took the path after stat, the open cannot
    // hang. Only pread is used afterwards.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return {kWaveCannotOpen, std::strerror(errno)};
    const uint64_t length = static_cast<uint64_t>(st.st_size);
    if (length == 0) return {kWaveUnsupportedFormat, "the file is empty"};
    uint8_t head[12] = {};
    const size_t n = ReadAt(fd.get(), 0, head, sizeof head);
    if (n < 4 || std::memcmp(head, "RIFF", 4) != 0) return {kWaveUnsupportedFormat, NotWave(head, n)};
    if (n < 12) return {kWaveUnsupportedFormat, "the header is cut short"};
    if (std::memcmp(head + 8, "WAVE", 4) != 0) return {kWaveUnsupportedFormat, "not a WAVE file"};

    // The chunks after the form type, as the opener walks them.
    bool haveFormat = false;
    uint64_t at = 12;
    // The walk ends at the file's end or at the end the RIFF size claims, whichever comes first; a
    // RIFF size of 1000 on a 600-byte file stops at 600.
    const uint64_t end = std::min<uint64_t>(length, 8 + static_cast<uint64_t>(Le32(head + 4)));
    while (at + 8 <= end) {
        uint8_t ck[8];
        if (ReadAt(fd.get(), at, ck, 8) != 8) break;
        const uint32_t size = Le32(ck + 4);
        if (std::memcmp(ck, "fmt ", 4) == 0 && !haveFormat) {
            uint8_t f[40] = {};
            // At most 40 bytes are read, enough for the extensible fields. A declared size or a
            // read below 16 bytes means the basic fields are missing.
            const size_t got = ReadAt(fd.get(), at + 8, f, std::min<uint32_t>(size, sizeof f));
            if (size < 16 || got < 16) return {kWaveUnsupportedFormat, "the format chunk is cut short"};
            haveFormat = true;
            const unsigned tag = Le16(f), channels = Le16(f + 2), bits = Le16(f + 14);
            const uint32_t rate = Le32(f + 4);
            if (tag == 3)
                return {kWaveUnsupportedFormat, kOnly16 + "this file is " + std::to_string(bits) + "-bit floating point"};
            // 16-bit PCM under an extensible header opens as a plain file.
            static constexpr uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                          0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
            // The header counts as plain only when the extension is at least 22 bytes, its
            // valid-bits field is 16 or 0, and the subformat matches kPcmSubFormat.
            const bool plainExtensible = tag == 0xFFFE && size >= 40 && got >= 40 && bits == 16 &&
                                         Le16(f + 16) >= 22 && (Le16(f + 18) == 16 || Le16(f + 18) == 0) &&
                                         std::memcmp(f + 24, kPcmSubFormat, 16) == 0;
            if (tag == 0xFFFE && !plainExtensible) {
                // The extensible header keeps the real sample format further on.
                const bool pcm = got >= 26 && Le16(f + 24) == 1;
                if (pcm && bits != 16) return {kWaveUnsupportedFormat, BitsText(bits)};
                if (!pcm) return {kWaveUnsupportedFormat, kOnly16 + "this file holds another sample format"};
                return {kWaveUnsupportedFormat,
                        "only plain 16-bit PCM WAV files can be opened; this file has an extensible header"};
            }
            if (tag != 1 && !plainExtensible)
                return {kWaveUnsupportedFormat, kOnly16 + "this file is compressed (format " + std::to_string(tag) + ")"};
            // Integer PCM of another width gets kWaveBadResolution rather than
            // kWaveUnsupportedFormat.
            if (bits != 16) return {kWaveBadResolution, BitsText(bits)};
            if (channels != 1 && channels != 2)
                return {kWaveUnsupportedFormat, "only mono and stereo files can be opened; this file has " +
                                                    std::to_string(channels) + " channels"};
            if (rate == 0) return {kWaveUnsupportedFormat, "its sample rate is 0"};
        } else if (std::memcmp(ck, "data", 4) == 0) {
            // The first data chunk ends the walk: success when a format chunk came before it and
            // passed every check above.
            if (!haveFormat) return {kWaveUnsupportedFormat, "the data comes before the format chunk"};
            return {};
        }
        // The next chunk follows the 8-byte header, the body and a pad byte for an odd size; size
        // 5 at offset 36 leads to 36+8+5+1 = 50.
        at += 8 + static_cast<uint64_t>(size) + (size & 1);
    }
    // The walk ran out before a data chunk. A RIFF size reaching past the file's length is
    // reported as a truncated header.
    const bool cutShort = 8 + static_cast<uint64_t>(Le32(head + 4)) > length;
    if (!haveFormat) return {kWaveUnsupportedFormat, cutShort ? "the header is cut short" : "it has no format chunk"};
    return {kWaveUnsupportedFormat, cutShort ? "the header is cut short" : "it has no data chunk"};
}

}  // namespace korvi::wavefile

/*
 * Shared helpers for every korvi-batch command: a process-wide verbosity that Quiet, Verbose and
 * Note consult, standard-error message helpers, the parsing and printing of positions as byte
 * offsets into 16-bit sample frames, and checks on input and output files made before anything is
 * written. The input checks ask the wave layer why a file cannot be opened, show the program's own
 * message through the prompter, then print a prefixed line with the path and the reason. The
 * output checks inspect the path with stat and access. WatchingPrompter sits between a command and
 * its prompter, forwarding each message and remembering whether a wave-layer write failure went
 * by, so the command can still choose exit status 4 afterwards.
 */
#include "cli/cli_common.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "formats/import.h"
#include "platform/prompter.h"
#include "wavefile/open_reason.h"
#include "wavefile/wave_file.h"

namespace korvi::cli {

// The numbers listed match the ExitStatus enumerators in the header, so a script reading --help
// sees the values the commands return.
const char* const kExitStatusHelp =
    "exit status:\n"
    "  0  success\n"
    "  1  the command failed; its message says why (for example a mono file where stereo is needed)\n"
    "  2  usage: unknown command, option, operation or preset name, a missing argument, a value that is\n"
    "     malformed or out of range\n"
    "  3  an input file cannot be read or is not a 16-bit PCM WAV file\n"
    "  4  an output file cannot be written (no room on the disk, no permission, a file-size limit)\n"
    "  5  cancelled: a question was answered No, or left unanswered without --yes, or Ctrl-C during apply\n"
    "     (for play, record and --preview, Ctrl-C is their normal end)\n"
    "  6  no sound device or sound server\n"
    "  7  out of memory\n";

namespace {
// Normal until SetVerbosity changes it; Quiet, Verbose and Note all read this one value.
Verbosity gVerbosity = Verbosity::Normal;

// Accepts only a plain unsigned decimal. A leading sign or space is refused before strtod runs,
// because strtod would skip spaces and take a sign. The whole text must be consumed, and isfinite
// rejects 'inf' and 'nan'. Example: '2.25' gives 2.25, while '-0' and ' 3' are refused.
bool ParseNonNegative(const std::string& text, double& out) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    return !errno && end != text.c_str() && !*end && std::isfinite(out) && out >= 0;
}

// True only for a non-empty run of ASCII digits, with no sign, space or dot.
bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

Verbosity CurrentVerbosity() { return gVerbosity; }
void SetVerbosity(Verbosity verbosity) { gVerbosity = verbosity; }
bool Quiet() { return gVerbosity == Verbosity::Quiet; }
bool Verbose() { return gVerbosity == Verbosity::Verbose; }

// Printed whatever the verbosity; Note is the one that --quiet silences.
void Say(const std::string& text) { std::fprintf(stderr, "korvi-batch: %s\n", text.c_str()); }

void Note(const std::string& text) {
    if (!Quiet()) std::fprintf(stderr, "%s\n", text.c_str());
}

// Every form becomes a byte offset into data of 16-bit samples. frameBytes is 2 per channel, and a
// channel count of 0 or less counts as mono. why is set before any check, so every false return
// carries it. bytes is assigned only on the true returns.
bool ParsePosition(const std::string& text, int channels, uint32_t rate, uint64_t& bytes, std::string& why) {
    const uint64_t frameBytes = 2u * static_cast<uint64_t>(channels > 0 ? channels : 1);
    why = "'" + text + "' is not a position (give data bytes, 5512f frames, 12.5s seconds or 1:02.5)";
    if (text.empty()) return false;
    double frames = 0;
    if (AllDigits(text)) {
        errno = 0;
        const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
        if (errno) return false;
        // Plain bytes are rounded down to the start of their frame. With stereo (4-byte frames),
        // 1003 becomes 1000.
        bytes = v - v % frameBytes;
        return true;
    }
    const char last = text.back();
    if (last == 'f') {
        const std::string digits = text.substr(0, text.size() - 1);
        if (!AllDigits(digits)) return false;
        errno = 0;
        const unsigned long long v = std::strtoull(digits.c_str(), nullptr, 10);
        // Refuses a frame count whose byte offset would overflow 64 bits.
        if (errno || v > UINT64_MAX / frameBytes) return false;
        bytes = v * frameBytes;
        return true;
    }
    double seconds = 0;
    if (last == 's') {
        if (!ParseNonNegative(text.substr(0, text.size() - 1), seconds)) return false;
    } else if (text.find(':') != std::string::npos) {
        // [h:]m:ss[.fff]: the seconds below 60, the minutes too when hours are given.
        std::vector<std::string> parts;
        size_t from = 0;
        for (size_t colon; (colon = text.find(':', from)) != std::string::npos; from = colon + 1)
            parts.push_back(text.substr(from, colon - from));
        parts.push_back(text.substr(from));
        // More than two colons is refused; '1:2:3:4' splits into four parts.
        if (parts.size() > 3) return false;
        double sec = 0;
        // The last part is the seconds. It may carry a fraction but must be below 60.
        if (!ParseNonNegative(parts.back(), sec) || sec >= 60) return false;
        double total = sec, scale = 60;
        // Walks the remaining parts from right to left, multiplying the scale by 60 at each step.
        // Example: '1:02:03.5' gives 3.5 + 2*60 + 1*3600 = 3723.5 seconds. The leftmost part
        // (minutes in m:ss, hours in h:m:ss) has no limit, but a middle part must be below 60.
        for (size_t i = parts.size() - 1; i-- > 0; scale *= 60) {
            if (!AllDigits(parts[i])) return false;
            const double v = std::strtod(parts[i].c_str(), nullptr);
            if (i > 0 && v >= 60) return false;
            total += v * scale;
        }
        seconds = total;
    } else {
        return false;
    }
    // Only the time forms need a sample rate; bytes and frames were settled above without it.
    if (rate == 0) return false;
    // Rounds to the nearest frame: 12.5s at 44100 Hz is 551250 frames, or 2205000 bytes in stereo.
    // The 9e15 limit keeps the frame count below 2^53, where doubles still hold whole numbers
    // exactly.
    frames = std::nearbyint(seconds * rate);
    if (frames > 9e15) return false;
    bytes = static_cast<uint64_t>(frames) * frameBytes;
    return true;
}

std::string DescribePosition(uint64_t bytes, int channels, uint32_t rate) {
    char text[96];
    const double seconds =
        rate && channels ? static_cast<double>(bytes) / (2.0 * channels * static_cast<double>(rate)) : 0;
    std::snprintf(text, sizeof text, "%.3f s (%llu bytes)", seconds, static_cast<unsigned long long>(bytes));
    return text;
}

namespace {
// Files in other formats are one conversion away.
void SayImportHint(const std::string& path) {
    // The hint appears only when the import layer says it can convert this path.
    if (formats::CanImport(path)) Say("korvi-batch import " + path + " OUT.wav makes a 16-bit PCM copy of it");
}
}  // namespace

// A code of 0 from the wave layer means the file opens. Otherwise the prompter shows the program's
// message first, then the path and reason line, then any import hint.
bool CheckInputWave(platform::Prompter& prompter, const std::string& path) {
    const wavefile::WaveOpenReason why = wavefile::ExplainWaveFile(path);
    if (why.code == 0) return true;
    wavefile::ReportWaveFileError(prompter, why.code);
    Say(path + ": " + why.reason);
    SayImportHint(path);
    return false;
}

// Like CheckInputWave but without the prompter message. It returns true when it printed a reason,
// the opposite sense of CheckInputWave.
bool SayInputReason(const std::string& path) {
    const wavefile::WaveOpenReason why = wavefile::ExplainWaveFile(path);
    if (why.code == 0) return false;
    Say(path + ": " + why.reason);
    SayImportHint(path);
    return true;
}

// Looks only at what stat and access can see, so an empty result does not promise the write will
// succeed. An existing path must be a writable regular file. A missing one needs an existing
// parent directory with write and search permission; the parent is the current directory when the
// path has no directory part. Any other stat failure reports its errno text.
std::string OutputReason(const std::string& path) {
    std::string reason;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            reason = "this is a directory";
        else if (!S_ISREG(st.st_mode))
            reason = "this is not a regular file";
        else if (::access(path.c_str(), W_OK) != 0)
            reason = std::strerror(errno);
    } else if (errno == ENOENT) {
        std::filesystem::path parent = std::filesystem::path(path).parent_path();
        if (parent.empty()) parent = ".";
        struct stat dir {};
        if (::stat(parent.c_str(), &dir) != 0)
            reason = std::strerror(errno);
        else if (!S_ISDIR(dir.st_mode))
            reason = parent.string() + " is not a directory";
        else if (::access(parent.c_str(), W_OK | X_OK) != 0)
            reason = std::strerror(errno);
    } else {
        reason = std::strerror(errno);
    }
    return reason;
}

// The prompter shows programMessage as an error with the caption, before the prefixed path line,
// in the same order the input checks use.
bool CheckOutputPath(platform::Prompter& prompter, const std::string& path, const std::string& programMessage,
                     const std::string& caption) {
    const std::string reason = OutputReason(path);
    if (reason.empty()) return true;
    prompter.Message(programMessage, caption, platform::Icon::Error);
    Say(path + ": " + reason);
    return false;
}

// The errno values counted as write failures: no space, file too large, quota exceeded, read-only
// file system, I/O error and permission denied.
bool IsWriteErrno(int error) {
    return error == ENOSPC || error == EFBIG || error == EDQUOT || error == EROFS || error == EIO ||
           error == EACCES || error == EPERM;
}

// savedErrno has to be captured right after the failed write, before other calls can change errno.
bool SayWriteReason(const std::string& path, int savedErrno) {
    if (!IsWriteErrno(savedErrno)) return false;
    Say(path + ": " + std::strerror(savedErrno));
    return true;
}

// Each text is matched by prefix (rfind at position 0). Once set, the flag stays set for the
// prompter's life, and every message is still forwarded unchanged.
void WatchingPrompter::Message(const std::string& text, const std::string& caption, platform::Icon icon) {
    // The texts of the wave layer's write failures, as its tables hold them.
    for (const char* start : {"Error writing to the file", "Error writing to the wave file",
                              "ERROR: Cannot write to the specified wave file", "Cannot write output WAVE file"})
        if (text.rfind(start, 0) == 0) sawWrite_ = true;
    inner_.Message(text, caption, icon);
}

// Builds the advice from the environment alone. A non-empty PULSE_SERVER takes precedence;
// otherwise the socket under XDG_RUNTIME_DIR is checked, with the error_code overload keeping a
// filesystem error from throwing.
std::string SoundServerAdvice() {
    // PortAudio reaches a sound server through ALSA's "pulse" device, which
    // talks to PulseAudio or to PipeWire's pulse server alike.
    std::string where;
    const char* server = std::getenv("PULSE_SERVER");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (server && *server) {
        where = "at PULSE_SERVER=" + std::string(server);
    } else if (!runtime || !*runtime) {
        where = "but XDG_RUNTIME_DIR is not set, so there is nowhere to find its socket";
    } else {
        const std::string socket = std::string(runtime) + "/pulse/native";
        std::error_code ec;
        where = "at " + socket +
                (std::filesystem::exists(socket, ec) ? " (the socket is there, but no device answered through it)"
                                                     : " (no server is listening there)");
    }
    return "no sound device answered. korvi-batch looked for PulseAudio (or PipeWire's pulse server) " + where +
           ". Start one with 'pulseaudio --start' (or 'systemctl --user start pipewire-pulse'); ALSA reaches it "
           "through the pulse plugin (Debian package libasound2-plugins). 'korvi-batch --verbose devices' shows what "
           "the sound system itself said.";
}

}  // namespace korvi::cli

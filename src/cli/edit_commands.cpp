/*
 * Runs the file-level edits and the play-list commands from the command line. CmdEdit removes
 * --yes and --no from wherever they appear and picks the subcommand. It then checks the input and
 * output files, converts position texts into byte offsets in the input's own format, calls one
 * edit, and maps the edit's result to an exit status through Done. Every edit but chop reports
 * through a WatchingPrompter wrapped around a CliPrompter, so a write failure shown only as a
 * message still yields status 4. Chop instead opens the file as a document with a view, sets
 * markers, and lets the editing commands cut it into pieces. CmdPlaylist shows or creates a
 * play-list file.
 */
#include "cli/edit_commands.h"

#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "document/document.h"
#include "commands/edit_commands.h"
#include "document/playlist.h"
#include "platform/temp_name.h"
#include "platform/file_system.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "view/wave_view.h"
#include "edits/file_ops.h"
#include "wavefile/peak_file.h"
#include "wavefile/wave_file.h"

namespace korvi::cli {
namespace {

void EditUsage() {
    std::fputs(
        "usage: korvi-batch edit [--yes | --no] COMMAND ARGS\n"
        "  cut FILE START END\n"
        "  copy SOURCE START END DEST\n"
        "  insert FILE POSITION INSERTED\n"
        "  mix SOURCE DEST DEST_START SOURCE_PERCENT DEST_PERCENT\n"
        "  reverse SOURCE START END DEST [DEST_START]\n"
        "  gain FILE START END LEVEL1 LEVEL2 TYPE [CONTROL1 CONTROL2]\n"
        "  interpolate FILE START END\n"
        "  normalize FILE [START END]\n"
        "  chop FILE POSITION...   (keeps the original unless --no is given)\n"
        "positions: 12.5s seconds, 1:02.5 minutes and seconds, 5512f sample frames, or data bytes;\n"
        "an END of 0 is the end of the data. --yes / --no answer the questions an edit asks\n"
        "(overwrite, little gain, low disk space); without them every question is answered No\n",
        stderr);
}

// The whole text must be a base-10 integer in 32-bit range; strtol still allows a leading space or
// sign. The range test matters where long is wider than int.
bool ParseInt(const std::string& text, int& out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno || end == text.c_str() || *end || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// Unlike ParseNonNegative, this accepts signs, leading spaces, infinities and nan; only trailing
// text and range errors are refused.
bool ParseDouble(const std::string& text, double& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    return !errno && end != text.c_str() && !*end;
}

// Temporary files go where the settings say, else to the user's cache directory.
void PrepareTempDirectory() {
    // A TempPath value in the korvipaths section takes precedence; only the fallback cache
    // directory is created here.
    platform::Settings settings;
    std::string dir = settings.ReadString("korvipaths", "TempPath", "");
    if (dir.empty()) {
        dir = platform::CacheDirectory();
        // A directory that cannot be made shows when a temporary name is needed.
        (void)platform::EnsureDirectory(dir);
    }
    platform::SetTempDirectory(dir);
}

// One rule for every command: an END of 0 is the end of the data. A range
// that is then empty or backwards, or a file with no samples, is refused with
// a message naming it. False once refused (or once the file could not be read).
bool ResolveRange(platform::Prompter& prompter, const std::string& file, uint32_t start, uint32_t& end) {
    // The wave layer reports an unreadable file through the prompter itself, so a false return
    // here needs no further message.
    uint32_t bytes = 0, rate = 0;
    int channels = 0;
    if (wavefile::GetWaveInfo(&prompter, file, bytes, channels, rate) != 0) return false;
    if (bytes == 0) {
        prompter.Message(file + " holds no samples. Nothing was changed.", commands::kAppCaption,
                         platform::Icon::Warning);
        return false;
    }
    // Example: START 1000 with END 0 on a file of 88200 data bytes becomes the range 1000 to
    // 88200.
    if (end == 0) end = bytes;
    if (end <= start) {
        prompter.Message("The range " + std::to_string(start) + " to " + std::to_string(end) + " of " + file +
                             " is empty or backwards. Nothing was changed.",
                         commands::kAppCaption, platform::Icon::Warning);
        return false;
    }
    return true;
}

// Exit status 0 only for an edit that was carried out; a failed write says
// the system's reason when it still knows it.
int Done(edits::EditResult rc, const WatchingPrompter& prompter, const std::string& written) {
    // errno is saved before anything below can change it, so the reason given is the one left when
    // the edit returned.
    const int error = errno;
    if (rc == edits::kEditOk) return kExitOk;
    if (rc == edits::kEditCancelled) return kExitCancelled;
    // The errno reason comes first. When errno holds no write error, a write-failure message seen
    // by the prompter still gives status 4.
    if (SayWriteReason(written, error)) return kExitOutput;
    return prompter.SawWriteFailure() ? kExitOutput : kExitFailed;
}

// A position in FILE's own format (bytes when the file cannot be read: the
// edit then reports the file).
bool Position(const std::string& file, const std::string& text, uint32_t& out) {
    // These starting values are what the position is parsed against when the header is not read.
    uint32_t bytes = 0, rate = 44100;
    int channels = 1;
    (void)wavefile::GetWaveInfo(nullptr, file, bytes, channels, rate);
    uint64_t at = 0;
    std::string why;
    // Offsets must fit in 32 bits because the edits take uint32_t positions.
    if (!ParsePosition(text, channels, rate, at, why) || at > UINT32_MAX) {
        Say(why.empty() || at > UINT32_MAX ? "'" + text + "' is past any wave file's end" : why);
        return false;
    }
    out = static_cast<uint32_t>(at);
    return true;
}

// start and end are both 0 when no range was given, which ResolveRange turns into the whole data.
int Normalize(WatchingPrompter& prompter, const std::string& file, uint32_t start, uint32_t end) {
    if (!ResolveRange(prompter, file, start, end)) return kExitFailed;
    const std::string peakPath = wavefile::PeakFilePath(file);
    int peak = 0;
    // The peak is measured through a peak file built for this call and deleted at once, whether or
    // not the build succeeded.
    int rc = wavefile::BuildPeakFile(file, peakPath, 0, 0, peak);
    platform::DeleteFile(peakPath);
    if (rc != 0) {
        prompter.Message("Cannot read the file " + file, commands::kAppCaption, platform::Icon::Warning);
        return kExitInput;
    }
    if (peak == 0) {
        prompter.Message("The file is silent: there is nothing to normalize.", commands::kAppCaption,
                         platform::Icon::Warning);
        return kExitFailed;
    }
    // Scales the peak to full scale: a peak of 16384 gives a factor of 1.99994. Below 1.02 the
    // gain is under about 0.17 dB, so the user is asked first; without --yes the answer is No and
    // the status is 5.
    const double factor = 32767.0 / peak;
    if (factor < 1.02 &&
        prompter.Ask("The gain increase from this operation will be less than 0.2dB. Do you still want to perform "
                     "gain normalization?",
                     commands::kAppCaption, platform::Buttons::YesNo, platform::Icon::Question) != platform::Answer::Yes)
        return kExitCancelled;
    if (!Quiet()) std::fprintf(stderr, "peak=%d factor=%.6f\n", peak, factor);
    // The same factor at both ends with the linear type gives a flat gain over the whole range.
    return Done(edits::WaveGainRange(prompter, file, start, end, factor, factor, edits::kGainLinear, 0, 0), prompter,
                file);
}

// Drives the same document and view the interactive program uses. Each position becomes a marker,
// the editing commands cut the file at the markers, and each created file's path is printed on
// standard output, one per line.
int Chop(platform::Prompter& prompter, const std::string& file, const std::vector<uint32_t>& positions) {
    platform::Settings settings;
    // A play list needs a name the command line does not give; the pieces are listed instead.
    document::DocumentHost host{prompter, settings, nullptr, nullptr, nullptr, nullptr};
    document::CMirelDoc doc(host);
    if (!doc.OnOpenDocument(file)) return kExitInput;
    view::CWaveView view(doc, prompter, settings);
    if (!view.OnInitialUpdate()) return kExitFailed;
    for (uint32_t p : positions)
        if (!view.m_source.AddMarker(p)) {
            std::fprintf(stderr, "korvi-batch: at most %d positions\n", view::CWavePane::kMaxMarkers);
            return kExitUsage;
        }
    commands::EditCommands edit(doc, view, settings);
    const auto created = edit.ChopFile();
    for (const auto& f : created) std::printf("%s\n", f.c_str());
    // Creating no pieces counts as a failure.
    return created.empty() ? kExitFailed : kExitOk;
}

}  // namespace

// --yes and --no may appear anywhere, and the last one given wins. Both are removed before the
// subcommand's words are counted.
int CmdEdit(int argc, char** argv) {
    // With a file size limit, writes past it fail instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    auto policy = platform::CliPrompter::Policy::None;
    std::vector<std::string> a;
    for (int i = 0; i < argc; ++i) {
        std::string w = argv[i];
        if (w == "--yes")
            policy = platform::CliPrompter::Policy::Yes;
        else if (w == "--no")
            policy = platform::CliPrompter::Policy::No;
        else
            a.push_back(w);
    }
    if (a.empty()) {
        EditUsage();
        return kExitUsage;
    }
    const std::string cmd = a[0];
    // n counts the subcommand's arguments; in every subcommand a[1] is the first file.
    const size_t n = a.size() - 1;
    auto usage = [] {
        EditUsage();
        return kExitUsage;
    };
    // Runs before any edit, so the temporary names the edits make fall in the chosen directory.
    PrepareTempDirectory();
    uint32_t u1 = 0, u2 = 0, u3 = 0;
    if (cmd == "chop") {
        // Keeping the original is the safe answer when none was given.
        platform::CliPrompter prompter(policy == platform::CliPrompter::Policy::None ? platform::CliPrompter::Policy::Yes
                                                                                    : policy);
        if (n < 2) return usage();
        if (!CheckInputWave(prompter, a[1])) return kExitInput;
        std::vector<uint32_t> positions;
        for (size_t i = 2; i < a.size(); ++i) {
            // Each position is parsed in the file's own format; a bad one is a usage error.
            if (!Position(a[1], a[i], u1)) return usage();
            positions.push_back(u1);
        }
        return Chop(prompter, a[1], positions);
    }
    platform::CliPrompter cli(policy);
    WatchingPrompter prompter(cli);
    // Every file an edit reads is looked at first, so a missing or foreign
    // file is named with its reason before anything is changed.
    auto inputs = [&](std::initializer_list<size_t> at) {
        for (size_t i : at)
            if (i < a.size() && !CheckInputWave(prompter, a[i])) return false;
        return true;
    };
    // This text starts with one of the prefixes WatchingPrompter watches for, so a refused output
    // also marks a write failure.
    const std::string writeText = "Error writing to the file ";
    auto output = [&](const std::string& path) {
        return CheckOutputPath(prompter, path, writeText + path, "Korvi");
    };
    auto pos = [&](size_t fileAt, size_t textAt, uint32_t& out) { return Position(a[fileAt], a[textAt], out); };
    if (cmd == "cut") {
        if (n != 3) return usage();
        if (!inputs({1})) return kExitInput;
        // Both positions are parsed in the source file's own format.
        if (!pos(1, 2, u1) || !pos(1, 3, u2)) return usage();
        if (!ResolveRange(prompter, a[1], u1, u2)) return kExitFailed;
        return Done(edits::WaveCutRange(prompter, a[1], u1, u2), prompter, a[1]);
    }
    if (cmd == "copy") {
        if (n != 4) return usage();
        if (!inputs({1})) return kExitInput;
        if (!pos(1, 2, u1) || !pos(1, 3, u2)) return usage();
        // The destination is checked before the range, so an unwritable DEST gives status 4 even
        // when the range is empty.
        if (!output(a[4])) return kExitOutput;
        if (!ResolveRange(prompter, a[1], u1, u2)) return kExitFailed;
        return Done(edits::WaveCopyRange(prompter, a[1], a[4], u1, u2, 0, 0), prompter, a[4]);
    }
    if (cmd == "insert") {
        if (n != 3) return usage();
        // Both the target and the inserted file must open as wave files. The insert position is
        // not range-checked here.
        if (!inputs({1, 3})) return kExitInput;
        if (!pos(1, 2, u1)) return usage();
        return Done(edits::WaveInsertFile(prompter, a[1], u1, a[3]), prompter, a[1]);
    }
    if (cmd == "mix") {
        int sp = 0, dp = 0;
        // The percentages are parsed before any file is looked at, so a malformed one is a usage
        // error whatever the files are.
        if (n != 5 || !ParseInt(a[4], sp) || !ParseInt(a[5], dp)) return usage();
        if (!inputs({1, 2})) return kExitInput;
        if (!pos(2, 3, u1)) return usage();
        // DEST_START counts in DEST's format, the file mixed into, which is also the file named on
        // a failed write.
        return Done(edits::WaveMixInto(prompter, a[1], a[2], 0, 0, u1, 0, sp, dp), prompter, a[2]);
    }
    if (cmd == "reverse") {
        if (n != 4 && n != 5) return usage();
        if (!inputs({1})) return kExitInput;
        if (!pos(1, 2, u1) || !pos(1, 3, u2)) return usage();
        // DEST_START counts in DEST when it exists, else in SOURCE's format.
        if (n == 5 && !Position(platform::FileExists(a[4]) ? a[4] : a[1], a[5], u3)) return usage();
        if (!output(a[4])) return kExitOutput;
        if (!ResolveRange(prompter, a[1], u1, u2)) return kExitFailed;
        return Done(edits::WaveReverseCopy(prompter, a[1], a[4], u1, u2, u3), prompter, a[4]);
    }
    if (cmd == "gain") {
        double l1 = 0, l2 = 0, c1 = 0, c2 = 0;
        int type = 0;
        if ((n != 6 && n != 8) || !ParseDouble(a[4], l1) || !ParseDouble(a[5], l2) || !ParseInt(a[6], type))
            return usage();
        if (n == 8 && (!ParseDouble(a[7], c1) || !ParseDouble(a[8], c2))) return usage();
        // Checked before any file is opened, so an unknown TYPE gives status 2 regardless of the
        // files.
        if (type != 0 && type != 1 && type != 2 && type != 3 && type != 11) {
            std::fprintf(stderr, "korvi-batch: TYPE is 0, 1, 2, 3 or 11\n");
            return kExitUsage;
        }
        if (!inputs({1})) return kExitInput;
        if (!pos(1, 2, u1) || !pos(1, 3, u2)) return usage();
        if (!ResolveRange(prompter, a[1], u1, u2)) return kExitFailed;
        return Done(edits::WaveGainRange(prompter, a[1], u1, u2, l1, l2, type, c1, c2), prompter, a[1]);
    }
    if (cmd == "interpolate") {
        if (n != 3) return usage();
        if (!inputs({1})) return kExitInput;
        if (!pos(1, 2, u1) || !pos(1, 3, u2)) return usage();
        if (!ResolveRange(prompter, a[1], u1, u2)) return kExitFailed;
        // Compared after ResolveRange has ensured end is above start, so the unsigned difference
        // cannot wrap.
        if (u2 - u1 > edits::kMaxInterpolateBytes) {
            prompter.Message("The selected section is too large to interpolate. Select a shorter section.",
                             "Interpolate", platform::Icon::Warning);
            return kExitFailed;
        }
        return Done(edits::WaveInterpolateGap(prompter, a[1], u1, u2, 5), prompter, a[1]);
    }
    if (cmd == "normalize") {
        // With a single argument, u1 and u2 stay 0, which means the whole data.
        if (n != 1 && n != 3) return usage();
        if (!inputs({1})) return kExitInput;
        if (n == 3 && (!pos(1, 2, u1) || !pos(1, 3, u2))) return usage();
        return Normalize(prompter, a[1], u1, u2);
    }
    std::fprintf(stderr, "korvi-batch: unknown edit command '%s'\n", cmd.c_str());
    return usage();
}

// Policy None answers every question No.
int CmdPlaylist(int argc, char** argv) {
    platform::CliPrompter prompter(platform::CliPrompter::Policy::None);
    std::vector<std::string> a(argv, argv + argc);
    if (a.size() == 2 && a[0] == "show") {
        document::PlaylistEditor ed(prompter);
        std::vector<document::PlaylistEntry> entries;
        // The file is read once for its entries. On failure, the editor's Load runs only to show
        // its own messages, and stat then adds the system's reason.
        if (document::ReadPlaylistFile(a[1], entries) != document::PlaylistRead::Ok) {
            // The editor's own messages, then the system's reason where there is one.
            (void)ed.Load(a[1]);  // known to fail: run for its messages
            struct stat st {};
            if (::stat(a[1].c_str(), &st) != 0)
                Say(a[1] + ": " + std::strerror(errno));
            else if (S_ISDIR(st.st_mode))
                Say(a[1] + ": this is a directory");
            else
                Say(a[1] + ": not a play list file");
            return kExitInput;
        }
        int64_t total = 0;
        for (const auto& e : entries) {
            // One tab-separated line per entry: the path, the data bytes and the milliseconds.
            std::printf("%s\t%u\t%d\n", e.path.c_str(), e.dataBytes, e.ms);
            total += e.ms;
        }
        std::printf("Total Playing Time: %s\n", document::PlaylistTimeLabel(total).c_str());
        return kExitOk;
    }
    if (a.size() >= 2 && a[0] == "create") {
        document::PlaylistEditor ed(prompter);
        ed.SetListPath(a[1]);
        std::vector<std::string> files(a.begin() + 2, a.end());
        ed.AddFiles(files);
        // Fewer entries than files means the editor refused at least one. Every file is then
        // checked again, and only those with a reason get a line.
        if (ed.Entries().size() != files.size()) {
            // The editor has said which file it refused; here is why.
            for (const auto& f : files) (void)SayInputReason(f);
            return kExitInput;
        }
        if (!ed.Save()) {
            // The editor has said it could not save; here is why, where it can be seen.
            if (const std::string why = OutputReason(a[1]); !why.empty()) Say(a[1] + ": " + why);
            return kExitOutput;
        }
        std::printf("Total Playing Time: %s\n", ed.TotalTimeLabel().c_str());
        return kExitOk;
    }
    std::fputs("usage: korvi-batch playlist show FILE.wls\n       korvi-batch playlist create OUT.wls FILE...\n",
               stderr);
    return kExitUsage;
}

}  // namespace korvi::cli

/*
 * Runs three korvi-batch commands: import turns another audio file into a working WAV copy, export
 * writes a WAV in another format, one file or a numbered album, and cue writes a CUE sheet from
 * marker positions or reads one back as data-byte positions. Each command first parses its own
 * words and refuses unknown options or a wrong count of names with its usage text and kExitUsage.
 * It then checks the input and output paths through a CliPrompter whose policy comes from --yes or
 * --no, and only then touches a file. gInterrupted is shared by the SIGINT handler that import
 * installs and the progress callback that polls it.
 */
#include "cli/format_commands.h"

#include "cli/progress_line.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "cli/progress_line.h"
#include "document/playlist.h"
#include "formats/cue_sheet.h"
#include "formats/export.h"
#include "formats/import.h"
#include "platform/file_system.h"
#include "platform/prompter.h"
#include "wavefile/wave_file.h"

namespace korvi::cli {

namespace {

// Prints the message, then the command's usage on stderr, and returns kExitUsage so a parser can
// end with a single return.
int Usage(const std::string& text, const char* usage) {
    Say(text);
    std::fprintf(stderr, "usage: %s\n", usage);
    return kExitUsage;
}

// Words that are no options, and the answer policy from --yes / --no.
struct Words {
    // Non-option words in the order given; policy stays None, so questions are asked, unless --yes
    // or --no appears, and the last of those wins.
    std::vector<std::string> positional;
    platform::CliPrompter::Policy policy = platform::CliPrompter::Policy::None;
};

// Writing over the input would lose it the moment the output is whole.
bool SameFile(const std::string& a, const std::string& b) {
    // With the error_code overload a failed comparison (for example an output that does not exist
    // yet) sets ec instead of throwing, and the result is then false, so only an existing file
    // reached by both names is refused.
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Written only by the SIGINT handler in CmdImport and read by the import's progress callback;
// volatile sig_atomic_t is the type a handler may write.
volatile std::sig_atomic_t gInterrupted = 0;

const char* const kImportUsage = "korvi-batch import IN OUT.wav [--rate R] [--yes | --no]";
const char* const kExportUsage =
    "korvi-batch export IN.wav OUT.flac [--tag KEY=VALUE]... [--yes | --no]\n"
    "       korvi-batch export --playlist LIST.wls FOLDER [--format EXT] [--tag KEY=VALUE]...\n"
    "       korvi-batch export --tracks FOLDER FILE.wav... [--format EXT] [--tag KEY=VALUE]...";
const char* const kCueUsage =
    "korvi-batch cue FILE.wav (--markers POS,POS,... | --markers-file LIST | --read SHEET.cue)";

}  // namespace

// Steps run in order: parse, refuse IN equal to OUT, check OUT's path, ask before replacing OUT,
// convert with progress and Ctrl-C, then map the report's status to an exit code.
int CmdImport(int argc, char** argv) {
    Words words;
    uint32_t rate = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--yes") {
            words.policy = platform::CliPrompter::Policy::Yes;
        } else if (a == "--no") {
            words.policy = platform::CliPrompter::Policy::No;
        } else if (a == "--rate") {
            if (i + 1 >= argc) return Usage("--rate needs a value", kImportUsage);
            char* end = nullptr;
            errno = 0;
            // errno is cleared first because strtoll only sets it on overflow; "44100" passes,
            // while "44.1k" (end not at the terminator), "" (end == start) and "500" (below 1000)
            // are refused.
            const long long v = std::strtoll(argv[++i], &end, 10);
            if (errno || *end || end == argv[i] || v < 1000 || v > 768000)
                return Usage(
                    "--rate takes a whole number of Hz from 1000 to 768000, not '" + std::string(argv[i]) + "'",
                    kImportUsage);
            rate = static_cast<uint32_t>(v);
        } else if (a.rfind("--", 0) == 0) {
            return Usage("import has no option " + a, kImportUsage);
        } else {
            words.positional.push_back(a);
        }
    }
    if (words.positional.size() != 2) return Usage("import takes IN and OUT.wav", kImportUsage);
    const std::string& in = words.positional[0];
    const std::string& out = words.positional[1];
    // Checked before any question is asked, so a clash ends the command without prompting.
    if (SameFile(in, out))
        return Usage("IN and OUT.wav are the same file; the copy needs a name of its own", kImportUsage);
    platform::CliPrompter prompter(words.policy);
    if (!CheckOutputPath(prompter, out, "Cannot write the working copy " + out, "Import")) return kExitOutput;
    // When the answer or the --no policy refuses the overwrite, the command ends as cancelled and
    // OUT is not touched.
    if (!formats::MayReplace(prompter, out)) {
        Say("cancelled; " + out + " was left as it was");
        return kExitCancelled;
    }
    formats::ImportOptions options;
    options.rate = rate;
    // Ctrl-C stops the conversion cleanly: no half-written copy stays behind.
    gInterrupted = 0;
    // A captureless lambda converts to the plain handler pointer std::signal needs; the previous
    // handler is kept and put back after the import, so the flag only catches Ctrl-C during the
    // conversion.
    auto previous = std::signal(SIGINT, [](int) { gInterrupted = 1; });
    formats::ImportReport report;
    {
        // The progress line lives in its own block and is destroyed before the handler is restored
        // and any result is printed.
        FractionLine line;
        options.progress = [&line](double done) {
            line.Update(done);
            // The callback returns false once Ctrl-C has set the flag; that return is how the
            // import is told to stop.
            return gInterrupted == 0;
        };
        report = formats::ImportFile(in, out, options);
    }
    std::signal(SIGINT, previous);
    // A bad rate counts as a usage error, and every status not listed, including new ones, maps to
    // an output failure.
    switch (report.status) {
    case formats::kImportOk: Note(report.Summary()); return kExitOk;
    case formats::kImportUnreadable: Say(report.error); return kExitInput;
    case formats::kImportBadRate: Say(report.error); return kExitUsage;
    case formats::kImportCancelled: Say(report.error); return kExitCancelled;
    default: Say(report.error); return kExitOutput;
    }
}

// One file out; the exit status for it.
int ExportOne(platform::Prompter& prompter, const std::string& in, const std::string& out,
              const std::vector<formats::Tag>& tags) {
    // Path check, overwrite question, then the export itself; a No at the question returns
    // kExitCancelled before anything is written.
    if (!CheckOutputPath(prompter, out, "Cannot write " + out, "Export")) return kExitOutput;
    if (!formats::MayReplace(prompter, out)) {
        Say("cancelled; " + out + " was left as it was");
        return kExitCancelled;
    }
    const formats::ExportResult result = formats::ExportWave(in, out, tags);
    if (result.ok) return kExitOk;
    Say(result.error);
    // inputFailed decides whether the failure is blamed on IN.wav or on OUT.
    return result.inputFailed ? kExitInput : kExitOutput;
}

// Two modes share one parser: --playlist or --tracks selects an album written into a folder,
// otherwise exactly IN.wav and OUT are expected.
int CmdExport(int argc, char** argv) {
    Words words;
    std::vector<formats::Tag> tags;
    std::string playlist, format = "flac";
    bool tracks = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--yes") {
            words.policy = platform::CliPrompter::Policy::Yes;
        } else if (a == "--no") {
            words.policy = platform::CliPrompter::Policy::No;
        } else if (a == "--tag") {
            if (i + 1 >= argc) return Usage("--tag needs KEY=VALUE", kExportUsage);
            const std::string text = argv[++i];
            const auto eq = text.find('=');
            // eq == 0 refuses an empty key; an empty value, as in "title=", is accepted, and
            // repeated keys are all kept in order.
            if (eq == std::string::npos || eq == 0)
                return Usage("--tag takes KEY=VALUE, not '" + text + "'", kExportUsage);
            const std::string key = text.substr(0, eq);
            if (!formats::IsTagKey(key))
                return Usage("no tag is called '" + key + "'; the tags are " + formats::TagKeys(), kExportUsage);
            tags.emplace_back(key, text.substr(eq + 1));
        } else if (a == "--playlist") {
            if (i + 1 >= argc) return Usage("--playlist needs LIST.wls", kExportUsage);
            playlist = argv[++i];
        } else if (a == "--tracks") {
            tracks = true;
        } else if (a == "--format") {
            if (i + 1 >= argc) return Usage("--format needs an extension", kExportUsage);
            format = argv[++i];
            // The extension is checked by asking about a dummy name "x.EXT", so --format and OUT's
            // extension go through the same format lookup.
            if (!formats::ExportFormatFor("x." + format))
                return Usage("--format takes one of " + std::string(formats::ExportExtensions()) + ", not '" +
                                 format + "'",
                             kExportUsage);
        } else if (a.rfind("--", 0) == 0) {
            return Usage("export has no option " + a, kExportUsage);
        } else {
            words.positional.push_back(a);
        }
    }
    platform::CliPrompter prompter(words.policy);
    if (!playlist.empty() || tracks) {
        // An album: every file becomes a numbered track in one folder.
        if (!playlist.empty() && tracks) return Usage("give --playlist or --tracks, not both", kExportUsage);
        if (words.positional.empty()) return Usage("export of an album takes the FOLDER to write into", kExportUsage);
        const std::string folder = words.positional[0];
        // The first positional word is the folder and any others are the files; with --playlist
        // that remainder must be empty.
        std::vector<std::string> files(words.positional.begin() + 1, words.positional.end());
        std::string albumName;
        if (!playlist.empty()) {
            if (!files.empty()) return Usage("--playlist takes the files from the list, not the command line", kExportUsage);
            std::vector<document::PlaylistEntry> entries;
            switch (document::ReadPlaylistFile(playlist, entries)) {
            case document::PlaylistRead::Ok: break;
            case document::PlaylistRead::CannotOpen: Say("Cannot open the play list " + playlist); return kExitInput;
            default: Say(playlist + " is not a play list Korvi can read"); return kExitInput;
            }
            for (const auto& e : entries) files.push_back(e.path);
            // The album is named after the play list's file stem, so "road.wls" gives "road"; with
            // --tracks the name stays empty.
            albumName = std::filesystem::path(playlist).stem().string();
        }
        if (files.empty()) return Usage("there are no files to export", kExportUsage);
        // Every track is looked at before the first is written.
        for (const auto& f : files)
            if (!CheckInputWave(prompter, f)) return kExitInput;
        // Each planned track is handed to ExportTracks with the prompter for overwrite questions,
        // and the callback prints a track's output path on stdout as a list for scripts.
        const auto album = formats::ExportTracks(formats::PlanTrackExports(files, albumName, folder, format, tags),
                                                 folder, prompter,
                                                 [](const formats::TrackExport& t) { std::printf("%s\n", t.out.c_str()); });
        if (album.cancelled) {
            // written counts tracks already finished, so "cancelled after 2 of 5 tracks" tells
            // which files exist.
            Say("cancelled after " + std::to_string(album.written) + " of " + std::to_string(files.size()) + " tracks");
            return kExitCancelled;
        }
        if (!album.Ok()) {
            Say(album.error);
            return album.inputFailed ? kExitInput : kExitOutput;
        }
        return kExitOk;
    }
    if (words.positional.size() != 2) return Usage("export takes IN.wav and OUT", kExportUsage);
    const std::string& in = words.positional[0];
    const std::string& out = words.positional[1];
    if (SameFile(in, out)) return Usage("IN.wav and OUT are the same file", kExportUsage);
    // The format follows OUT's extension and is checked before IN.wav is opened.
    if (!formats::ExportFormatFor(out))
        return Usage("the extension of " + out + " names no format Korvi writes; it writes " +
                         formats::ExportExtensions(),
                     kExportUsage);
    if (!CheckInputWave(prompter, in)) return kExitInput;
    return ExportOne(prompter, in, out, tags);
}

// Exactly one WAV name and exactly one of three sources of markers are accepted; every marker is
// measured against that file's data size.
int CmdCue(int argc, char** argv) {
    std::string markersText, markersFile, sheetPath;
    std::vector<std::string> positional;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--markers" || a == "--markers-file" || a == "--read") {
            if (i + 1 >= argc) return Usage(a + " needs a value", kCueUsage);
            (a == "--markers" ? markersText : a == "--read" ? sheetPath : markersFile) = argv[++i];
        } else if (a.rfind("--", 0) == 0) {
            return Usage("cue has no option " + a, kCueUsage);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 1) return Usage("cue takes one FILE.wav", kCueUsage);
    // Each bool counts as 0 or 1, so the sum is the number of sources given; an empty value such
    // as --markers "" counts as not given.
    if (!markersText.empty() + !markersFile.empty() + !sheetPath.empty() != 1)
        return Usage("cue takes one of --markers, --markers-file and --read", kCueUsage);
    const std::string& wav = positional[0];
    platform::CliPrompter prompter(platform::CliPrompter::Policy::None);
    if (!CheckInputWave(prompter, wav)) return kExitInput;
    uint32_t bytes = 0, rate = 0;
    int channels = 0;
    if (wavefile::GetWaveInfo(&prompter, wav, bytes, channels, rate) != 0) return kExitInput;
    // Bytes per sample frame at two bytes a sample: a stereo file gives 4, and positions are
    // turned into data bytes with it.
    const int blockAlign = channels * 2;

    if (!sheetPath.empty()) {
        std::ifstream in(sheetPath);
        if (!in) {
            Say("cannot read the CUE sheet " + sheetPath + ": " + std::strerror(errno));
            return kExitInput;
        }
        std::stringstream text;
        // The whole sheet is read into memory and parsed as one string.
        text << in.rdbuf();
        std::vector<uint64_t> markers;
        std::string why;
        if (!formats::ReadCueSheet(text.str(), blockAlign, rate, markers, why)) {
            Say("cannot read the CUE sheet " + sheetPath + ": " + why);
            return kExitInput;
        }
        // Markers are printed one per line, in data bytes, the same form --markers-file reads
        // back.
        for (uint64_t m : markers) std::printf("%llu\n", static_cast<unsigned long long>(m));
        return kExitOk;
    }

    // Positions separated by commas, or one per line in a list such as
    // apply mark-silence prints ("-" reads standard input).
    std::vector<std::string> items;
    if (!markersText.empty()) {
        std::stringstream list(markersText);
        // Splitting at commas keeps an empty item between two commas, which ParsePosition then
        // judges; a trailing comma adds no item.
        for (std::string item; std::getline(list, item, ',');) items.push_back(item);
    } else {
        std::ifstream file;
        if (markersFile != "-") {
            file.open(markersFile);
            if (!file) {
                Say("cannot read the marker list " + markersFile + ": " + std::strerror(errno));
                return kExitInput;
            }
        }
        // "-" leaves the file stream unopened and reads standard input instead.
        std::istream& list = markersFile == "-" ? std::cin : file;
        for (std::string item; std::getline(list, item);)
            if (item.find_first_not_of(" \t\r") != std::string::npos) items.push_back(item);
    }
    std::vector<uint64_t> markers;
    // Each item is a copy, so trimming leaves items untouched; a trailing \r is dropped as well,
    // so lists with CRLF line ends parse.
    for (std::string item : items) {
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.erase(0, 1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\r' || item.back() == '\t')) item.pop_back();
        uint64_t at = 0;
        std::string why;
        if (!ParsePosition(item, channels, rate, at, why)) return Usage("marker '" + item + "': " + why, kCueUsage);
        // A marker equal to the data size, the very end, is allowed; only positions beyond it are
        // refused.
        if (at > bytes)
            return Usage("marker " + item + " lies past the end of " + wav + " (" +
                             DescribePosition(bytes, channels, rate) + ")",
                         kCueUsage);
        markers.push_back(at);
    }
    std::string sheet, why;
    // The sheet names the WAV by its file name alone, without the folder part.
    if (!formats::MakeCueSheet(std::filesystem::path(wav).filename().string(), markers, blockAlign, rate, sheet, why)) {
        Say("cannot make a CUE sheet for " + wav + ": " + why);
        return kExitFailed;
    }
    std::fputs(sheet.c_str(), stdout);
    // A failing flush, for example a full disk or a closed pipe, is reported as an output failure
    // rather than success.
    if (std::fflush(stdout) != 0) return kExitOutput;
    return kExitOk;
}

}  // namespace korvi::cli

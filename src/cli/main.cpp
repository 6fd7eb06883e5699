// korvi-batch: the engine and kernels from the command line.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "audio/devices.h"
#include "audio/playback.h"
#include "cli/audio_commands.h"
#include "cli/batch_operations.h"
#include "cli/cli_common.h"
#include "cli/edit_commands.h"
#include "cli/format_commands.h"
#include "cli/preset_commands.h"
#include "cli/progress_line.h"
#include "cli/restoration_commands.h"
#include "commands/edit_commands.h"
#include "engine/run_filter.h"
#include "engine/run_messages.h"
#include "operations/operation_table.h"
#include "platform/event_loop.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "wavefile/block_stream.h"
#include "wavefile/edit_intent.h"
#include "wavefile/wave_file.h"

using namespace korvi;

namespace {

// The fixed help text is followed by every operation that is not hidden and by the exit-status
// help; --help sends it to stdout, while a missing command sends it to stderr.
void Usage(std::FILE* out) {
    std::fputs(
        "usage: korvi-batch [--quiet | --verbose] COMMAND ...\n"
        "  korvi-batch info FILE                 channels=C rate=R bytes=B ms=M\n"
        "  korvi-batch describe [OPERATION]      the operations, or one operation's settings\n"
        "                                        (korvi-batch help OPERATION says the same)\n"
        "  korvi-batch apply OPERATION [options] SOURCE DEST\n"
        "      --set NAME=VALUE      one setting by name, in the units describe shows (repeat it)\n"
        "      --preset NAME         a stored preset, or one that comes with Korvi\n"
        "      --presets-file PATH   another presets file\n"
        "      --values v1,...       the stored values in record order, as a presets file holds them\n"
        "      --start POS --end POS the range of the source (default: all of it)\n"
        "      --sync                write into DEST at the range's own position\n"
        "      --bypass              pass the source through unprocessed\n"
        "      --yes | --no          answer the questions (overwrite DEST, append in sync mode)\n"
        "      --preview [--loop]    play the processed range instead of writing DEST\n"
        "  korvi-batch apply mark-silence --set threshold=-40dB SOURCE   one marker position per line\n"
        "  korvi-batch presets list [OPERATION] | show OPERATION NAME\n"
        "  korvi-batch presets save OPERATION NAME [--set ...] [--yes] | delete OPERATION NAME --yes\n"
        "  korvi-batch make-waves [--freq F] [--length SECONDS] [--amp DB]\n"
        "      [--shape sine|square|noise] [--sweep STOP] OUT\n"
        "  korvi-batch edit [--yes | --no] COMMAND ARGS   (cut, copy, insert, mix, reverse, gain,\n"
        "      interpolate, normalize, chop: korvi-batch edit for details)\n"
        "  korvi-batch play FILE [--start POS] [--end POS] [--device N]\n"
        "  korvi-batch record OUT --seconds S [--rate R] [--mono] [--device N]\n"
        "  korvi-batch devices\n"
        "  korvi-batch playlist show FILE.wls | playlist create OUT.wls FILE...\n"
        "  korvi-batch import IN OUT.wav [--rate R] [--yes | --no]\n"
        "      any file libsndfile reads (FLAC, AIFF, 24-bit, float, RF64...) as a 16-bit PCM WAV\n"
        "  korvi-batch export IN.wav OUT [--tag KEY=VALUE]... [--yes | --no]\n"
        "      to the format OUT's extension names: flac, wav, aiff, w64, rf64, caf, au, ogg, opus, mp3\n"
        "      tags: title, artist, album, tracknumber, comment, date, genre, copyright\n"
        "  korvi-batch export --playlist LIST.wls FOLDER | --tracks FOLDER FILE.wav... [--format EXT]\n"
        "      an album: numbered tracks tagged with their number, title and the album's name\n"
        "  korvi-batch cue FILE.wav --markers POS,POS,... | --markers-file LIST   a CUE sheet on stdout\n"
        "  korvi-batch cue FILE.wav --read SHEET.cue     the sheet's track starts, in data bytes\n"
        "positions (POS): 12.5s seconds, 1:02.5 minutes and seconds, 5512f sample frames, or data bytes\n"
        "options go before or after the operation or file names; --quiet: no progress and no notes,\n"
        "--verbose: the sound system's own messages too\n"
        "operations:",
        out);
    for (const auto& op : operations::ProgramOperations())
        if (!op.hidden) std::fprintf(out, " %s", op.name);
    std::fputs("\n", out);
    std::fputs(cli::kExitStatusHelp, out);
}

// Prints the message and a pointer to --help on stderr; the returned kExitUsage lets callers end
// with a single return.
int UsageError(const std::string& text) {
    cli::Say(text);
    std::fputs("(korvi-batch --help lists the commands and options)\n", stderr);
    return cli::kExitUsage;
}

// Accepts only a whole base-10 number filling the entire text: "12x" and "" fail on end, and
// values beyond long long fail through errno.
bool ParseInt64(const char* text, int64_t& out) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (errno || end == text || *end) return false;
    out = v;
    return true;
}

// Splits at commas and strips only leading spaces, so "1, 2,3" gives {1,2,3}, while "1,,2", "1,"
// and "1 ,2" fail because an item is empty or keeps a trailing space.
bool ParseIntList(const std::string& text, std::vector<int>& out) {
    out.clear();
    size_t at = 0;
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        while (!item.empty() && item.front() == ' ') item.erase(0, 1);
        int64_t v;
        // Values outside int range are refused, not truncated, before the narrowing cast.
        if (!ParseInt64(item.c_str(), v) || v < INT32_MIN || v > INT32_MAX) return false;
        out.push_back(static_cast<int>(v));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return !out.empty();
}

// Prints one line of key=value pairs; the file is checked before GetWaveInfo runs, so a bad file
// gets the same message as in the other commands.
int CmdInfo(int argc, char** argv) {
    if (argc != 1) return UsageError("info takes one FILE");
    platform::CliPrompter prompter(platform::CliPrompter::Policy::None);
    if (!cli::CheckInputWave(prompter, argv[0])) return cli::kExitInput;
    uint32_t bytes = 0, rate = 0;
    int channels = 0;
    if (wavefile::GetWaveInfo(&prompter, argv[0], bytes, channels, rate) != 0) return cli::kExitInput;
    std::printf("channels=%d rate=%u bytes=%u ms=%lld\n", channels, rate, bytes,
                static_cast<long long>(wavefile::WaveDurationMs(bytes, channels, rate)));
    return cli::kExitOk;
}

const engine::Operation* FindOperationOrSay(const std::string& name) {
    // Hidden operations run (for benchmarks and tests) but are not offered.
    const engine::Operation* op = operations::FindProgramOperation(name);
    // Unknown names print a message here, so callers only need to return kExitUsage.
    if (!op) cli::Say("unknown operation '" + name + "'; korvi-batch describe lists them");
    return op;
}

// With no word it lists the operations; with one it prints that operation's settings help.
int CmdDescribe(int argc, char** argv) {
    if (argc == 0) {
        cli::PrintOperationList(stdout);
        return cli::kExitOk;
    }
    if (argc != 1) return UsageError("describe takes at most one OPERATION");
    const engine::Operation* op = FindOperationOrSay(argv[0]);
    if (!op) return cli::kExitUsage;
    cli::PrintOperationHelp(*op, stdout);
    return cli::kExitOk;
}

// Options that take a value, for every operation: how the operation's own name
// is found among options given before it.
bool TakesValue(const std::string& option) {
    // Every operation's extra options count, not only the chosen one's, because this runs before
    // the operation's name has been found.
    static const std::set<std::string> common = {"--values", "--preset", "--presets-file", "--start", "--end", "--set"};
    if (common.count(option)) return true;
    for (const auto& op : operations::ProgramOperations())
        for (const auto& o : op.extraOptions)
            if (option == "--" + o) return true;
    return false;
}

// Two passes over the words: the first finds the operation's name by skipping options and their
// values, and the second parses everything else, so options may come before or after the name.
int CmdApply(int argc, char** argv) {
    int opIndex = -1;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--", 0) == 0) {
            // Skipping the value keeps a word such as the 5s in "--start 5s" from being taken as
            // the operation's name.
            if (TakesValue(a)) ++i;
            continue;
        }
        opIndex = i;
        break;
    }
    if (opIndex < 0) return UsageError("apply needs an OPERATION; korvi-batch describe lists them");
    const engine::Operation* op = FindOperationOrSay(argv[opIndex]);
    if (!op) return cli::kExitUsage;
    cli::ApplyOptions options;
    options.operation = op->name;
    engine::RunRequest request;
    std::string startText, endText;
    auto policy = platform::CliPrompter::Policy::None;
    bool bypass = false, preview = false, loopPreview = false;
    std::vector<std::string> positional;
    for (int i = 0; i < argc; ++i) {
        if (i == opIndex) continue;
        const std::string a = argv[i];
        const char* value = nullptr;
        // value stays null for flags; every branch that reads value belongs to an option
        // TakesValue accepts, so it is set there.
        if (a.rfind("--", 0) == 0 && TakesValue(a)) {
            if (i + 1 >= argc) return UsageError(a + " needs a value");
            value = argv[++i];
        }
        if (a == "--values") {
            std::vector<int> values;
            if (!ParseIntList(value, values))
                return UsageError("--values takes comma-separated whole numbers, not '" + std::string(value) + "'");
            options.values = values;
        } else if (a == "--set") {
            const std::string text = value;
            const auto eq = text.find('=');
            if (eq == std::string::npos || eq == 0)
                return UsageError("--set takes NAME=VALUE, not '" + text + "'");
            options.sets.emplace_back(text.substr(0, eq), text.substr(eq + 1));
        } else if (a == "--preset") {
            options.preset = value;
        } else if (a == "--presets-file") {
            // A relative name means here, as on any command line (the settings
            // layer would otherwise look for it in the home directory).
            std::error_code ec;
            // If absolute() fails the name is kept as given.
            const auto full = std::filesystem::absolute(value, ec);
            options.presetsFile = ec ? std::string(value) : full.string();
        } else if (a == "--start") {
            startText = value;
        } else if (a == "--end") {
            endText = value;
        } else if (a == "--sync") {
            request.sync = true;
        } else if (a == "--yes") {
            policy = platform::CliPrompter::Policy::Yes;
        } else if (a == "--no") {
            policy = platform::CliPrompter::Policy::No;
        } else if (a == "--bypass") {
            bypass = true;
        } else if (a == "--preview") {
            preview = true;
        } else if (a == "--loop") {
            loopPreview = true;
        } else if (a == "--keep-residue") {
            options.keepResidue = true;
        } else if (a == "--help" || a == "-h") {
            cli::PrintOperationHelp(*op, stdout);
            return cli::kExitOk;
        } else if (a.rfind("--", 0) == 0) {
            const std::string name = a.substr(2);
            bool isOption = false, isFlag = false;
            // The chosen operation's extra flags are stored as "1" and its extra options with
            // their value; any other -- word, including another operation's option, is refused.
            for (const auto& o : op->extraOptions) isOption |= o == name;
            for (const auto& f : op->extraFlags) isFlag |= f == name;
            if (isFlag)
                options.extra[name] = "1";
            else if (isOption)
                options.extra[name] = value;
            else
                return UsageError("unknown option '" + a + "' for " + op->name);
        } else {
            positional.push_back(a);
        }
    }
    if (options.values && options.preset) return UsageError("give --values or --preset, not both");
    // A preview writes nothing, so it takes SOURCE only even for an operation that writes DEST.
    const bool writes = op->writesDestination && !preview;
    if (positional.size() != (writes ? 2u : 1u)) {
        if (writes) return UsageError(std::string("apply ") + op->name + " needs SOURCE and DEST");
        return UsageError(std::string(op->name) + (preview ? " --preview" : "") + " takes SOURCE only");
    }

    platform::QueueEventLoop loop;
    platform::CliPrompter prompter(policy);
    platform::Settings settings;
    engine::Services services{loop, prompter, settings};

    // The settings first: a mistake in them is found before any file is read.
    cli::SourceInfo source;
    // The source is probed with no prompter so nothing is said yet; its error is only reported
    // after the settings have been prepared and accepted.
    const int sourceRc =
        wavefile::GetWaveInfo(nullptr, positional[0], source.dataBytes, source.channels, source.rate);
    cli::PreparedRun prepared;
    if (!cli::PrepareOperation(*op, options, source, prepared, prompter)) return cli::kExitUsage;
    if (sourceRc != wavefile::kWaveOk) {
        // The error code is reported only when CheckInputWave, which says its own message on
        // failure, passes; this keeps one message per failure.
        if (cli::CheckInputWave(prompter, positional[0])) wavefile::ReportWaveFileError(prompter, sourceRc);
        return cli::kExitInput;
    }
    if (writes) {
        const auto& entry = engine::RunMessageEntry(engine::kRunMsgCannotWriteOutput);
        if (!cli::CheckOutputPath(prompter, positional[1], entry.text, entry.caption)) return cli::kExitOutput;
    }
    // Positions in the source's own format.
    for (auto [text, target, name] : {std::tuple{&startText, &request.start, "--start"},
                                      std::tuple{&endText, &request.end, "--end"}}) {
        if (text->empty()) continue;
        uint64_t bytes = 0;
        std::string why;
        if (!cli::ParsePosition(*text, source.channels, source.rate, bytes, why))
            return UsageError(std::string(name) + ": " + why);
        if (bytes > UINT32_MAX) return UsageError(std::string(name) + " " + *text + " is past any wave file's end");
        *target = static_cast<int64_t>(bytes);
    }
    // Skipped for an empty source, which the range check below refuses with its own message.
    if (request.start > 0 && request.start >= source.dataBytes && source.dataBytes > 0)
        return UsageError("--start " + startText + " is at or past the end of " + positional[0] + ", " +
                          cli::DescribePosition(source.dataBytes, source.channels, source.rate));
    // The range follows the edits' rule: an END of 0 is the end of the data,
    // and an empty or backwards range is refused before anything is written.
    if (prepared.sourceIsRead) {
        // An END of 0 means the end of the data and a larger END is clamped: with 1000 data bytes
        // and start 400, END 0 gives 1000 and is run, while END 300 is refused as backwards.
        const int64_t end = request.end == 0 ? source.dataBytes : std::min<int64_t>(request.end, source.dataBytes);
        std::string refusal;
        if (source.dataBytes == 0)
            refusal = positional[0] + " holds no samples. Nothing was written.";
        else if (end <= request.start)
            refusal = "The range " + std::to_string(request.start) + " to " + std::to_string(end) + " of " +
                      positional[0] + " is empty or backwards. Nothing was written.";
        if (!refusal.empty()) {
            prompter.Message(refusal, commands::kAppCaption, platform::Icon::Warning);
            return cli::kExitFailed;
        }
    }
    request.type = prepared.type;
    // A negative mode from the prepared run leaves the choice to the source's channel count.
    request.channelMode = prepared.channelMode >= 0 ? prepared.channelMode : (source.channels == 2 ? 3 : 0);
    request.params = prepared.params;
    request.source = positional[0];
    request.destination = positional.size() == 2 ? positional[1] : std::string();
    request.model = prepared.model.get();
    request.preview = preview;
    // These engine globals carry --bypass and --keep-residue into the run.
    engine::gRun.bypass = bypass ? 1 : 0;
    engine::gRun.keepResidue = options.keepResidue ? 1 : 0;

    if (preview) {
        audio::InstallPortAudio();
        audio::LoadAudioSettings(settings);
        audio::SetPreviewLoopOverride(loopPreview ? 1 : 0);
        // A preview with no output device stops before the run and prints advice about the sound
        // server.
        if (audio::CountOutputDevices() == 0) {
            prompter.Message("NO AUDIO OUTPUT DEVICE is available.", "Wave open device", platform::Icon::Warning);
            cli::Say(cli::SoundServerAdvice());
            return cli::kExitAudio;
        }
    }
    // While the watch lives, Ctrl-C is routed through the loop to audio::StopCommand, which ends a
    // run or a preview.
    cli::InterruptWatch watch(loop, [] { audio::StopCommand(); });
    int result = 0, savedErrno = 0;
    {
        cli::ProgressLine progress(loop);
        // errno is cleared before the run and saved right after, so the write-failure reason below
        // comes from the run itself; the progress line ends with its block, before any message is
        // printed.
        errno = 0;
        result = engine::RunOperationOnFiles(services, request);
        savedErrno = errno;
    }
    // A preview ends when the user stops it: that is its normal end.
    if (preview && watch.Interrupted()) {
        cli::Note("result=" + std::to_string(result));
        return cli::kExitOk;
    }
    // For a preview, completion is the playback's own flag; for a written run it is the engine's.
    const bool completed = result == 0 && (preview ? audio::LastPreviewCompleted() : engine::gRun.completed);
    // The after-run step is called whether or not the run completed and gets the completed flag to
    // decide for itself.
    if (prepared.afterRun) prepared.afterRun(services, prepared.model.get(), request.sync, completed);
    if (wavefile::gStream.clip) cli::Note("clipped=1");
    if (completed) {
        cli::Note("result=0");
        return cli::kExitOk;
    }
    // Cancelled, or a question answered No: the run's 0 would read as success.
    if (result == engine::kRunOk) {
        cli::Say(watch.Interrupted() ? "interrupted" : "cancelled; nothing more was written");
        return cli::kExitCancelled;
    }
    // The extra reason messages are printed before the numeric result note, and only for the two
    // failures they explain.
    if (result == engine::kRunWriteFailed && !request.destination.empty())
        (void)cli::SayWriteReason(request.destination, savedErrno);
    if (result == engine::kRunSourceFailed) (void)cli::SayInputReason(request.source);
    cli::Note("result=" + std::to_string(result));
    switch (result) {
    case engine::kRunSourceFailed: return cli::kExitInput;
    case engine::kRunWriteFailed: return cli::kExitOutput;
    // Both memory failures share the memory exit status; any other code is a general failure.
    case engine::kRunNoMemory:
    case engine::kRunNoBuffer: return cli::kExitMemory;
    default: return cli::kExitFailed;
    }
}

}  // namespace

// The verbosity flags are removed wherever they appear, the last one winning, and the remaining
// words are passed on with the command's name taken off.
static int Dispatch(std::vector<char*> args) {
    // Loudness applies to every command, wherever it is given.
    std::vector<char*> rest;
    for (char* a : args) {
        if (!std::strcmp(a, "--quiet") || !std::strcmp(a, "-q"))
            cli::SetVerbosity(cli::Verbosity::Quiet);
        else if (!std::strcmp(a, "--verbose") || !std::strcmp(a, "-v"))
            cli::SetVerbosity(cli::Verbosity::Verbose);
        else
            rest.push_back(a);
    }
    // The sound system's own probing messages are silenced unless --verbose was given.
    audio::SetQuietAudioProbing(!cli::Verbose());
    if (rest.empty()) {
        Usage(stderr);
        return cli::kExitUsage;
    }
    const std::string cmd = rest[0];
    if (cmd == "--help" || cmd == "-h") {
        Usage(stdout);
        return cli::kExitOk;
    }
    // Under a file-size limit a write past it must fail like a full disk and
    // be reported, not end the process in silence.
    std::signal(SIGXFSZ, SIG_IGN);
    // The operations are registered before any command runs, since apply, describe and the usage
    // list all look them up.
    operations::RegisterProgramOperations();
    const int argc = static_cast<int>(rest.size()) - 1;
    char** argv = rest.data() + 1;
    if (cmd == "info") return CmdInfo(argc, argv);
    if (cmd == "apply") return CmdApply(argc, argv);
    if (cmd == "describe" || cmd == "help") return CmdDescribe(argc, argv);
    if (cmd == "presets") return cli::CmdPresets(argc, argv);
    if (cmd == "devices") return cli::CmdDevices(argc, argv);
    if (cmd == "play") return cli::CmdPlay(argc, argv);
    if (cmd == "record") return cli::CmdRecord(argc, argv);
    if (cmd == "make-waves") return cli::CmdMakeWaves(argc, argv);
    if (cmd == "edit") return cli::CmdEdit(argc, argv);
    if (cmd == "playlist") return cli::CmdPlaylist(argc, argv);
    if (cmd == "import") return cli::CmdImport(argc, argv);
    if (cmd == "export") return cli::CmdExport(argc, argv);
    if (cmd == "cue") return cli::CmdCue(argc, argv);
    return UsageError("unknown command '" + cmd + "'");
}

int main(int argc, char** argv) {
    // An edit interrupted in an earlier run is put right when its file is next
    // opened; say so the way every other message is said.
    wavefile::SetRecoveryNotice([](const std::string&, const std::string& text) {
        platform::CliPrompter prompter(platform::CliPrompter::Policy::None);
        prompter.Message(text, "Korvi", platform::Icon::Information);
    });
    // Running out of memory stops the command with a message instead of an
    // abort. The text is a constant: nothing more can be allocated here.
    try {
        // argv[0], the program's name, is left out of the words passed on.
        return Dispatch(std::vector<char*>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        std::fputs("korvi-batch: out of memory. The command was stopped; files it had not yet changed are as they "
                   "were.\n",
                   stderr);
        return cli::kExitMemory;
    }
}

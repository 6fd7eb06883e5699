// korvi-batch: the engine and kernels from the command line.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "audio/playback.h"
#include "cli/audio_commands.h"
#include "cli/batch_operations.h"
#include "cli/edit_commands.h"
#include "cli/restoration_commands.h"
#include "commands/edit_commands.h"
#include "operations/operation_table.h"
#include "engine/run_filter.h"
#include "platform/event_loop.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "wavefile/block_stream.h"
#include "wavefile/edit_intent.h"
#include "wavefile/wave_file.h"

using namespace korvi;

namespace {

void Usage() {
    std::fputs(
        "usage:\n"
        "  korvi-batch info FILE\n"
        "  korvi-batch apply OPERATION [options] SOURCE DEST\n"
        "      --values v1,...,v11   the dialog's preset record\n"
        "      --preset NAME         a stored preset (--presets-file PATH to name the file)\n"
        "      --start BYTES --end BYTES   the range of the source (data bytes)\n"
        "      --sync                write into DEST at the range's own position\n"
        "      --bypass              pass the source through unprocessed\n"
        "      --yes | --no          answer every question\n"
        "      --preview [--loop]    play the processed range instead of writing DEST\n"
        "  korvi-batch apply mark-silence --values THRESH,LENGTH SOURCE\n"
        "      prints one marker position (data bytes) per line\n"
        "  korvi-batch help OPERATION   (or apply OPERATION --help): its values, ranges and options\n"
        "  korvi-batch make-waves [--freq F] [--length SECONDS] [--amp DB]\n"
        "      [--shape sine|square|noise] [--sweep STOP] OUT\n"
        "  korvi-batch play FILE [--start B] [--end B] [--device N]\n"
        "  korvi-batch record OUT --seconds S [--rate R] [--mono] [--device N]\n"
        "  korvi-batch devices\n"
        "  korvi-batch edit [--yes | --no] COMMAND ARGS   (cut, copy, insert, mix, reverse, gain,\n"
        "      interpolate, normalize, chop: korvi-batch edit for details)\n"
        "  korvi-batch playlist show FILE.wls | playlist create OUT.wls FILE...\n"
        "operations:",
        stderr);
    for (const auto& op : operations::ProgramOperations())
        if (!op.hidden) std::fprintf(stderr, " %s", op.name);
    std::fputs("\n", stderr);
}

bool ParseInt64(const char* text, int64_t& out) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (errno || end == text || *end) return false;
    out = v;
    return true;
}

bool ParseIntList(const std::string& text, std::vector<int>& out) {
    out.clear();
    size_t at = 0;
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        int64_t v;
        if (!ParseInt64(item.c_str(), v) || v < INT32_MIN || v > INT32_MAX) return false;
        out.push_back(static_cast<int>(v));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return !out.empty();
}

int CmdInfo(int argc, char** argv) {
    if (argc != 1) {
        Usage();
        return 2;
    }
    platform::CliPrompter prompter(platform::CliPrompter::Policy::None);
    uint32_t bytes = 0, rate = 0;
    int channels = 0;
    int rc = wavefile::GetWaveInfo(&prompter, argv[0], bytes, channels, rate);
    if (rc != 0) return rc;
    std::printf("channels=%d rate=%u bytes=%u ms=%lld\n", channels, rate, bytes,
                static_cast<long long>(wavefile::WaveDurationMs(bytes, channels, rate)));
    return 0;
}

const engine::Operation* FindOperationOrSay(const char* name) {
    const engine::Operation* op = operations::FindProgramOperation(name);
    if (!op) {
        std::fprintf(stderr, "korvi-batch: unknown operation '%s'\n", name);
        Usage();
    }
    return op;
}

int CmdHelp(int argc, char** argv) {
    if (argc != 1) {
        Usage();
        return argc == 0 ? 0 : 2;
    }
    const engine::Operation* op = FindOperationOrSay(argv[0]);
    if (!op) return 2;
    cli::PrintOperationHelp(*op, stdout);
    return 0;
}

int CmdApply(int argc, char** argv) {
    if (argc < 1) {
        Usage();
        return 2;
    }
    const engine::Operation* op = FindOperationOrSay(argv[0]);
    if (!op) return 2;
    cli::ApplyOptions options;
    options.operation = argv[0];
    engine::RunRequest request;
    auto policy = platform::CliPrompter::Policy::None;
    bool bypass = false;
    bool preview = false, loopPreview = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto needValue = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "korvi-batch: %s needs a value\n", what);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--values") {
            const char* v = needValue("--values");
            std::vector<int> values;
            if (!v || !ParseIntList(v, values) || values.size() > 11) {
                std::fprintf(stderr, "korvi-batch: --values takes up to eleven comma-separated integers\n");
                return 2;
            }
            options.values = values;
        } else if (a == "--preset") {
            const char* v = needValue("--preset");
            if (!v) return 2;
            options.preset = v;
        } else if (a == "--presets-file") {
            const char* v = needValue("--presets-file");
            if (!v) return 2;
            // A relative name means here, as on any command line (the settings
            // layer would otherwise look for it in the home directory).
            std::error_code ec;
            const auto full = std::filesystem::absolute(v, ec);
            options.presetsFile = ec ? std::string(v) : full.string();
        } else if (a == "--start" || a == "--end") {
            const char* v = needValue(a.c_str());
            int64_t n;
            if (!v || !ParseInt64(v, n) || n < 0 || n > UINT32_MAX) {
                std::fprintf(stderr, "korvi-batch: %s takes a byte offset\n", a.c_str());
                return 2;
            }
            (a == "--start" ? request.start : request.end) = n;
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
        } else if (a == "--help") {
            cli::PrintOperationHelp(*op, stdout);
            return 0;
        } else if (a.rfind("--", 0) == 0) {
            std::string name = a.substr(2);
            bool isOption = false, isFlag = false;
            for (const auto& o : op->extraOptions) isOption |= o == name;
            for (const auto& f : op->extraFlags) isFlag |= f == name;
            if (isFlag) {
                options.extra[name] = "1";
            } else if (isOption) {
                const char* v = needValue(a.c_str());
                if (!v) return 2;
                options.extra[name] = v;
            } else {
                std::fprintf(stderr, "korvi-batch: unknown option '%s' for %s\n", a.c_str(), op->name);
                return 2;
            }
        } else {
            positional.push_back(a);
        }
    }
    if (positional.empty() || positional.size() > 2) {
        std::fprintf(stderr, "korvi-batch: apply needs SOURCE and DEST\n");
        return 2;
    }

    platform::QueueEventLoop loop;
    platform::CliPrompter prompter(policy);
    platform::Settings settings;
    engine::Services services{loop, prompter, settings};

    cli::SourceInfo source;
    const int sourceRc =
        wavefile::GetWaveInfo(nullptr, positional[0], source.dataBytes, source.channels, source.rate);
    cli::PreparedRun prepared;
    if (!cli::PrepareOperation(*op, options, source, prepared, prompter)) {
        std::fprintf(stderr, "result=%d\n", -1);
        return 1;
    }
    // An operation that writes nothing takes the source alone.
    if (positional.size() != (prepared.sourceIsRead && !preview ? 2u : 1u)) {
        if (prepared.sourceIsRead && !preview)
            std::fprintf(stderr, "korvi-batch: apply needs SOURCE and DEST\n");
        else
            std::fprintf(stderr, "korvi-batch: %s takes SOURCE only\n", op->name);
        return 2;
    }
    // The run would be set up for a source of no channels: an unreadable one
    // stops here, with the wave layer's message and the run's code for it.
    if (sourceRc != wavefile::kWaveOk) {
        wavefile::ReportWaveFileError(prompter, sourceRc);
        std::fprintf(stderr, "result=%d\n", engine::kRunSourceFailed);
        return engine::kRunSourceFailed;
    }
    // The range follows the edits' rule: an END of 0 is the end of the data,
    // and an empty or backwards range is refused before anything is written.
    if (prepared.sourceIsRead) {
        const int64_t end = request.end == 0 ? source.dataBytes : std::min<int64_t>(request.end, source.dataBytes);
        std::string refusal;
        if (source.dataBytes == 0)
            refusal = positional[0] + " holds no samples. Nothing was written.";
        else if (end <= request.start && request.start < source.dataBytes)  // a start past the end: the seek says so
            refusal = "The range " + std::to_string(request.start) + " to " + std::to_string(end) + " of " +
                      positional[0] + " is empty or backwards. Nothing was written.";
        if (!refusal.empty()) {
            prompter.Message(refusal, commands::kAppCaption, platform::Icon::Warning);
            std::fprintf(stderr, "result=%d\n", engine::kRunRefused);
            return engine::kRunRefused;
        }
    }
    request.type = prepared.type;
    request.channelMode = prepared.channelMode >= 0 ? prepared.channelMode : (source.channels == 2 ? 3 : 0);
    request.params = prepared.params;
    request.source = positional[0];
    request.destination = positional.size() == 2 ? positional[1] : std::string();
    request.model = prepared.model.get();
    request.preview = preview;
    engine::gRun.bypass = bypass ? 1 : 0;
    engine::gRun.keepResidue = options.keepResidue ? 1 : 0;

    if (preview) {
        audio::InstallPortAudio();
        audio::LoadAudioSettings(settings);
        audio::SetPreviewLoopOverride(loopPreview ? 1 : 0);
    }
    cli::InterruptWatch watch(loop, [] { audio::StopCommand(); });
    int result = engine::RunOperationOnFiles(services, request);
    // A preview ends when the user stops it: that is its normal end.
    if (preview && watch.Interrupted()) {
        std::fprintf(stderr, "result=%d\n", result);
        return 0;
    }
    bool completed = result == 0 && (preview ? audio::LastPreviewCompleted() : engine::gRun.completed);
    if (prepared.afterRun) prepared.afterRun(services, prepared.model.get(), request.sync, completed);
    if (wavefile::gStream.clip) std::fprintf(stderr, "clipped=1\n");
    std::fprintf(stderr, "result=%d\n", result);
    return completed ? 0 : (result ? result : 1);
}

}  // namespace

static int Dispatch(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        Usage();
        return argc < 2 ? 2 : 0;
    }
    // Under a file-size limit a write past it must fail like a full disk and
    // be reported, not end the process in silence.
    std::signal(SIGXFSZ, SIG_IGN);
    operations::RegisterProgramOperations();
    std::string cmd = argv[1];
    if (cmd == "info") return CmdInfo(argc - 2, argv + 2);
    if (cmd == "apply") return CmdApply(argc - 2, argv + 2);
    if (cmd == "help") return CmdHelp(argc - 2, argv + 2);
    if (cmd == "devices") return cli::CmdDevices(argc - 2, argv + 2);
    if (cmd == "play") return cli::CmdPlay(argc - 2, argv + 2);
    if (cmd == "record") return cli::CmdRecord(argc - 2, argv + 2);
    if (cmd == "make-waves") return cli::CmdMakeWaves(argc - 2, argv + 2);
    if (cmd == "edit") return cli::CmdEdit(argc - 2, argv + 2);
    if (cmd == "playlist") return cli::CmdPlaylist(argc - 2, argv + 2);
    std::fprintf(stderr, "korvi-batch: unknown command '%s'\n", cmd.c_str());
    Usage();
    return 2;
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
        return Dispatch(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("korvi-batch: out of memory. The command was stopped; files it had not yet changed are as they "
                   "were.\n",
                   stderr);
        return 1;
    }
}

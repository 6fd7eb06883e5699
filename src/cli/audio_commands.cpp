/*
 * Runs the devices, play and record commands of korvi-batch and the Ctrl-C handling they share. A
 * command parses its arguments, checks the file, installs PortAudio and loads the audio settings.
 * It then drives a QueueEventLoop until the device closes or, for recording, enough bytes arrive.
 * InterruptWatch sends SIGINT through a pipe held in globals to a watcher thread, which posts the
 * stop so that it runs on the loop's thread. Failures reported inside the audio calls are seen
 * through a prompter that counts its messages.
 */
#include "cli/audio_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>

#include "audio/devices.h"
#include "audio/playback.h"
#include "audio/recorder.h"
#include "cli/cli_common.h"
#include "engine/audio_state.h"
#include "platform/event_loop.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "wavefile/wave_file.h"

namespace korvi::cli {
namespace {

// The read end is [0] and the write end is [1]; both are -1 when no watch holds them.
int gInterruptPipe[2] = {-1, -1};
// The SIGINT action that was in place before the watch; the destructor puts it back.
struct sigaction gOldAction {};

extern "C" void OnSigint(int) {
    // write may change errno, and the handler can interrupt any code, so errno is saved and
    // restored.
    const int saved = errno;
    const char c = 'i';
    // Only a single write of one byte happens in the handler; the watcher thread does the rest.
    // The result is ignored because nothing useful can be done about a failure here.
    [[maybe_unused]] ssize_t n = ::write(gInterruptPipe[1], &c, 1);
    ::signal(SIGINT, SIG_DFL);
    errno = saved;
}

// Counts what it shows, so a command knows a failure was reported.
class CountingPrompter final : public platform::ForwardingPrompter {
public:
    explicit CountingPrompter(platform::Prompter& inner) : ForwardingPrompter(inner) {}
    int Count() const { return count_; }
    void Message(const std::string& text, const std::string& caption, platform::Icon icon) override {
        // Only Message is counted by this class.
        ++count_;
        inner_.Message(text, caption, icon);
    }

private:
    int count_ = 0;
};

bool ParseNumber(const char* text, double& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text, &end);
    // True only when the whole text is a number in range: empty text, trailing characters and an
    // ERANGE result all fail. strtod still accepts leading blanks.
    return !errno && end != text && !*end;
}

bool ParseInt(const char* text, long long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(text, &end, 10);
    // The same rule for a base-10 integer: "12" passes, while "12x", "" and values beyond long
    // long fail.
    return !errno && end != text && !*end;
}

}  // namespace

InterruptWatch::InterruptWatch(platform::EventLoop& loop, std::function<void()> onInterrupt) {
    // If the pipe cannot be made, no thread starts and no handler is installed. The destructor
    // then finds an unjoinable thread and does nothing.
    if (::pipe2(gInterruptPipe, O_CLOEXEC) != 0) return;
    watcher_ = std::thread([this, &loop, onInterrupt = std::move(onInterrupt)] {
        char c;
        // The loop ends when read returns 0 (write end closed), when read fails, or on the
        // destructor's 'q'. Any other byte, such as the handler's 'i', becomes one posted call.
        while (::read(gInterruptPipe[0], &c, 1) == 1) {
            if (c == 'q') return;
            // Posting moves both the flag and the callback onto the loop's thread, where
            // Interrupted() is read.
            loop.Post([this, onInterrupt] {
                interrupted_ = true;
                onInterrupt();
            });
        }
    });
    // The watcher is already running when the handler can first write.
    struct sigaction sa {};
    sa.sa_handler = OnSigint;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, &gOldAction);
}

InterruptWatch::~InterruptWatch() {
    // The old action is restored first, so the handler no longer writes to a pipe that is about to
    // close.
    if (!watcher_.joinable()) return;
    ::sigaction(SIGINT, &gOldAction, nullptr);
    const char c = 'q';
    ssize_t n;
    do {
        // Retried on EINTR so that a signal during the write does not lose the stop byte.
        n = ::write(gInterruptPipe[1], &c, 1);
    } while (n < 0 && errno == EINTR);
    // Without the byte the watcher would wait for ever: closing the write end
    // ends its read instead.
    if (n != 1) {
        ::close(gInterruptPipe[1]);
        gInterruptPipe[1] = -1;
    }
    // Joining before closing the read end keeps the thread from reading a closed descriptor.
    watcher_.join();
    ::close(gInterruptPipe[0]);
    if (gInterruptPipe[1] >= 0) ::close(gInterruptPipe[1]);
    // Reset so that OnSigint and a later watch never use the closed descriptors.
    gInterruptPipe[0] = gInterruptPipe[1] = -1;
}

int CmdDevices(int argc, char**) {
    // argc counts only the words after the command name, so any word at all is a usage error.
    if (argc != 0) {
        std::fprintf(stderr, "usage: korvi-batch devices\n");
        return kExitUsage;
    }
    audio::InstallPortAudio();
    const auto outputs = audio::OutputDevices();
    const auto inputs = audio::InputDevices();
    std::printf("output devices:\n");
    for (const auto& d : outputs) std::printf("  %d: %s\n", d.index, d.name.c_str());
    std::printf("input devices:\n");
    for (const auto& d : inputs) std::printf("  %d: %s\n", d.index, d.name.c_str());
    // The command fails only when neither kind of device exists; having inputs alone or outputs
    // alone still succeeds.
    if (outputs.empty() && inputs.empty()) {
        Say(SoundServerAdvice());
        return kExitAudio;
    }
    return kExitOk;
}

int CmdPlay(int argc, char** argv) {
    const char* usage = "usage: korvi-batch play FILE [--start POS] [--end POS] [--device N]\n";
    std::string path, startText, endText;
    long long device = -1;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        // Positions stay as text here, because converting them needs the file's channels and rate,
        // which are read further down.
        if (a == "--start" || a == "--end") {
            if (i + 1 >= argc) {
                Say(a + " needs a position");
                return kExitUsage;
            }
            (a == "--start" ? startText : endText) = argv[++i];
        } else if (a == "--device") {
            if (i + 1 >= argc || !ParseInt(argv[++i], device) || device < 0) {
                Say("--device takes a device index (korvi-batch devices lists them)");
                return kExitUsage;
            }
        } else if (a.rfind("--", 0) == 0 || !path.empty()) {
            std::fputs(usage, stderr);
            return kExitUsage;
        } else {
            path = a;
        }
    }
    if (path.empty()) {
        std::fputs(usage, stderr);
        return kExitUsage;
    }
    platform::QueueEventLoop loop;
    platform::CliPrompter cli(platform::CliPrompter::Policy::None);
    CountingPrompter prompter(cli);
    if (!CheckInputWave(prompter, path)) return kExitInput;
    uint32_t bytes = 0, rate = 0;
    int channels = 0;
    if (wavefile::GetWaveInfo(&prompter, path, bytes, channels, rate) != 0) return kExitInput;
    long long start = 0, end = 0;
    // Each tuple ties an option's text to the number it fills and to the name used in messages. An
    // option that was not given leaves its number at 0.
    for (auto [text, target, name] :
         {std::tuple{&startText, &start, "--start"}, std::tuple{&endText, &end, "--end"}}) {
        if (text->empty()) continue;
        uint64_t at = 0;
        std::string why;
        // The channel count and rate turn the text into a position; on failure, why carries the
        // reason.
        if (!ParsePosition(*text, channels, rate, at, why)) {
            Say(std::string(name) + ": " + why);
            return kExitUsage;
        }
        *target = static_cast<long long>(at);
    }
    platform::Settings settings;
    engine::Services services{loop, prompter, settings};
    audio::InstallPortAudio();
    audio::LoadAudioSettings(settings);
    // Set after LoadAudioSettings, so --device wins over the stored choice.
    if (device >= 0) audio::SetOutputDevice(static_cast<int>(device));

    // Ctrl-C stops playback through the event loop, and the wait below then sees the output close.
    InterruptWatch watch(loop, [] { audio::StopCommand(); });
    // Counted before PlayCommand so that a reported failure can be classed afterwards: with no
    // device it gives kExitAudio and the advice, otherwise kExitFailed.
    const bool noDevice = audio::CountOutputDevices() == 0;
    audio::PlayCommand(services, path, start, end);
    if (prompter.Count() > 0) {
        if (noDevice) Say(SoundServerAdvice());
        return noDevice ? kExitAudio : kExitFailed;
    }
    while (audio::OutputOpen()) loop.DispatchOneFor(std::chrono::milliseconds(200));
    // Runs events still posted after the output closed, before the totals are read.
    loop.DrainPending();
    if (!Quiet())
        std::fprintf(stderr, "played=%llu underruns=%llu%s\n",
                     static_cast<unsigned long long>(audio::GetPlayPosition()),
                     static_cast<unsigned long long>(audio::OutputUnderruns()),
                     watch.Interrupted() ? " interrupted" : "");
    return kExitOk;
}

int CmdRecord(int argc, char** argv) {
    const char* usage = "usage: korvi-batch record OUT --seconds S [--rate R] [--mono] [--device N]\n";
    std::string path;
    double seconds = -1;
    long long rate = 44100, device = -1;
    bool mono = false;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--seconds") {
            // !(seconds > 0) also rejects NaN, which strtod accepts; the upper limit is 24 hours.
            if (i + 1 >= argc || !ParseNumber(argv[++i], seconds) || !(seconds > 0) || seconds > 24 * 3600) {
                std::fprintf(stderr, "korvi-batch: --seconds takes a positive number\n");
                return kExitUsage;
            }
        } else if (a == "--rate" || a == "--device") {
            long long v;
            // One range check serves both options. A rate of 0 passes here and is refused below.
            if (i + 1 >= argc || !ParseInt(argv[++i], v) || v < 0 || v > 1000000) {
                std::fprintf(stderr, "korvi-batch: %s takes a non-negative integer\n", a.c_str());
                return kExitUsage;
            }
            (a == "--rate" ? rate : device) = v;
        } else if (a == "--mono") {
            mono = true;
        } else if (a.rfind("--", 0) == 0 || !path.empty()) {
            std::fputs(usage, stderr);
            return 2;
        } else {
            path = a;
        }
    }
    // seconds <= 0 catches a missing --seconds, which leaves the -1 default in place.
    if (path.empty() || seconds <= 0 || rate < 1) {
        std::fputs(usage, stderr);
        return kExitUsage;
    }
    platform::QueueEventLoop loop;
    platform::CliPrompter cli(platform::CliPrompter::Policy::None);
    CountingPrompter prompter(cli);
    platform::Settings settings;
    engine::Services services{loop, prompter, settings};
    audio::InstallPortAudio();
    audio::LoadAudioSettings(settings);
    if (device >= 0) audio::SetInputDevice(static_cast<int>(device));

    const int count = audio::CountInputDevices();
    // A selected index past the end of the list counts as having no device.
    if (count == 0 || audio::InputDevice() >= count) {
        prompter.Message("Sorry, could not find any waveform audio devices to record with. Check Device I/O Selection",
                         "NO AUDIO", platform::Icon::Warning);
        if (count == 0) Say(SoundServerAdvice());
        return kExitAudio;
    }
    if (!CheckOutputPath(prompter, path, "Error writing to the file " + path, "Record")) return kExitOutput;
    const auto format = wavefile::MakePcmFormat(mono ? 1 : 2, static_cast<uint32_t>(rate));
    // The format is checked without opening the device, before any recording starts.
    if (audio::QueryRecordFormat(prompter, format) != 0) return kExitAudio;
    uint64_t target = static_cast<uint64_t>(seconds * format.nAvgBytesPerSec);
    // The target is rounded down to whole frames: with nBlockAlign 4, a target of 10 bytes becomes
    // 8.
    target -= target % format.nBlockAlign;

    InterruptWatch watch(loop, [] { audio::StopRecording(); });
    // The state is set before StartRecording. It is put back to stopped when the start fails or
    // leaves the recording closed.
    engine::gAudioState = engine::kAudioRecording;
    if (audio::StartRecording(services, path, format, audio::kRecordNew) != 0 || !audio::RecordingOpen()) {
        engine::gAudioState = engine::kAudioStopped;
        return 1;
    }
    // Waits until the target is reached or the recording closes, whether by Ctrl-C or on its own.
    while (audio::RecordingOpen() && audio::RecordedBytes() < target)
        loop.DispatchOneFor(std::chrono::milliseconds(200));
    // A recording that closed while no Ctrl-C was seen ended on its own, and that counts as a
    // failure.
    const bool failed = !audio::RecordingOpen() && !watch.Interrupted();
    // Called in every case, so a recording that reached its target is stopped here.
    audio::StopRecording();
    engine::gAudioState = engine::kAudioStopped;
    if (!Quiet())
        std::fprintf(stderr, "recorded=%llu%s\n", static_cast<unsigned long long>(audio::RecordedBytes()),
                     watch.Interrupted() ? " interrupted" : "");
    // Any message shown during the run also makes the exit code kExitFailed.
    return failed || prompter.Count() > 0 ? kExitFailed : kExitOk;
}

}  // namespace korvi::cli

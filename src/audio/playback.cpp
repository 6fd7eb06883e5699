/*
 * Keeps one process-wide PlaybackState behind S() and drives a single output device through a
 * fixed table of buffers. PlayFile fills and queues as many buffers as the range needs while the
 * device is paused, then restarts it. OnOutputBufferDone then refills each returned buffer from
 * the file until the range is queued, and stops the device once every buffer is back. A filter
 * preview instead has the engine write samples straight into the current buffer;
 * DevicePreviewOutput::Submit queues that buffer and hands out the next free one. Every returned
 * buffer feeds the spectrum capture and emits Moved, and StopOutput tears down and emits Ended
 * last.
 */
#include "audio/playback.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <vector>

#include "engine/audio_state.h"
#include "engine/preview.h"
#include "platform/event_loop.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "wavefile/block_stream.h"

namespace korvi::audio {

using engine::gAudioState;
using platform::Icon;
using wavefile::gStream;

namespace {

// Buffers hold 16-bit values, two bytes each, so a buffer of kDeviceBufferBytes bytes holds half
// that many samples.
constexpr int kBufferSamples = kDeviceBufferBytes / 2;

// One slot of the rotating table; free means neither queued on the device nor being filled by a
// preview.
struct OutBuffer {
    std::unique_ptr<int16_t[]> data;
    WaveHeader header;
    bool free = true;
};

// All playback state, shared by the commands, the preview output and the buffer-done callback
// through S().
struct PlaybackState {
    AudioBackend* backend = nullptr;
    int outputDevice = 0;
    int inputDevice = 0;
    // How many of the table's buffers a preview cycles through; the setter keeps it within
    // 2..kOutputBuffers.
    int previewCount = 7;
    // -1 leaves gStream.loopPreview alone; 0 or 1 replaces it when a preview opens.
    int loopOverride = -1;

    std::unique_ptr<WaveOut> device;
    // Compared with the id a callback carries, so buffers returned by an earlier device are
    // ignored.
    DeviceId deviceId = 0;
    platform::Prompter* prompter = nullptr;
    wavefile::WaveFile file;  // open only while a file plays
    // Data-chunk offset where playback began; the device's position counts from here.
    uint64_t startOffset = 0;
    // Data-chunk offset up to which bytes have been handed to the device; it starts at
    // startOffset.
    uint64_t queued = 0;
    // Offset where the data stops; lowered when a read comes up short or fails, or when a
    // preview's last buffer is queued.
    uint64_t end = 0;
    // Counts buffers written to the device; the preview compares it with previewCount to know when
    // the pre-roll is complete.
    int inFlight = 0;
    std::array<OutBuffer, kOutputBuffers> buffers;
    uint64_t lastUnderruns = 0;

    // Preview only.
    bool preview = false;
    bool finalQueued = false;
    bool previewCompleted = false;
    bool playedOut = false;  // the device is closing because the data ended
    int current = 0;
    platform::EventLoop* loop = nullptr;

    std::vector<int32_t> captureBuffer;
    size_t capturePos = 0;
};

// A function-local static, built on first use, so every caller shares the same state.
PlaybackState& S() {
    static PlaybackState state;
    return state;
}

// Cuts the device's error text to 128 characters before showing it.
void ShowDeviceError(platform::Prompter& prompter, int rc) {
    std::string text = DeviceErrorText(rc);
    if (text.size() > 128) text.resize(128);
    prompter.Message(text, "Wave open device", Icon::Warning);
}

// Gives each slot a full-sized buffer and a fresh header pointing at it. On the first failed
// allocation it returns false, leaving earlier buffers allocated for TearDown to release.
bool AllocateBuffers() {
    auto& s = S();
    for (auto& b : s.buffers) {
        b.data.reset(new (std::nothrow) int16_t[kBufferSamples]);
        if (!b.data) return false;
        b.header = WaveHeader{};
        b.header.data = reinterpret_cast<uint8_t*>(b.data.get());
        b.header.bufferLength = kDeviceBufferBytes;
        b.free = true;
    }
    return true;
}

// Returns every buffer, closes the device and the played file; the audio
// state is the caller's.
void TearDown() {
    // Reset comes first so the device hands back every buffer before it is unprepared, and the
    // underrun count is saved before Close so OutputUnderruns still answers afterwards. With no
    // device open this returns at once and leaves the file as it is.
    auto& s = S();
    if (!s.device) return;
    s.device->Reset();
    s.inFlight = 0;
    if (s.file.IsOpen()) (void)s.file.Close();  // read only: nothing to lose
    for (auto& b : s.buffers) {
        if (b.header.prepared) s.device->Unprepare(b.header);
        b.data.reset();
        b.header = WaveHeader{};
        b.free = true;
    }
    s.lastUnderruns = s.device->Underruns();
    s.device->Close();
    s.device.reset();
    s.deviceId = 0;
    if (s.preview) {
        // The sample writer must not store into buffers that are gone.
        gStream.pvNext = gStream.pvEnd = nullptr;
        s.preview = false;
    }
}

// With no backend or no device it fails as kDevNoDriver; on any failure the message is shown here
// and the code returned. The prompter and loop are kept for later messages and for the preview's
// waiting.
int OpenDevice(engine::Services& services, const wavefile::PcmWaveFormat& format) {
    auto& s = S();
    s.device = s.backend ? s.backend->CreateOutput() : nullptr;
    int rc = s.device ? s.device->Open(s.outputDevice, format, services.loop, &OnOutputBufferDone) : kDevNoDriver;
    if (rc != kDevOk) {
        s.device.reset();
        ShowDeviceError(services.prompter, rc);
        return rc;
    }
    s.deviceId = s.device->Id();
    s.prompter = &services.prompter;
    s.loop = &services.loop;
    return kDevOk;
}

// Queues one buffer of the table; false when the device refused it.
bool QueueBuffer(OutBuffer& b, uint32_t length, int& failure) {
    // Prepares only, and the caller writes the header. user = 1 marks it as queued, and
    // OnOutputBufferDone ignores returned headers whose user is 0.
    auto& s = S();
    b.header.bufferLength = length;
    failure = s.device->Prepare(b.header);
    if (failure != kDevOk) return false;
    b.free = false;
    b.header.user = 1;
    return true;
}

// The analyzer on top of the hook stack, or none.
SpectrumCapture* Capture() { return SpectrumCaptures().Current(); }

// A new analyzer (or none) starts on a fresh capture buffer.
void RestartCapture() {
    // The capture buffer is allocated only once an analyzer exists, and the fill position restarts
    // so no partial capture carries over.
    auto& s = S();
    if (Capture() && s.captureBuffer.size() != kCaptureValues) s.captureBuffer.assign(kCaptureValues, 0);
    s.capturePos = 0;
}

// Copies the buffer's 16-bit values into the capture buffer; every kCaptureValues copied values go
// to the analyzer. An 8192-byte buffer gives 4096 values, so four such buffers fill one capture.
void Feed(const WaveHeader& h) {
    auto& s = S();
    const auto* v = reinterpret_cast<const int16_t*>(h.data);
    const size_t n = h.bufferLength / 2;
    // The analyzer is asked for again after each analysis: it may have closed.
    for (size_t i = 0; i < n && Capture(); ++i) {
        s.captureBuffer[s.capturePos++] = v[i];
        if (s.capturePos == kCaptureValues) {
            s.capturePos = 0;
            Capture()->AnalyseCapture(s.captureBuffer.data(), kCaptureValues);
        }
    }
}

// The engine's preview writes samples through gStream.pvNext up to pvEnd into the current buffer;
// Submit queues it and points the writer at the next free buffer.
class DevicePreviewOutput final : public engine::PreviewOutput {
public:
    int Open(engine::Services& services, const wavefile::PcmWaveFormat& format, uint32_t rangeBytes) override;
    int Submit(int last) override;
    void Stop() override { StopOutput(); }
};

DevicePreviewOutput gPreviewOutput;

// Buffer 0 is taken at once for the writer, and the device stays paused until Submit has queued
// the pre-roll. A memory failure shows its own message and returns 1.
int DevicePreviewOutput::Open(engine::Services& services, const wavefile::PcmWaveFormat& format,
                              uint32_t rangeBytes) {
    auto& s = S();
    TearDown();
    s.previewCompleted = false;
    if (int rc = OpenDevice(services, format); rc != kDevOk) return rc;
    s.inFlight = 0;
    s.end = rangeBytes;
    s.startOffset = 0;
    s.queued = 0;
    s.finalQueued = false;
    if (!AllocateBuffers()) {
        services.prompter.Message("Could not get memory for play buffers", "Play", Icon::Warning);
        TearDown();
        return 1;
    }
    s.preview = true;
    s.current = 0;
    s.buffers[0].free = false;
    gStream.pvNext = s.buffers[0].data.get();
    gStream.pvEnd = gStream.pvNext + kBufferSamples;
    s.capturePos = 0;
    if (s.loopOverride >= 0) gStream.loopPreview = s.loopOverride;
    s.device->Pause();
    engine::SetAudioState(engine::kAudioPlaying);
    return 0;
}

// Returns 1 when the writer should go on with a new buffer, and 0 when the preview is over,
// cancelled or failed.
int DevicePreviewOutput::Submit(int last) {
    auto& s = S();
    if (!s.device || !s.preview) return 0;
    int found = -1;
    // Only OnOutputBufferDone frees buffers, and it runs on the event loop, so while every buffer
    // is busy this runs one event at a time until one comes back.
    for (;;) {
        for (int i = 0; i < s.previewCount; ++i)
            if (s.buffers[static_cast<size_t>(i)].free) {
                found = i;
                break;
            }
        if (found >= 0) break;
        if (gStream.cancel) return 0;
        s.loop->DispatchOne();
        // Whatever ran may have stopped the preview and freed the buffers.
        if (!s.device || !s.preview) return 0;
    }
    s.buffers[static_cast<size_t>(found)].free = false;

    OutBuffer& cur = s.buffers[static_cast<size_t>(s.current)];
    const int16_t* begin = cur.data.get();
    // A last buffer holds only what was written, for example 1000 samples become 2000 bytes; any
    // other buffer is full.
    const uint32_t length =
        last ? static_cast<uint32_t>(gStream.pvNext - begin) * 2u : static_cast<uint32_t>(kDeviceBufferBytes);
    int failure = kDevOk;
    if (!QueueBuffer(cur, length, failure)) {
        // These two failures also cancel the engine's run, not only the output.
        if (failure == kDevInvalidHandle || failure == kDevNoMemory) gStream.cancel = 1;
        StopOutput();
        return 0;
    }
    ++s.inFlight;
    // Output starts once the pre-roll is queued, then stays running.
    if (s.inFlight >= s.previewCount - 1 || last) s.device->Restart();
    s.queued += length;
    if (s.device->Write(cur.header) != kDevOk) {
        StopOutput();
        return 0;
    }
    if (last) {
        // The buffer taken for further writing is not needed after the last one.
        s.buffers[static_cast<size_t>(found)].free = true;
        // Everything produced is queued now: that is where the data ends,
        // whatever the kernel's output length was.
        s.finalQueued = true;
        s.end = s.queued;
        return 0;
    }
    s.current = found;
    gStream.pvNext = s.buffers[static_cast<size_t>(found)].data.get();
    gStream.pvEnd = gStream.pvNext + kBufferSamples;
    return 1;
}

}  // namespace

// The hook lowers the end from the range's length to what the engine actually produced, but only
// while a preview plays.
void InstallAudio(AudioBackend* backend) {
    S().backend = backend;
    engine::SetPreviewOutput(&gPreviewOutput);
    // Change speed produces another length than the range: its preview ends
    // where its output ends.
    engine::SetPlaybackEndHook([](uint64_t producedBytes) {
        auto& s = S();
        if (s.device && s.preview) s.end = producedBytes;
    });
}

void InstallPortAudio() {
    // Lives for the whole process: devices may still close during exit.
    static AudioBackend* backend = MakePortAudioBackend().release();
    InstallAudio(backend);
}

AudioBackend* Backend() { return S().backend; }

// Defaults: first output and input device, seven preview buffers; the setters apply their own
// limits.
void LoadAudioSettings(const platform::IniFile& settings) {
    SetOutputDevice(settings.ReadInt("KORVI", "DevOut", 0));
    SetInputDevice(settings.ReadInt("KORVI", "DevIn", 0));
    SetPreviewBufferCount(settings.ReadInt("KORVI", "PreRollBuffs", 7));
}

void SetOutputDevice(int index) { S().outputDevice = index; }
int OutputDevice() { return S().outputDevice; }
void SetInputDevice(int index) { S().inputDevice = index; }
int InputDevice() { return S().inputDevice; }
// Fewer than two would leave no buffer to queue while one is being filled,
// and the preview would wait forever.
void SetPreviewBufferCount(int count) { S().previewCount = std::clamp(count, 2, kOutputBuffers); }
int PreviewBufferCount() { return S().previewCount; }
// Any negative value becomes -1, any other nonzero value 1, and zero stays 0.
void SetPreviewLoopOverride(int loop) { S().loopOverride = loop < 0 ? -1 : (loop ? 1 : 0); }

int PlayFile(engine::Services& services, const std::string& path, int64_t start, int64_t end) {
    auto& s = S();
    if (path.empty()) {
        services.prompter.Message("Hey dont call this functions with a null file name", "ERROR", Icon::Error);
        return 1;
    }
    StopOutput();
    int rc = wavefile::OpenWaveFile(path, s.file, wavefile::WaveAccess::Read);
    if (rc != wavefile::kWaveOk) {
        wavefile::ReportWaveFileError(services.prompter, rc);
        return rc;
    }
    // Frames are taken as four bytes when nBlockAlign is 4, otherwise two.
    const uint64_t frame = s.file.format.nBlockAlign == 4 ? 4 : 2;
    uint64_t from = start > 0 ? static_cast<uint64_t>(start) : 0;
    uint64_t to = end > 0 ? static_cast<uint64_t>(end) : 0;
    // Both ends round down to a frame: with four-byte frames, start 10 becomes 8.
    from -= from % frame;
    to -= to % frame;
    // Returns 0 because the message has already told the user.
    auto playError = [&](const char* text) {
        TearDown();
        if (s.file.IsOpen()) (void)s.file.Close();  // read only: nothing to lose
        services.prompter.Message(text, "Play", Icon::Warning);
        engine::SetAudioState(engine::kAudioStopped);
        return 0;
    };
    if (s.file.io->Seek(static_cast<int64_t>(s.file.data.dwDataOffset + from), SEEK_SET) < 0)
        return playError("Play Error: Could not read wave file");
    const uint64_t dataBytes = s.file.data.cksize;
    s.startOffset = s.queued = from;
    // End 0 or beyond the data plays to its end: to = 0 with 50000 data bytes gives end 50000.
    s.end = to != 0 && to <= dataBytes ? to : dataBytes;

    // OpenDevice has shown the message, but its code is still returned.
    if (rc = OpenDevice(services, s.file.format); rc != kDevOk) {
        (void)s.file.Close();  // read only: nothing to lose
        return rc;
    }
    s.preview = false;
    s.finalQueued = false;
    s.inFlight = 0;
    s.capturePos = 0;
    if (!AllocateBuffers()) return playError("Play Error: Could not allocate memory for play buffers");

    s.device->Pause();
    // Fills up to the whole table before output starts; a short range uses fewer buffers.
    for (auto& b : s.buffers) {
        if (s.queued >= s.end) break;
        const auto want = static_cast<uint32_t>(std::min<uint64_t>(kDeviceBufferBytes, s.end - s.queued));
        const int64_t got = s.file.io->Read(b.data.get(), want);
        if (got < 0) return playError("Play Error: Could not read wave file");
        if (got == 0) {
            s.end = s.queued;  // the file holds less than its header says
            break;
        }
        // A read that stops mid-frame drops the partial frame: 8191 bytes with four-byte frames
        // queue 8188.
        const auto length = static_cast<uint32_t>(got - got % static_cast<int64_t>(frame));
        int failure;
        if (!QueueBuffer(b, length, failure)) return playError("Play Error: Could not prepare buffers for playing");
        if (s.device->Write(b.header) != kDevOk) return playError("Play Error: Could not add a buffer for playing");
        ++s.inFlight;
        s.queued += length;
        // A short read means the data ends here, so nothing more is read.
        if (length < want) {
            s.end = s.queued;
            break;
        }
    }
    if (s.inFlight == 0) {
        // Nothing in the range: there is nothing to wait for.
        StopOutput();
        return 0;
    }
    s.device->Restart();
    engine::SetAudioState(engine::kAudioPlaying);
    return 0;
}

// The position and the played-out flag are taken before TearDown, since GetPlayPosition falls back
// to the queued offset once the device is gone.
void StopOutput() {
    auto& s = S();
    if (!s.device) return;
    const PlaybackEvent ended{PlaybackEvent::Kind::Ended, GetPlayPosition(), s.playedOut};
    s.playedOut = false;
    TearDown();
    engine::SetAudioState(engine::kAudioStopped);
    PlaybackEvents().Emit(ended);
}

platform::Signal<const PlaybackEvent&>& PlaybackEvents() {
    static platform::Signal<const PlaybackEvent&> events;
    return events;
}

void PauseOutput() {
    if (S().device) S().device->Pause();
}

void ResumeOutput() {
    if (S().device) S().device->Restart();
}

// Runs for every returned buffer. It ignores stale devices and foreign headers, and unprepares the
// header before refilling or freeing its buffer.
void OnOutputBufferDone(DeviceId device, WaveHeader* header) {
    auto& s = S();
    if (!s.device || device != s.deviceId) return;
    OutBuffer* b = nullptr;
    for (auto& candidate : s.buffers)
        if (&candidate.header == header) b = &candidate;
    if (!b) return;
    s.device->Unprepare(*header);
    if (!header->user) return;
    if (Capture()) Feed(*header);
    header->user = 0;
    b->free = true;
    PlaybackEvents().Emit({PlaybackEvent::Kind::Moved, GetPlayPosition()});
    // A listener may have stopped the output.
    if (!s.device || device != s.deviceId) return;

    if (s.queued < s.end) {
        // A preview's buffers are refilled by the engine through Submit, not from the file.
        if (s.preview) return;
        const auto want = static_cast<uint32_t>(std::min<uint64_t>(kDeviceBufferBytes, s.end - s.queued));
        const int64_t got = s.file.io->Read(b->data.get(), want);
        if (got > 0) {
            const uint64_t frame = s.file.format.nBlockAlign == 4 ? 4 : 2;
            const auto length = static_cast<uint32_t>(static_cast<uint64_t>(got) - static_cast<uint64_t>(got) % frame);
            int failure;
            if (!QueueBuffer(*b, length, failure) || s.device->Write(b->header) != kDevOk) {
                StopOutput();
                return;
            }
            ++s.inFlight;
            s.queued += length;
            if (length < want) s.end = s.queued;
            return;
        }
        // A read error ends the data here; what is queued still plays out.
        s.end = s.queued;
    }
    // The output ends only when every buffer has come back.
    for (const auto& other : s.buffers)
        if (!other.free) return;
    // A looping preview is ended by the engine, unless it has already sent its last buffer.
    if (s.preview && !s.finalQueued && gStream.loopPreview && engine::gRun.busy) return;
    if (s.preview) s.previewCompleted = true;
    s.playedOut = true;
    // Cancels the engine's run before stopping, so a preview writer stops producing.
    wavefile::RequestCancel();
    StopOutput();
}

// Without a device this is the queued offset, and a failed device query gives 0. Otherwise
// starting at 88200 with the device at 4410 gives 92610.
uint64_t GetPlayPosition() {
    auto& s = S();
    if (!s.device) return s.queued;
    uint64_t pos = 0;
    if (s.device->GetPosition(pos) != kDevOk) return 0;
    return s.startOffset + pos;
}

int CountOutputDevices() { return S().backend ? S().backend->OutputCount() : 0; }
int CountInputDevices() { return S().backend ? S().backend->InputCount() : 0; }
bool OutputOpen() { return S().device != nullptr; }
bool LastPreviewCompleted() { return S().previewCompleted; }
// After TearDown the count saved from the closed device answers.
uint64_t OutputUnderruns() { return S().device ? S().device->Underruns() : S().lastUnderruns; }

// A busy run only receives a cancel, and recording states ignore the command. Otherwise the output
// device index must be within the backend's device count before a file is played.
void PlayCommand(engine::Services& services, const std::string& path, int64_t start, int64_t end) {
    if (engine::gRun.busy) {
        wavefile::RequestCancel();
        return;
    }
    switch (gAudioState) {
    case engine::kAudioPlaying:
        PauseOutput();
        engine::SetAudioState(engine::kAudioPaused);
        return;
    case engine::kAudioPaused:
        ResumeOutput();
        engine::SetAudioState(engine::kAudioPlaying);
        return;
    case engine::kAudioRecording:
    case engine::kAudioRecordPaused: return;
    default: break;
    }
    const int devices = CountOutputDevices();
    if (devices == 0 || S().outputDevice < 0 || S().outputDevice >= devices) {
        services.prompter.Message(
            "Sorry, could not find any waveform audio devices to use. Check Multimedia Settings", "NO AUDIO",
            Icon::Warning);
        return;
    }
    (void)PlayFile(services, path, start, end);  // shows its own failures
}

// StopOutput sets stopped only when a device was open; this covers a paused or playing state
// without one, and leaves recording states alone.
void StopCommand() {
    wavefile::RequestCancel();
    StopOutput();
    if (gAudioState == engine::kAudioPlaying || gAudioState == engine::kAudioPaused)
        engine::SetAudioState(engine::kAudioStopped);
}

platform::HookStack<SpectrumCapture*>& SpectrumCaptures() {
    static platform::HookStack<SpectrumCapture*> captures;
    return captures;
}

// Replaces the base of the stack and restarts the capture buffer for the analyzer now on top.
void AttachSpectrumCapture(SpectrumCapture* capture) {
    SpectrumCaptures().SetBase(capture);
    RestartCapture();
}

// Pushes the capture for the guard's lifetime and starts it on a fresh buffer.
SpectrumCaptureGuard::SpectrumCaptureGuard(SpectrumCapture* capture) : guard_(SpectrumCaptures(), capture) {
    RestartCapture();
}
SpectrumCaptureGuard::~SpectrumCaptureGuard() {
    // The guard's member leaves the stack only after this body: restart the
    // buffer for whoever is under it once the member is gone.
    S().capturePos = 0;
}

}  // namespace korvi::audio

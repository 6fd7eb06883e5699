/*
 * Records from one wave-input device into a wave file, with all state in a single function-local
 * RecorderState. StartRecording closes any earlier take, creates or appends to the file, opens the
 * device with OnInputBufferFilled as its callback on the event loop, then prepares and queues
 * every buffer before starting the device. While the audio state is recording, each returned
 * buffer is written to the file. It is also scanned for peaks, re-queued and announced as a Moved
 * event. Stopping, or a failed write, closes the device before the file is finished or salvaged,
 * then emits Stopped.
 */
#include "audio/recorder.h"

#include <algorithm>
#include <array>
#include <new>

#include "audio/playback.h"
#include "dsp/byte_order.h"
#include "engine/audio_state.h"
#include "platform/event_loop.h"
#include "platform/prompter.h"

namespace korvi::audio {

using engine::gAudioState;
using platform::Icon;

const char* const kRecordWriteFailedText =
    "Could not write to the recording file. The disk may be full.\nRecording has stopped; everything recorded up "
    "to this point has been kept.";

namespace {

struct InBuffer {
    std::unique_ptr<uint8_t[]> data;
    WaveHeader header;
};

struct RecorderState {
    std::unique_ptr<WaveIn> device;
    DeviceId deviceId = 0;
    platform::Prompter* prompter = nullptr;
    wavefile::PcmWaveFormat format;
    wavefile::WaveFile file;
    uint32_t bytesAtStart = 0;  // data already in the file when this take began
    std::array<InBuffer, kInputBuffers> buffers;
    uint64_t recordedBytes = 0;
    int peakLeft = 1;
    int peakRight = 1;
};

// Built on first use; every function here shares this one recording.
RecorderState& R() {
    static RecorderState state;
    return state;
}

void FreeBuffers() {
    auto& r = R();
    for (auto& b : r.buffers) {
        if (r.device && b.header.prepared) r.device->Unprepare(b.header);
        b.data.reset();
        b.header = WaveHeader{};
    }
}

void CloseDevice() {
    auto& r = R();
    if (!r.device) return;
    // Reset comes first so the device gives back every queued buffer before their memory is freed;
    // completions it posts later find no device and return early.
    r.device->Reset();
    FreeBuffers();
    r.device->Close();
    r.device.reset();
    r.deviceId = 0;
}

// Finishes the file; when that fails, cuts it back to what reached the disk.
bool FinishFile() {
    auto& r = R();
    // No open file counts as success, so a second call does nothing.
    if (!r.file.IsOpen()) return true;
    bool ok = wavefile::FinishWaveFile(r.file, true) == wavefile::kWaveOk;
    // Best effort: the failure is reported whether or not the sizes can be mended.
    if (!ok) (void)wavefile::SalvageWaveFile(r.file, r.bytesAtStart);
    if (r.file.Close() != 0) ok = false;
    return ok;
}

// The file cannot be written: stop, keep what is on disk, and say so, since
// carrying on would silently lose the rest of the take.
void StopOnWriteFailure() {
    auto& r = R();
    CloseDevice();
    if (r.file.IsOpen()) {
        // Best effort on the way out of a failed recording, which is reported.
        (void)wavefile::SalvageWaveFile(r.file, r.bytesAtStart);
        (void)r.file.Close();
    }
    engine::SetAudioState(engine::kAudioStopped);
    if (r.prompter) r.prompter->Message(kRecordWriteFailedText, "Record", Icon::Warning);
    RecordingEvents().Emit({RecordingEvent::Kind::Stopped, r.recordedBytes, true});
    // A copy: the handler may close the window whose guard holds it.
    if (const auto stopped = RecordingStoppedHandlers().Current()) stopped();
}

}  // namespace

// Choice 2 or any unlisted rate gives 22050, as does choice 4 with a custom rate of 0 or less; any
// channel choice but 1 is stereo.
wavefile::PcmWaveFormat RecordFormat(int channelChoice, int rateChoice, int customRate) {
    uint32_t rate;
    switch (rateChoice) {
    case 0: rate = 48000; break;
    case 1: rate = 44100; break;
    case 3: rate = 11025; break;
    case 4: rate = customRate > 0 ? static_cast<uint32_t>(customRate) : 22050; break;
    default: rate = 22050; break;
    }
    return wavefile::MakePcmFormat(channelChoice == 1 ? 1 : 2, rate);
}

int StartRecording(engine::Services& services, const std::string& path, const wavefile::PcmWaveFormat& format,
                   int mode) {
    auto& r = R();
    StopRecording();
    r.prompter = &services.prompter;
    r.format = format;
    wavefile::PcmWaveFormat fileFormat = format;
    const int createMode = mode == kRecordAppend ? wavefile::kCreateAppend : wavefile::kCreateNew;
    if (wavefile::CreateWaveFile(&services.prompter, path, fileFormat, r.file, createMode) != wavefile::kWaveOk) {
        (void)r.file.Close();  // nothing was written
        services.prompter.Message("Cannot create the wave file", "Record", Icon::Warning);
        return 1;
    }
    // Data already in the file: an appended take counts on from it, and salvage cuts the file back
    // to it.
    r.bytesAtStart = r.file.data.cksize;

    r.device = Backend() ? Backend()->CreateInput() : nullptr;
    int rc = r.device ? r.device->Open(InputDevice(), format, services.loop, &OnInputBufferFilled) : kDevNoDriver;
    if (rc != kDevOk) {
        r.device.reset();
        FinishFile();
        std::string text = DeviceErrorText(rc);
        // Device error text is cut to 128 bytes before it is shown.
        if (text.size() > 128) text.resize(128);
        services.prompter.Message(text, "Wave open device", Icon::Warning);
        return rc;
    }
    r.deviceId = r.device->Id();

    // Returns 0 since the message is already shown; CloseDevice unprepares only the buffers
    // prepared so far.
    auto bufferFailure = [&](const char* text) {
        CloseDevice();
        FinishFile();
        services.prompter.Message(text, "Record", Icon::Warning);
        return 0;
    };
    for (auto& b : r.buffers) {
        // nothrow turns a failed allocation into a null block, which is reported below.
        b.data.reset(new (std::nothrow) uint8_t[kDeviceBufferBytes]);
        if (!b.data) return bufferFailure("Could not get memory for record buffers");
        b.header = WaveHeader{};
        b.header.data = b.data.get();
        b.header.bufferLength = kDeviceBufferBytes;
    }
    for (auto& b : r.buffers) {
        if (r.device->Prepare(b.header) != kDevOk) return bufferFailure("Could not prepare buffers for recording");
        if (r.device->AddBuffer(b.header) != kDevOk) return bufferFailure("Could not add a buffer for recording");
    }
    // Counting from the existing data, an append reports the file's whole length.
    r.recordedBytes = r.file.data.cksize;
    r.peakLeft = r.peakRight = 1;
    r.device->Start();
    return 0;
}

void OnInputBufferFilled(DeviceId device, WaveHeader* header) {
    auto& r = R();
    // Drops completions posted after CloseDevice, or by an earlier device whose id no longer
    // matches.
    if (!r.device || device != r.deviceId) return;
    r.device->Unprepare(*header);
    const uint32_t bytes = std::min(header->bytesRecorded, header->bufferLength);
    // Outside the recording state the audio is discarded, yet peaks are still measured and the
    // buffer still returns to the device.
    if (gAudioState == engine::kAudioRecording && bytes > 0) {
        if (r.file.io->Write(header->data, bytes) != static_cast<int64_t>(bytes)) {
            StopOnWriteFailure();
            return;
        }
        r.recordedBytes += bytes;
    }
    r.peakLeft = r.peakRight = 1;
    // Two bytes per sample, stereo alternating left and right: an 8-byte stereo buffer gives count
    // 4, with samples 0 and 2 for the left peak and 1 and 3 for the right.
    const size_t count = bytes / 2;
    auto sample = [&](size_t i) { return dsp::LoadSample(header->data + 2 * i); };
    if (r.format.nChannels == 2) {
        for (size_t i = 0; i + 1 < count; i += 2) {
            r.peakLeft = std::max<int>(r.peakLeft, sample(i));
            r.peakRight = std::max<int>(r.peakRight, sample(i + 1));
        }
    } else {
        // Mono updates only the right peak; the left stays at 1.
        for (size_t i = 0; i < count; ++i) r.peakRight = std::max<int>(r.peakRight, sample(i));
    }
    header->bytesRecorded = 0;
    // A buffer that fails to prepare is not re-queued, so the ring runs on one short.
    if (r.device->Prepare(*header) == kDevOk) r.device->AddBuffer(*header);
    RecordingEvents().Emit({RecordingEvent::Kind::Moved, r.recordedBytes});
}

platform::Signal<const RecordingEvent&>& RecordingEvents() {
    static platform::Signal<const RecordingEvent&> events;
    return events;
}

void StopRecording() {
    auto& r = R();
    if (!r.device && !r.file.IsOpen()) return;
    if (r.device) r.device->Stop();
    CloseDevice();
    const bool finished = FinishFile();
    // Only a failed finish stops the audio state and warns here; on success the state is left to
    // the caller.
    if (!finished) {
        engine::SetAudioState(engine::kAudioStopped);
        if (r.prompter) r.prompter->Message(kRecordWriteFailedText, "Record", Icon::Warning);
    }
    RecordingEvents().Emit({RecordingEvent::Kind::Stopped, r.recordedBytes, !finished});
}

uint32_t GetRecordPosition() {
    auto& r = R();
    if (!r.device || r.format.nAvgBytesPerSec == 0) return 0;
    uint64_t bytes = 0;
    if (r.device->GetPosition(bytes) != kDevOk) return 0;
    // Example: 88200 bytes at 176400 bytes per second gives 500 ms.
    return static_cast<uint32_t>(bytes * 1000 / r.format.nAvgBytesPerSec);
}

int QueryRecordFormat(platform::Prompter& prompter, const wavefile::PcmWaveFormat& format) {
    int rc = Backend() ? Backend()->QueryInputFormat(InputDevice(), format) : kDevNoDriver;
    if (rc != kDevOk) {
        std::string text = DeviceErrorText(rc);
        if (text.size() > 128) text.resize(128);
        prompter.Message(text, "Wave open device", Icon::Warning);
    }
    return rc;
}

bool RecordingOpen() { return R().device != nullptr; }
uint64_t RecordedBytes() { return R().recordedBytes; }
int PeakLeft() { return R().peakLeft; }
int PeakRight() { return R().peakRight; }
platform::HookStack<std::function<void()>>& RecordingStoppedHandlers() {
    static platform::HookStack<std::function<void()>> handlers;
    return handlers;
}
void SetRecordingStoppedHandler(std::function<void()> handler) {
    RecordingStoppedHandlers().SetBase(std::move(handler));
}

}  // namespace korvi::audio

// The recording engine: one wave-input device with a ring of 18 buffers whose
// contents are written to a wave file as the device returns them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "audio/wave_device.h"
#include "engine/run_state.h"
#include "platform/hook_stack.h"
#include "platform/signal.h"

namespace korvi::platform {
class Prompter;
}

namespace korvi::audio {

constexpr int kInputBuffers = 18;

// Recording modes of StartRecording.
enum RecordMode : int { kRecordAppend = 0, kRecordNew = 1 };

// Shown when the file can no longer be written while recording.
extern const char* const kRecordWriteFailedText;

// The format of the Record dialog's choices: channel 0 stereo, 1 mono; rate
// 0 48000, 1 44100, 2 22050, 3 11025, 4 the custom rate, anything else 22050.
wavefile::PcmWaveFormat RecordFormat(int channelChoice, int rateChoice, int customRate);

// Opens the input device ("DevIn") and starts it, writing into path: mode 1
// creates the file anew, mode 0 appends to the recording already in it. 0 when
// started or when a message was already shown; non-zero otherwise.
[[nodiscard]] int StartRecording(engine::Services& services, const std::string& path,
                                 const wavefile::PcmWaveFormat& format, int mode);
// Every buffer the input device returns comes here, on the event loop.
void OnInputBufferFilled(DeviceId device, WaveHeader* header);
// Stops the device and finishes the file with both chunk sizes rewritten.
void StopRecording();
// The input device's position in milliseconds; 0 without a device.
uint32_t GetRecordPosition();
// Asks the input device whether it can record the format; non-zero (with a
// message) when it cannot.
[[nodiscard]] int QueryRecordFormat(platform::Prompter& prompter, const wavefile::PcmWaveFormat& format);

bool RecordingOpen();
// Bytes in the data chunk so far, including a take recorded before an append.
uint64_t RecordedBytes();
// Highest signed value of the last returned buffer per channel (at least 1).
int PeakLeft();
int PeakRight();
// What the input device did, for the Record window and views. Starting and
// pausing are changes of the audio state (see engine::AudioStateChanges()).
struct RecordingEvent {
    enum class Kind {
        Moved,    // a buffer came back; recordedBytes and the peaks are new
        Stopped,  // the device is closed and the file finished (or salvaged)
    };
    Kind kind;
    uint64_t recordedBytes = 0;
    bool failed = false;  // the file could not be written
};
platform::Signal<const RecordingEvent&>& RecordingEvents();

// Called after recording stopped by itself because the file could not be
// written. This sets the handler under every guard.
void SetRecordingStoppedHandler(std::function<void()> handler);

platform::HookStack<std::function<void()>>& RecordingStoppedHandlers();
// The Record window's handler for as long as the window lives.
class RecordingStoppedGuard {
public:
    explicit RecordingStoppedGuard(std::function<void()> handler)
        : guard_(RecordingStoppedHandlers(), std::move(handler)) {}

private:
    platform::HookStack<std::function<void()>>::Guard guard_;
};

}  // namespace korvi::audio

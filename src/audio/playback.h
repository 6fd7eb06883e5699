// The playback engine: one wave-output device at a time, playing a byte range
// of a wave file or the output of a filter preview through a table of 51
// rotating 8192-byte buffers, with the process-wide audio state.
// Results in this layer: 0 when it worked or when a message has already told
// the user why not; otherwise the device's own error code.
#pragma once
#include <cstdint>
#include <string>

#include "audio/wave_device.h"
#include "engine/run_state.h"
#include "platform/hook_stack.h"
#include "platform/signal.h"

namespace korvi::platform {
class IniFile;
}

namespace korvi::audio {

constexpr int kOutputBuffers = 51;

// Makes the backend the program's devices and installs the preview output
// into the engine. The backend must outlive every device it opens.
void InstallAudio(AudioBackend* backend);
// The desktop program and korvi-batch: PortAudio, kept for the whole process.
void InstallPortAudio();
AudioBackend* Backend();

// The device settings held in memory: "DevOut", "DevIn" and "PreRollBuffs"
// (section "KORVI"), read at start-up and after the settings dialogs.
void LoadAudioSettings(const platform::IniFile& settings);
void SetOutputDevice(int index);
int OutputDevice();
void SetInputDevice(int index);
int InputDevice();
// Buffers a preview cycles through: kept within 2..51.
void SetPreviewBufferCount(int count);
int PreviewBufferCount();
// korvi-batch decides looping by its own option rather than the preference;
// -1 leaves the "LoopPreview" setting in charge.
void SetPreviewLoopOverride(int loop);

// Plays the data bytes [start, end) of a wave file (end 0 or beyond the data:
// to its end). 0 when playback started or failed with a message shown.
[[nodiscard]] int PlayFile(engine::Services& services, const std::string& path, int64_t start, int64_t end);
// Stops and closes whatever the device is doing; nothing when nothing plays.
void StopOutput();
void PauseOutput();
void ResumeOutput();
// Every buffer the output device returns comes here, on the event loop.
void OnOutputBufferDone(DeviceId device, WaveHeader* header);
// Byte offset in the data chunk being heard now.
uint64_t GetPlayPosition();
int CountOutputDevices();
int CountInputDevices();
bool OutputOpen();
// The last preview played out to the end of its data (not stopped, not failed).
bool LastPreviewCompleted();
// Underruns the open (or last) output device counted.
uint64_t OutputUnderruns();

// What the output device did, for views (the play cursor) and the play list.
// Starting, pausing and resuming are changes of the audio state (see
// engine::AudioStateChanges()).
struct PlaybackEvent {
    enum class Kind {
        Moved,  // the device returned a buffer; position is GetPlayPosition()
        Ended,  // the device is closed; completed: the data played out to its end
    };
    Kind kind;
    uint64_t position = 0;
    bool completed = false;
};
// Ended comes last, after the state is back to stopped, so a play list may
// start the next file from inside it.
platform::Signal<const PlaybackEvent&>& PlaybackEvents();

// The program's Play command for a range of a file: cancels a running
// operation, pauses a playing device, resumes a paused one, or plays.
void PlayCommand(engine::Services& services, const std::string& path, int64_t start, int64_t end);
// The Stop command: cancels a run or preview and stops the device.
void StopCommand();

// Playback feeds the spectrum analyzer with every value it plays.
class SpectrumCapture {
public:
    virtual ~SpectrumCapture() = default;
    // The capture buffer is full: kCaptureValues values, interleaved for stereo.
    virtual void AnalyseCapture(const int32_t* values, size_t count) = 0;
};
constexpr size_t kCaptureValues = 16384;
// The capture under every guard; nullptr detaches it.
void AttachSpectrumCapture(SpectrumCapture* capture);

platform::HookStack<SpectrumCapture*>& SpectrumCaptures();
// An analyzer window is fed for as long as its guard lives, and never after.
class SpectrumCaptureGuard {
public:
    explicit SpectrumCaptureGuard(SpectrumCapture* capture);
    ~SpectrumCaptureGuard();

private:
    platform::HookStack<SpectrumCapture*>::Guard guard_;
};

}  // namespace korvi::audio

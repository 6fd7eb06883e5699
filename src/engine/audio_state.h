// The process-wide audio state that every play, record and processing command tests.
#pragma once
#include "platform/signal.h"

namespace korvi::engine {

enum AudioStateValue : int {
    kAudioPlaying = 101,  // a file or a preview is playing
    kAudioPaused = 102,
    kAudioStopped = 103,
    kAudioRecordPaused = 110,
    kAudioRecording = 183,
};

struct AudioStateChange {
    int from;
    int to;
};

// Every change of the state goes through here; listeners hear each real change
// (a value set again is not one), after the state holds the new value.
void SetAudioState(int state);
platform::Signal<const AudioStateChange&>& AudioStateChanges();

// Reads as the state's value; an assignment is a SetAudioState, so nothing can
// change the state without its listeners hearing of it.
class AudioStateCell {
public:
    constexpr AudioStateCell() = default;
    AudioStateCell(const AudioStateCell&) = delete;
    AudioStateCell& operator=(const AudioStateCell&) = delete;
    operator int() const { return value_; }
    AudioStateCell& operator=(int state) {
        SetAudioState(state);
        return *this;
    }

private:
    friend void SetAudioState(int state);
    int value_ = kAudioStopped;
};

extern AudioStateCell gAudioState;

inline bool AudioBusyPlaying() { return gAudioState == kAudioPlaying || gAudioState == kAudioPaused; }

}  // namespace korvi::engine

// The process-wide audio state that every play, record and processing command tests.
#pragma once

namespace korvi::engine {

enum AudioStateValue : int {
    kAudioPlaying = 101,  // a file or a preview is playing
    kAudioPaused = 102,
    kAudioStopped = 103,
    kAudioRecordPaused = 110,
    kAudioRecording = 183,
};

extern int gAudioState;

inline bool AudioBusyPlaying() { return gAudioState == kAudioPlaying || gAudioState == kAudioPaused; }

}  // namespace korvi::engine

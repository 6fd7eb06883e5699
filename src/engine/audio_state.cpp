#include "engine/audio_state.h"

namespace korvi::engine {

int gAudioState = kAudioStopped;

}  // namespace korvi::engine

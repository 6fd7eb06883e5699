/*
 * Holds the single audio state and tells listeners of each real change once the new value is
 * stored.
 */
#include "engine/audio_state.h"

namespace korvi::engine {

AudioStateCell gAudioState;

platform::Signal<const AudioStateChange&>& AudioStateChanges() {
    static platform::Signal<const AudioStateChange&> changes;
    return changes;
}

void SetAudioState(int state) {
    const int from = gAudioState.value_;
    if (from == state) return;
    gAudioState.value_ = state;
    AudioStateChanges().Emit({from, state});
}

}  // namespace korvi::engine

/*
 * Maps the transport commands onto the shared engine::gAudioState and the view's active pane,
 * starting, pausing, resuming or stopping the one output device. PlayRange is the single path that
 * starts playback, and it reports whether a new playback began. The document's m_bLoopPlay flag
 * links Play Looped to RestartLoopIfStopped, so commands that stop on purpose clear it first.
 */
#include "commands/playback_commands.h"

#include "audio/playback.h"
#include "engine/audio_state.h"
#include "engine/run_state.h"

namespace korvi::commands {

PlaybackCommands::PlaybackCommands(document::CMirelDoc& doc, view::CWaveView& view, engine::Services& services)
    : doc_(doc), view_(view), services_(services) {}

// True only for a stopped-to-playing change. If the device was paused, or playback failed to
// start, the result is false even when audio is heard afterwards.
bool PlaybackCommands::PlayRange(int64_t start, int64_t end) {
    const bool wasStopped = engine::gAudioState == engine::kAudioStopped;
    audio::PlayCommand(services_, view_.ActiveFile(), start, end);
    return wasStopped && engine::gAudioState == engine::kAudioPlaying;
}

void PlaybackCommands::StopIfPlaying() {
    if (engine::AudioBusyPlaying()) audio::StopCommand();
}

bool PlaybackCommands::Play() {
    const view::CWavePane& pane = view_.ActivePane();
    int64_t start = pane.SelStart(), end = pane.SelEnd();
    // With a span of two units or less, for example 1000 to 1002, end becomes 0 and playback runs
    // from 1000 to the end of the data.
    if (end - start <= 2) end = 0;  // no real selection: from its start to the end
    return PlayRange(start, end);
}

bool PlaybackCommands::PlayLooped() {
    doc_.m_bLoopPlay = doc_.m_bLoopPlay ? 0 : 1;
    if (!doc_.m_bLoopPlay) {
        StopIfPlaying();
        return false;
    }
    // Turning looping on starts playback only from the stopped state; a paused or playing device
    // keeps its state.
    return engine::gAudioState == engine::kAudioStopped && Play();
}

bool PlaybackCommands::RestartLoopIfStopped() {
    // A busy engine run blocks the restart, so a refresh during an operation does not start
    // playback.
    if (!doc_.m_bLoopPlay || engine::gAudioState != engine::kAudioStopped || engine::gRun.busy) return false;
    return Play();
}

bool PlaybackCommands::PlayStopToggle() {
    if (engine::gAudioState == engine::kAudioStopped || engine::gAudioState == engine::kAudioPaused) return Play();
    // Looping is cleared before the stop; otherwise the next RestartLoopIfStopped would find the
    // device stopped and play again.
    doc_.m_bLoopPlay = 0;
    audio::StopCommand();
    return false;
}

void PlaybackCommands::PauseKey() {
    if (engine::gAudioState != engine::kAudioPlaying) return;
    audio::PauseOutput();
    engine::SetAudioState(engine::kAudioPaused);
}

void PlaybackCommands::Pause() {
    if (engine::gAudioState == engine::kAudioPlaying) {
        audio::PauseOutput();
        engine::SetAudioState(engine::kAudioPaused);
    } else if (engine::gAudioState == engine::kAudioPaused) {
        audio::ResumeOutput();
        engine::SetAudioState(engine::kAudioPlaying);
    }
}

void PlaybackCommands::Stop() {
    doc_.m_bLoopPlay = 0;
    audio::StopCommand();
}

bool PlaybackCommands::PlayFromHere() {
    if (engine::AudioBusyPlaying()) {
        audio::StopCommand();
        return false;
    }
    return PlayRange(view_.ActivePane().RightClickPosition(), 0);
}

bool PlaybackCommands::PlayWithinMarkers() {
    StopIfPlaying();
    const view::CWavePane& pane = view_.ActivePane();
    return PlayRange(pane.BeginMarker(), pane.EndMarker());
}

void PlaybackCommands::Rewind() {
    StopIfPlaying();
    view_.Rewind();
}

void PlaybackCommands::FastForward() {
    StopIfPlaying();
    view_.FastForward();
}

}  // namespace korvi::commands

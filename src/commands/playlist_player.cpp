/*
 * Runs audition and play-through over the play list editor's entries, keeping both button labels
 * and the playing index in step with the output device. The constructor subscribes to
 * playback-ended events, and OnEnded either closes an audition or moves index_ on to the next
 * entry. An index_ of -1 with auditioning_ false means idle. Every label or index change emits
 * changed_ so the window can redraw.
 */
#include "commands/playlist_player.h"

#include "audio/playback.h"
#include "engine/audio_state.h"
#include "engine/run_state.h"
#include "platform/prompter.h"

namespace korvi::commands {

const char* const kAuditionText = "Audition";
const char* const kStopText = "Stop";
const char* const kPlayListText = "Play List";
const char* const kStopListText = "Stop List";

PlaylistPlayer::PlaylistPlayer(document::PlaylistEditor& editor, engine::Services& services)
    : editor_(editor), services_(services), auditionLabel_(kAuditionText), playListLabel_(kPlayListText) {
    // Only Ended events matter here; completed is false when playback was stopped rather than run
    // to its end.
    ended_ = audio::PlaybackEvents().Subscribe([this](const audio::PlaybackEvent& e) {
        if (e.kind == audio::PlaybackEvent::Kind::Ended) OnEnded(e.completed);
    });
}

PlaylistPlayer::~PlaylistPlayer() {
    // The subscription is dropped before output stops, so OnEnded cannot run on an object being
    // destroyed.
    ended_.Reset();
    // What this list started stops with its window.
    if (index_ >= 0 || auditioning_) audio::StopOutput();
}

bool PlaylistPlayer::PlayEntry(int index) {
    const auto& entries = editor_.Entries();
    // An out-of-range index returns false without changing the editor's selection.
    if (index < 0 || index >= static_cast<int>(entries.size())) return false;
    editor_.Select(index);
    // Failures have been shown; the state tells whether it plays.
    (void)audio::PlayFile(services_, entries[static_cast<size_t>(index)].path, 0, 0);
    // The result comes from the audio state, not from PlayFile's return.
    return engine::gAudioState == engine::kAudioPlaying;
}

void PlaylistPlayer::Audition() {
    // Any playback, audition or play-through, is stopped here, so both labels go back to idle.
    if (engine::AudioBusyPlaying()) {
        index_ = -1;
        auditioning_ = false;
        audio::StopOutput();
        auditionLabel_ = kAuditionText;
        playListLabel_ = kPlayListText;
        changed_.Emit();
        return;
    }
    if (editor_.Selection() < 0) {
        services_.prompter.Message("Select a file to audition", "Audition file", platform::Icon::Information);
        return;
    }
    auditionLabel_ = kStopText;
    auditioning_ = true;
    changed_.Emit();
    // A failed start rolls back the label and flag set just above.
    if (!PlayEntry(editor_.Selection())) {
        auditioning_ = false;
        auditionLabel_ = kAuditionText;
        changed_.Emit();
    }
}

void PlaylistPlayer::PlayList() {
    if (index_ >= 0) {
        index_ = -1;  // first, so the device's closing does not move on
        audio::StopOutput();
        playListLabel_ = kPlayListText;
        changed_.Emit();
        return;
    }
    if (editor_.Entries().empty()) return;
    // An audition is stopped with auditioning_ cleared and index_ still -1, so an ended event from
    // this stop changes nothing.
    if (engine::AudioBusyPlaying()) {
        auditioning_ = false;
        audio::StopOutput();
        auditionLabel_ = kAuditionText;
    }
    // For example, with entry 3 selected play starts at 3; with no selection (-1) it starts at
    // entry 0.
    index_ = editor_.Selection() >= 0 ? editor_.Selection() : 0;
    playListLabel_ = kStopListText;
    changed_.Emit();
    if (!PlayEntry(index_)) {
        index_ = -1;
        playListLabel_ = kPlayListText;
        changed_.Emit();
    }
}

void PlaylistPlayer::OnEnded(bool completed) {
    if (auditioning_) {
        auditioning_ = false;
        auditionLabel_ = kAuditionText;
        changed_.Emit();
        return;
    }
    if (index_ < 0) return;
    // Stopped from elsewhere, or a file that cannot play (it has said why):
    // the play-through ends there.
    if (completed && index_ + 1 < static_cast<int>(editor_.Entries().size())) {
        ++index_;
        changed_.Emit();
        if (PlayEntry(index_)) return;
    }
    index_ = -1;
    playListLabel_ = kPlayListText;
    changed_.Emit();
}

}  // namespace korvi::commands

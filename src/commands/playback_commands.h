// The transport of a document window: Play, Play Looped, the Space and Enter
// keys, Play from here, Play within markers, Pause, Stop, Rewind and Fast
// Forward, over the active pane of the view and the program's one output
// device. Each command that can start playback returns true when a new
// playback of the active file began, so the window can follow its position.
#pragma once
#include <cstdint>
#include <optional>

#include "document/document.h"
#include "view/wave_view.h"

namespace korvi::engine {
struct Services;
}

namespace korvi::commands {

class PlaybackCommands {
public:
    PlaybackCommands(document::CMirelDoc& doc, view::CWaveView& view, engine::Services& services);

    // Play File: cancels a running operation, pauses what plays, resumes what
    // is paused, or plays the active pane's selection (a selection of one
    // frame or none plays from its start to the end of the data).
    bool Play();
    // Play Looped switches looping: off stops playback, on starts Play.
    bool PlayLooped();
    // While looping is on, a playback found stopped is started again. Called
    // when the window refreshes its command states and when playback ends.
    bool RestartLoopIfStopped();
    // Space: plays when stopped or paused; otherwise looping goes off and
    // playback (or recording) stops.
    bool PlayStopToggle();
    // Enter: pauses playback that is playing; nothing else.
    void PauseKey();
    // Pause File: pauses what plays, resumes what is paused.
    void Pause();
    // Stop File: cancels a run or preview and stops the device. Looping goes
    // off too, or the next refresh would start playback again.
    void Stop();
    // Play from here (context menu, right double-click): stops playback that
    // is playing or paused; when stopped, plays the active pane from its
    // right-click position to the end of its data.
    bool PlayFromHere();
    // Plays the active pane's range between its begin and end markers.
    bool PlayWithinMarkers();
    // Stop playback that is playing or paused, then move the active pane's
    // view to the start or the end of the file.
    void Rewind();
    void FastForward();

private:
    bool PlayRange(int64_t start, int64_t end);
    void StopIfPlaying();

    document::CMirelDoc& doc_;
    view::CWaveView& view_;
    engine::Services& services_;
};

}  // namespace korvi::commands

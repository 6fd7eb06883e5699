// Auditioning and playing through a play list: the Play List Editor's two
// play buttons as a state machine over the editor's list and the program's
// output device. Playing through moves on each time a file has played to its
// end, as the device tells through its playback-ended notification.
#pragma once
#include <string>

#include "document/playlist.h"
#include "platform/signal.h"

namespace korvi::engine {
struct Services;
}

namespace korvi::commands {

extern const char* const kAuditionText;   // "Audition"
extern const char* const kStopText;       // "Stop"
extern const char* const kPlayListText;   // "Play List"
extern const char* const kStopListText;   // "Stop List"

class PlaylistPlayer {
public:
    PlaylistPlayer(document::PlaylistEditor& editor, engine::Services& services);
    ~PlaylistPlayer();
    PlaylistPlayer(const PlaylistPlayer&) = delete;
    PlaylistPlayer& operator=(const PlaylistPlayer&) = delete;

    // Audition: stops what plays; otherwise plays the selected file whole
    // ("Select a file to audition" without a selection).
    void Audition();
    // Play List: stops a play-through; otherwise plays from the selected
    // entry (or the first) to the end of the list.
    void PlayList();

    const std::string& AuditionLabel() const { return auditionLabel_; }
    const std::string& PlayListLabel() const { return playListLabel_; }
    // The entry playing through, -1 when not playing through.
    int PlayIndex() const { return index_; }

    // Heard whenever a label, the playing index or the selection changed.
    platform::Signal<>& Changed() { return changed_; }

private:
    bool PlayEntry(int index);
    void OnEnded(bool completed);

    document::PlaylistEditor& editor_;
    engine::Services& services_;
    std::string auditionLabel_;
    std::string playListLabel_;
    int index_ = -1;
    bool auditioning_ = false;
    platform::Signal<> changed_;
    platform::Subscription ended_;
};

}  // namespace korvi::commands

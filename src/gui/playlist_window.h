// The Play List Editor: a window of its own over the play-list editor model
// and its player. One at a time; opening it again brings it to the front.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include <wx/dialog.h>

#include "commands/playlist_player.h"
#include "document/playlist.h"

class wxButton;
class wxListBox;
class wxStaticText;
class wxTextCtrl;

namespace korvi::gui {

class PlaylistWindow : public wxDialog {
public:
    // Asks for the list file (starting it with newFiles when it does not
    // exist yet) and shows the window; nothing when the user cancels.
    static PlaylistWindow* Open(wxWindow* parent, const std::vector<std::string>& newFiles = {});
    static PlaylistWindow* Current();
    ~PlaylistWindow() override;

    document::PlaylistEditor& Editor() { return editor_; }
    commands::PlaylistPlayer& Player() { return *player_; }
    // The buttons, for what they say.
    wxButton* AuditionButton() { return audition_; }
    wxButton* PlayListButton() { return playList_; }
    wxButton* ExportButton() { return export_; }
    wxListBox* List() { return list_; }
    // Close: asks about an unsaved list; false when the window stays.
    bool CloseList();
    void AddFiles(const std::vector<std::string>& paths);
    bool SaveList();

private:
    explicit PlaylistWindow(wxWindow* parent);
    void ShowList();
    void ShowState();

    document::PlaylistEditor editor_;
    std::unique_ptr<commands::PlaylistPlayer> player_;
    platform::Subscription playerSub_;
    wxListBox* list_ = nullptr;
    wxButton* audition_ = nullptr;
    wxButton* playList_ = nullptr;
    wxButton* export_ = nullptr;
    wxTextCtrl* name_ = nullptr;
    wxStaticText* total_ = nullptr;
};

}  // namespace korvi::gui

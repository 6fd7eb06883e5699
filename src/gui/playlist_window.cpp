/*
 * Builds and runs the one Play List Editor window over a document::PlaylistEditor and a
 * commands::PlaylistPlayer. Open either reuses the window held in the file-level pointer, passing
 * any new files to it, or makes a new window and lets the editor open the list before it appears.
 * Each button calls one editor or player command and then redraws. List edits go through ShowList,
 * which refills the list box and name field and then calls ShowState. The player's Changed signal
 * calls ShowState alone, to refresh the button labels, the total time and the Export button. The
 * typed name is written into the editor before each save or close.
 */
#include "gui/playlist_window.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/document.h"
#include "gui/app.h"
#include "gui/format_commands.h"
#include "gui/dialogs.h"
#include "gui/icons.h"
#include "gui/wx_platform.h"

namespace korvi::gui {

namespace {
// The open window, if any. The constructor sets it, and CloseList or the destructor clears it, so
// Open and Current know whether a window exists.
PlaylistWindow* gCurrent = nullptr;
// Description and pattern pairs separated by bars, as the wx file dialog takes them: wave files
// first, then all files.
const char* const kAddFilter = "Wave file (*.wav)|*.wav|All files (*.*)|*.*||";
}  // namespace

PlaylistWindow* PlaylistWindow::Current() { return gCurrent; }

PlaylistWindow* PlaylistWindow::Open(wxWindow* parent, const std::vector<std::string>& newFiles) {
    // A window that is already open takes the new files into its own list, so no second editor is
    // made; with no new files it is only brought forward.
    if (gCurrent) {
        if (!newFiles.empty()) gCurrent->AddFiles(newFiles);
        gCurrent->Raise();
        return gCurrent;
    }
    auto* window = new PlaylistWindow(parent);
    // The editor's Open settles which list file is used. On false the half-built window is
    // destroyed and the caller gets null.
    if (!window->editor_.Open(newFiles)) {
        window->Destroy();
        return nullptr;
    }
    // The list is filled before Show, so the window first appears with its entries and name.
    window->ShowList();
    window->Show();
    return window;
}

PlaylistWindow::PlaylistWindow(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Play List Editor", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      editor_(Prompts()) {
    gCurrent = this;
    // editor_ is declared before player_, so it already exists when the player is built over it.
    player_ = std::make_unique<commands::PlaylistPlayer>(editor_, App().Services());
    // Whatever the player reports redraws the labels. The subscription is dropped in the
    // destructor before the player goes.
    playerSub_ = player_->Changed().Subscribe([this] { ShowState(); });

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(new wxStaticText(this, wxID_ANY, "Playlist Name"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    name_ = new wxTextCtrl(this, wxID_ANY);
    nameRow->Add(name_, 1);
    top->Add(nameRow, 0, wxEXPAND | wxALL, 10);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    list_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(460, 220));
    middle->Add(list_, 1, wxEXPAND);
    auto* side = new wxBoxSizer(wxVERTICAL);
    auto* add = new wxButton(this, wxID_ANY, "Add Files");
    auto* remove = new wxButton(this, wxID_ANY, "Delete File");
    auto* up = new wxBitmapButton(this, wxID_ANY, ArrowBitmap(true));
    auto* down = new wxBitmapButton(this, wxID_ANY, ArrowBitmap(false));
    up->SetToolTip("Move the file up");
    down->SetToolTip("Move the file down");
    audition_ = new wxButton(this, wxID_ANY, commands::kAuditionText);
    playList_ = new wxButton(this, wxID_ANY, commands::kPlayListText);
    export_ = new wxButton(this, wxID_ANY, "E&xport...");
    export_->SetToolTip("Hand the list on as an album: numbered, tagged tracks in one folder");
    // The seven side buttons are stacked in this order, each stretched to the column width with a
    // 6 px gap below.
    for (wxWindow* w : std::initializer_list<wxWindow*>{add, remove, up, down, audition_, playList_, export_})
        side->Add(w, 0, wxEXPAND | wxBOTTOM, 6);
    middle->Add(side, 0, wxLEFT, 10);
    top->Add(middle, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);

    total_ = new wxStaticText(this, wxID_ANY, "");
    top->Add(total_, 0, wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto* save = new wxButton(this, wxID_OK, "Save");
    auto* close = new wxButton(this, wxID_CANCEL, "Close");
    buttons->Add(save, 0, wxRIGHT, 8);
    buttons->Add(close);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The open dialog starts at the last path kept in the settings; a cancel gives an empty
        // result, and nothing is added.
        auto chosen = Prompts().AskOpenPaths("Add Files", kAddFilter, document::GoToLastPath(App().Settings()));
        if (chosen) AddFiles(*chosen);
    });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        editor_.DeleteSelected();
        ShowList();
    });
    up->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        editor_.MoveUp();
        ShowList();
    });
    down->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        editor_.MoveDown();
        ShowList();
    });
    audition_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { player_->Audition(); });
    playList_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { player_->PlayList(); });
    export_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        std::vector<std::string> files;
        // Only the paths go to the export, in list order, together with the list's own path.
        for (const auto& e : editor_.Entries()) files.push_back(e.path);
        ExportAlbum(files, editor_.ListPath());
    });
    // The list box selection is mirrored into the editor, because Delete and the move buttons act
    // on the editor's selection.
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { editor_.Select(list_->GetSelection()); });
    list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        const int i = list_->GetSelection();
        // GetSelection gives -1 when no row is selected. The upper bound keeps a stale row from
        // indexing past the editor's entries.
        if (i < 0 || i >= static_cast<int>(editor_.Entries().size())) return;
        FileInfoDialog info(this, editor_.Entries()[static_cast<size_t>(i)].path);
        (void)RunDialog(info);
    });
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { (void)SaveList(); });
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CloseList(); });
    // The close box goes through the same CloseList. When it returns false the close is vetoed if
    // it can be, and the window stays.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (!CloseList() && e.CanVeto()) e.Veto();
    });
}

PlaylistWindow::~PlaylistWindow() {
    // Unsubscribing first means nothing the player signals while it is torn down reaches ShowState
    // on a window being destroyed.
    playerSub_.Reset();
    player_.reset();  // stops what the list started
    if (gCurrent == this) gCurrent = nullptr;
}

void PlaylistWindow::AddFiles(const std::vector<std::string>& paths) {
    editor_.AddFiles(paths);
    ShowList();
}

bool PlaylistWindow::SaveList() {
    // The name field holds the list path, so a renamed list is saved under the typed name.
    editor_.SetListPath(std::string(name_->GetValue().utf8_str()));
    return editor_.Save();
}

bool PlaylistWindow::CloseList() {
    editor_.SetListPath(std::string(name_->GetValue().utf8_str()));
    // When the editor declines to close, nothing else changes and the window stays.
    if (!editor_.Close()) return false;
    // After this reset, ShowState returns at once because player_ is null.
    player_.reset();
    if (gCurrent == this) gCurrent = nullptr;
    Destroy();
    return true;
}

// Rebuilds the whole list box from the editor's entries, then restores the selection, the name and
// the state labels.
void PlaylistWindow::ShowList() {
    list_->Clear();
    for (const auto& e : editor_.Entries()) list_->Append(wxString::FromUTF8(e.path));
    // An editor selection of -1 means no row, so the list box is left unselected.
    if (editor_.Selection() >= 0) list_->SetSelection(editor_.Selection());
    // ChangeValue, unlike SetValue, sends no text-changed event.
    name_->ChangeValue(wxString::FromUTF8(editor_.ListPath()));
    ShowState();
}

void PlaylistWindow::ShowState() {
    if (!player_) return;
    audition_->SetLabel(wxString::FromUTF8(player_->AuditionLabel()));
    playList_->SetLabel(wxString::FromUTF8(player_->PlayListLabel()));
    total_->SetLabel("Total Playing Time: " + wxString::FromUTF8(editor_.TotalTimeLabel()));
    // Export is disabled while the list is empty.
    export_->Enable(!editor_.Entries().empty());
    const int selection = editor_.Selection();
    // The selection is set again only when it names an existing row, because the player signal can
    // call this without ShowList having refilled the box.
    if (selection >= 0 && selection < static_cast<int>(list_->GetCount())) list_->SetSelection(selection);
}

}  // namespace korvi::gui

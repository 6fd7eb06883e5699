/*
 * Builds and drives the main MDI window from the command table. The constructor restores window
 * placement and the recent-file list from settings, makes the accelerators, the three AUI
 * toolbars, the menus and a five-pane status bar, then binds the handlers. Menu, toolbar and key
 * events go through OnCommand into Dispatch, which handles frame-level commands itself and passes
 * all other ids to the active view. Update-UI events use the same CommandState, so what is shown
 * enabled matches what Dispatch lets through. On idle, UpdateShell swaps the menu bar form, the
 * title, the undo submenu and the status panes only when they differ.
 */
#include "gui/main_frame.h"
#include "gui/playlist_window.h"
#include "gui/record_window.h"
#include "gui/shell_dialogs.h"
#include "gui/spectrum_window.h"

#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/statusbr.h>

#include "audio/playback.h"
#include "document/document.h"
#include "engine/audio_state.h"
#include "gui/app.h"
#include "gui/command_ids.h"
#include "gui/doc_view.h"
#include "gui/effect_dialogs.h"
#include "gui/format_commands.h"
#include "gui/icons.h"
#include "gui/wx_platform.h"
#include "platform/app_settings.h"
#include "platform/file_system.h"
#include "platform/temp_name.h"
#include "view/status_texts.h"

namespace korvi::gui {

using namespace commands;

namespace {
// Settings section that holds the recent files under keys File1 to File4, read by the constructor
// and rewritten by AddRecentFile.
constexpr const char* kRecentSection = "Recent File List";

// Maps a table accelerator to a wx key code. A character key returns its own character, and any
// key kind not listed returns 0.
int KeyCode(const Accelerator& a) {
    switch (a.key) {
    case Key::Char: return a.ch;
    case Key::Insert: return WXK_INSERT;
    case Key::Delete: return WXK_DELETE;
    case Key::Back: return WXK_BACK;
    case Key::Space: return WXK_SPACE;
    case Key::Return: return WXK_RETURN;
    case Key::PageUp: return WXK_PAGEUP;
    case Key::PageDown: return WXK_PAGEDOWN;
    case Key::Left: return WXK_LEFT;
    case Key::Right: return WXK_RIGHT;
    }
    return 0;
}

// Adds one wxACCEL flag for each modifier bit, so Ctrl+Shift gives wxACCEL_CTRL | wxACCEL_SHIFT.
int KeyFlags(const Accelerator& a) {
    int flags = wxACCEL_NORMAL;
    if (a.modifiers & kCtrl) flags |= wxACCEL_CTRL;
    if (a.modifiers & kShift) flags |= wxACCEL_SHIFT;
    if (a.modifiers & kAlt) flags |= wxACCEL_ALT;
    return flags;
}

class DropTarget : public wxFileDropTarget {
public:
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
        // Opened after the drop has finished, as sources of their own windows.
        std::vector<std::string> paths;
        for (const auto& f : files) paths.emplace_back(f.utf8_str());
        // The paths are copied into the lambda as UTF-8 strings because the wx array belongs to
        // this call. Returning true accepts the drop before any file has been opened.
        wxTheApp->CallAfter([paths] {
            for (const auto& p : paths) App().OpenDocument(p);
        });
        return true;
    }
};
}  // namespace

CMainFrame::CMainFrame(wxDocManager* docs)
    : wxDocMDIParentFrame(docs, nullptr, wxID_ANY, "Korvi", wxDefaultPosition, wxSize(1000, 700)) {
    auto& settings = App().Settings();
    // WindowPos is applied only if it parses. The stored values are edges, so left 100 and right
    // 1100 give a width of 1000. A showCommand of 3 is what OnClose writes for a maximized window.
    if (auto place = platform::ParseWindowPos(settings.ReadString("Settings", "WindowPos", ""))) {
        SetSize(place->left, place->top, place->right - place->left, place->bottom - place->top);
        if (place->showCommand == 3) Maximize();
    }

    // Each key of each command becomes one entry bound to the command's wx id. The table is kept
    // in accelerators_ so that Accelerators() can return it.
    std::vector<wxAcceleratorEntry> keys;
    for (const auto& c : Commands()) {
        for (const auto& k : c.keys) keys.emplace_back(KeyFlags(k), KeyCode(k), ToWxId(c.id));
    }
    accelerators_ = wxAcceleratorTable(static_cast<int>(keys.size()), keys.data());
    SetAcceleratorTable(accelerators_);

    // Reads File4 down to File1. AddFileToHistory puts each new file at the front, so File1 ends
    // up first, in the same order AddRecentFile writes them.
    for (int i = 4; i >= 1; --i) {
        const std::string f = settings.ReadString(kRecentSection, "File" + std::to_string(i), "");
        if (!f.empty()) history_.AddFileToHistory(wxString::FromUTF8(f));
    }

    // The MDI client is the centre pane, and the toolbars share top row 0 in the order File, Play,
    // Filter. A saved perspective can then override this layout. It has to be loaded after all
    // panes exist because it matches panes by their names. With false it does not update the
    // layout, and Update follows.
    aui_.SetManagedWindow(this);
    aui_.AddPane(GetClientWindow(), wxAuiPaneInfo().CenterPane().Name("client"));
    fileBar_ = BuildToolbar(Toolbar::File);
    playBar_ = BuildToolbar(Toolbar::Play);
    filterBar_ = BuildToolbar(Toolbar::Filter);
    aui_.AddPane(fileBar_, wxAuiPaneInfo().Name("file").Caption("Toolbar").ToolbarPane().Top().Row(0).Position(0));
    aui_.AddPane(playBar_, wxAuiPaneInfo().Name("play").Caption("Play Controls").ToolbarPane().Top().Row(0).Position(1));
    aui_.AddPane(filterBar_, wxAuiPaneInfo().Name("filter").Caption("Filter Toolbar").ToolbarPane().Top().Row(0).Position(2));
    const std::string layout = settings.ReadString("Settings", "ToolbarPosition", "");
    if (!layout.empty()) aui_.LoadPerspective(wxString::FromUTF8(layout), false);
    aui_.Update();

    // Pane 0 stretches for "Ready" and menu help. Panes 1 to 4 hold channels, rate, time and free
    // space, in the order UpdateStatusPanes fills them.
    CreateStatusBar(5);
    const int widths[5] = {-1, 70, 90, 90, 120};
    GetStatusBar()->SetStatusWidths(5, widths);
    SetStatusText("Ready");
    SetMenuBar(BuildMenus(false));
    // Starts in the application form. Recording 0 here means the first idle UpdateShell rebuilds
    // the menus only when a document view is in front.
    menusForDocument_ = 0;
    SetDropTarget(new DropTarget);

    Bind(wxEVT_MENU, &CMainFrame::OnCommand, this);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateUi, this);
    Bind(wxEVT_ACTIVATE, [](wxActivateEvent& e) {
        // Another program may have taken the clipboard while we were away.
        if (e.GetActive()) WxClipboard().Invalidate();
        e.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    // UpdateShell runs on every idle event. Skip lets other idle handlers run as well.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        UpdateShell();
        e.Skip();
    });
}

// The AUI manager is detached from the frame before the frame goes away.
CMainFrame::~CMainFrame() { aui_.UnInit(); }

// Builds one toolbar from the table's button list, where kSeparator adds a separator. The tip is
// the second line of the help text; failing that, the menu text up to its first '.'; failing that,
// the whole help. Any '&' is removed. For example, menu text "&Open..." with one-line help gives
// "Open". The long help is the first help line, and checkable commands become check tools.
wxAuiToolBar* CMainFrame::BuildToolbar(Toolbar bar) {
    auto* tb = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_TB_DEFAULT_STYLE);
    for (int id : ToolbarButtons(bar)) {
        if (id == kSeparator) {
            tb->AddSeparator();
            continue;
        }
        const CommandInfo* c = FindCommand(id);
        // The help text's second line is the tool tip.
        wxString help = c ? wxString::FromUTF8(c->help) : wxString();
        wxString tip = help.AfterFirst('\n');
        if (tip.empty() && c) tip = wxString::FromUTF8(c->menuText).BeforeFirst('.').Strip();
        if (tip.empty()) tip = help;
        tip.Replace("&", "");
        tb->AddTool(ToWxId(id), tip, ToolIcon(id), tip, c && c->checked ? wxITEM_CHECK : wxITEM_NORMAL);
        tb->SetToolLongHelp(ToWxId(id), help.BeforeFirst('\n'));
    }
    tb->Realize();
    return tb;
}

// Builds a fresh menu bar in either the document or the application form. The history is first
// detached from the old recent-files menu, which goes away with the old bar. undoBuilt_ is reset
// so RebuildUndoMenu fills the new undo submenu. Entries with empty menu text are skipped. A
// command's first accelerator is appended after a tab so wx shows it in the menu.
wxMenuBar* CMainFrame::BuildMenus(bool forDocument) {
    if (historyMenu_) {
        history_.RemoveMenu(historyMenu_);
        historyMenu_ = nullptr;
    }
    undoBuilt_ = false;
    auto* bar = new wxMenuBar;
    auto addItem = [this](wxMenu* menu, int id) {
        const CommandInfo* c = FindCommand(id);
        if (!c || !*c->menuText) return;
        wxString text = wxString::FromUTF8(c->menuText);
        if (!c->keys.empty()) text += "\t" + wxString(AcceleratorText(c->keys.front()));
        const wxString help = wxString::FromUTF8(c->help).BeforeFirst('\n');
        if (c->checked) menu->AppendCheckItem(ToWxId(id), text, help);
        else menu->Append(ToWxId(id), text, help);
    };
    for (const Menu& m : forDocument ? DocumentMenus() : ApplicationMenus()) {
        auto* menu = new wxMenu;
        for (const MenuItem& item : m.items) {
            if (item.submenu) {
                auto* sub = new wxMenu;
                for (int id : item.items) addItem(sub, id);
                // The undo submenu is attached under the kCmdUndo id so that RebuildUndoMenu can
                // find it by id.
                if (item.id == kCmdUndo) {
                    menu->Append(ToWxId(kCmdUndo), item.submenu, sub);
                } else {
                    menu->AppendSubMenu(sub, item.submenu);
                }
            } else if (item.id == kSeparator) {
                menu->AppendSeparator();
            } else if (item.id == kRecentFiles) {
                // The recent-files marker adds no item. It picks the menu that history_ fills
                // after the loop, and if several markers appear, the last one wins.
                historyMenu_ = menu;
            } else {
                addItem(menu, item.id);
            }
        }
        bar->Append(menu, m.title);
    }
    if (historyMenu_) {
        history_.UseMenu(historyMenu_);
        history_.AddFilesToMenu(historyMenu_);
    }
    return bar;
}

// Prefers the doc manager's current view when it is a KorviView. Otherwise it takes the first
// document whose first view has a canvas. It returns nullptr with no manager or no such view.
KorviView* CMainFrame::ActiveView() const {
    auto* docs = GetDocumentManager();
    if (!docs) return nullptr;
    if (auto* v = dynamic_cast<KorviView*>(docs->GetCurrentView())) return v;
    // The first window is the current one until another is activated.
    for (wxDocument* d : docs->GetDocumentsVector()) {
        if (auto* v = dynamic_cast<KorviView*>(d->GetFirstView()); v && v->Canvas()) return v;
    }
    return nullptr;
}

// Collects what the enable and check rules read. The view fills in its part only when it has a
// canvas. The frame adds the global audio state, the open dialog kinds, whether the record window
// exists, and the visibility of each bar.
CommandState CMainFrame::State(KorviView* v) const {
    CommandState s;
    if (v && v->Canvas()) v->FillState(s);
    s.audioState = engine::gAudioState;
    s.openDialogs = commands::DialogController::OpenKinds();
    s.recordDialogOpen = RecordWindow::Current() != nullptr;
    s.fileToolbarShown = ToolbarShown(Toolbar::File);
    s.filterToolbarShown = ToolbarShown(Toolbar::Filter);
    s.playToolbarShown = ToolbarShown(Toolbar::Play);
    s.statusBarShown = GetStatusBar() && GetStatusBar()->IsShown();
    return s;
}

wxAuiToolBar* CMainFrame::ToolbarOf(commands::Toolbar bar) const {
    switch (bar) {
    case commands::Toolbar::File: return fileBar_;
    case commands::Toolbar::Filter: return filterBar_;
    case commands::Toolbar::Play: return playBar_;
    case commands::Toolbar::None: break;
    }
    return nullptr;
}

bool CMainFrame::ToolbarShown(commands::Toolbar bar) const {
    auto* tb = ToolbarOf(bar);
    // wxAuiManager::GetPane is not const, hence the cast. A bar that was never built counts as
    // hidden.
    return tb && const_cast<wxAuiManager&>(aui_).GetPane(tb).IsShown();
}

void CMainFrame::ToggleBar(commands::Toolbar bar) {
    auto& pane = aui_.GetPane(ToolbarOf(bar));
    pane.Show(!pane.IsShown());
    aui_.Update();
}

// Ids missing from the table are skipped on to other handlers. A command is enabled only when it
// is implemented and its rule allows it in the current state. The check mark is set only for
// checkable commands.
void CMainFrame::OnUpdateUi(wxUpdateUIEvent& e) {
    const int id = FromWxId(e.GetId());
    const CommandInfo* c = FindCommand(id);
    if (!c) {
        e.Skip();
        return;
    }
    const CommandState s = State();
    e.Enable(IsImplemented(id) && commands::IsEnabled(*c, s));
    if (c->checked) e.Check(commands::IsChecked(*c, s));
}

void CMainFrame::OnCommand(wxCommandEvent& e) {
    // The four ids from wxID_FILE1 are the history entries, so wxID_FILE1 + 2 opens the third
    // file. A file that fails to open is dropped from the list.
    if (e.GetId() >= wxID_FILE1 && e.GetId() < wxID_FILE1 + 4) {
        const size_t index = static_cast<size_t>(e.GetId() - wxID_FILE1);
        const wxString path = history_.GetHistoryFile(index);
        if (!App().OpenDocument(std::string(path.utf8_str()))) history_.RemoveFileFromHistory(index);
        return;
    }
    // Ids that Dispatch refuses are skipped so that wx can route them elsewhere.
    if (!Dispatch(FromWxId(e.GetId()), ActiveView())) e.Skip();
}

// Returns false only for ids that are neither table commands nor undo entries. While a command
// runs, every other id is swallowed and only Stop acts, by cancelling it. RunningScope holds the
// running mark for the rest of this call. Disabled or unimplemented commands are swallowed too, so
// keys cannot get past the enable rules. Undo entries have no table row and skip that check.
bool CMainFrame::Dispatch(int id, KorviView* view) {
    const CommandInfo* c = FindCommand(id);
    if (!c && !IsUndoEntry(id)) return false;
    if (App().Running()) {
        // Pumped from inside a running command: Stop cancels it, nothing else starts.
        if (id == kCmdStop) App().CancelRunning();
        return true;
    }
    KorviApp::RunningScope running;
    if (c && !(IsImplemented(id) && commands::IsEnabled(*c, State(view)))) return true;
    switch (id) {
    case kCmdOpenSource: OpenSource(); return true;
    case kCmdExit: Close(); return true;
    case kCmdMakeWaves: OpenMakeWaves(this); return true;
    case kCmdViewFileToolbar: ToggleBar(Toolbar::File); return true;
    case kCmdViewFilterToolbar: ToggleBar(Toolbar::Filter); return true;
    case kCmdViewPlayToolbar: ToggleBar(Toolbar::Play); return true;
    case kCmdOpenPlaylist: PlaylistWindow::Open(this); return true;
    case kCmdRecordFile: RecordWindow::Open(this); return true;
    case kCmdSpectrumAnalyzer: SpectrumWindow::Open(this); return true;
    case kCmdPreferences: App().ShowPreferences(); return true;
    case kCmdDeviceSelection: App().ShowDeviceSelection(); return true;
    case kCmdDeleteFiles: App().DeleteFiles(); return true;
    case kCmdTipOfTheDay: App().ShowTipOfTheDay(); return true;
    case kCmdHelpContents: App().ShowHelp(false); return true;
    case kCmdHelpSearch: App().ShowHelp(true); return true;
    case kCmdAbout: ShowAbout(this); return true;
    case kCmdViewStatusBar:
        // SendSizeEvent makes the frame lay out its client area again for the space the status bar
        // gains or frees.
        GetStatusBar()->Show(!GetStatusBar()->IsShown());
        SendSizeEvent();
        return true;
    default: break;
    }
    if (view && view->Canvas()) view->RunCommand(id);
    return true;
}

void CMainFrame::OpenSource() {
    auto& settings = App().Settings();
    // The dialog starts in the folder from GoToLastPath. A cancelled dialog returns no path and
    // nothing happens.
    const std::string start = document::GoToLastPath(settings);
    auto path = Prompts().AskOpenPath("Open Source", kOpenSourceFilter, start);
    if (!path) return;
    // Not remembering the folder is no reason to refuse the file.
    (void)settings.WriteString("KORVI", "LastPath", *path);
    App().OpenDocument(*path);
}

// Puts the path at the front of the history, then rewrites all four File keys, with empty strings
// for unused slots so stale entries do not remain. Writing stops at the first failure.
void CMainFrame::AddRecentFile(const std::string& path) {
    history_.AddFileToHistory(wxString::FromUTF8(path));
    auto& settings = App().Settings();
    for (size_t i = 0; i < 4; ++i) {
        const std::string value = i < history_.GetCount() ? std::string(history_.GetHistoryFile(i).utf8_str()) : "";
        if (!settings.WriteString(kRecentSection, "File" + std::to_string(i + 1), value)) break;
    }
}

// Returns the history newest first, as UTF-8.
std::vector<std::string> CMainFrame::RecentFiles() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < history_.GetCount(); ++i) out.emplace_back(history_.GetHistoryFile(i).utf8_str());
    return out;
}

// A view without a canvas counts as no document. The menu bar is replaced only when its form
// changes, and the old bar is deleted after the new one is installed. The title is the view title
// followed by " - Korvi", and it is set only when it differs.
void CMainFrame::UpdateShell() {
    KorviView* view = ActiveView();
    if (view && !view->Canvas()) view = nullptr;
    const int forDoc = view ? 1 : 0;
    if (forDoc != menusForDocument_) {
        wxMenuBar* old = GetMenuBar();
        SetMenuBar(BuildMenus(forDoc));
        delete old;
        menusForDocument_ = forDoc;
    }
    const wxString title = view ? wxString::FromUTF8(view->Title()) + " - Korvi" : wxString("Korvi");
    if (GetTitle() != title) SetTitle(title);
    RebuildUndoMenu(view);
    UpdateStatusPanes(view);
}

// Acts only with a view and an undo submenu. The list is refilled only when the texts differ from
// the last build or the bar is new. Entry i gets id kCmdUndoEntry + i, up to kMaxUndoEntries,
// which Dispatch accepts through IsUndoEntry.
void CMainFrame::RebuildUndoMenu(KorviView* view) {
    wxMenuItem* item = GetMenuBar() ? GetMenuBar()->FindItem(ToWxId(kCmdUndo)) : nullptr;
    if (!view || !item || !item->GetSubMenu()) return;
    const std::vector<std::string> texts = view->Doc().Model().m_undo.MenuTexts();
    if (undoBuilt_ && texts == undoTexts_) return;
    wxMenu* sub = item->GetSubMenu();
    while (sub->GetMenuItemCount() > 0) sub->Destroy(sub->FindItemByPosition(0));
    for (size_t i = 0; i < texts.size() && static_cast<int>(i) < kMaxUndoEntries; ++i)
        sub->Append(ToWxId(kCmdUndoEntry + static_cast<int>(i)), wxString::FromUTF8(texts[i]));
    undoTexts_ = texts;
    undoBuilt_ = true;
}

void CMainFrame::UpdateStatusPanes(KorviView* view) {
    wxStatusBar* bar = GetStatusBar();
    if (!bar) return;
    view::StatusTexts t;
    if (view) {
        auto& model = view->Model();
        auto& pane = model.ActivePane();
        // The time is what plays now, or where the selection starts.
        double seconds = 0;
        // The position is in bytes at two bytes per sample. At 44100 Hz stereo that is 176400
        // bytes a second, so byte 352800 shows 2 seconds. A zero rate leaves the time at 0.
        const double bytesPerSecond = static_cast<double>(pane.Rate()) * pane.Channels() * 2;
        const uint32_t at = engine::AudioBusyPlaying() ? static_cast<uint32_t>(audio::GetPlayPosition()) : pane.SelStart();
        if (bytesPerSecond > 0) seconds = at / bytesPerSecond;
        std::optional<uint64_t> free;
        // Free space is left unset while recording.
        if (engine::gAudioState != engine::kAudioRecording) free = platform::FreeBytes(platform::TempDirectory());
        t = view::MakeStatusTexts(pane.Channels(), pane.Rate(), seconds, free);
    }
    const std::string texts[4] = {t.channels, t.rate, t.time, t.freeSpace};
    for (int i = 0; i < 4; ++i) {
        // Without a view, t keeps its default values. When t.enabled is false, the four panes are
        // blanked, and each pane is written only when its text changes.
        const wxString s = t.enabled ? wxString::FromUTF8(texts[i]) : wxString();
        if (bar->GetStatusText(i + 1) != s) bar->SetStatusText(s, i + 1);
    }
}

void CMainFrame::OnClose(wxCloseEvent& e) {
    // The save questions first: a Cancel keeps the program running.
    if (!GetDocumentManager()->Clear(!e.CanVeto())) {
        e.Veto();
        return;
    }
    audio::StopOutput();
    auto& settings = App().Settings();
    (void)settings.WriteString("Settings", "ToolbarPosition", std::string(aui_.SavePerspective().utf8_str()));
    platform::WindowPlacement place;
    // Stores 3 for maximized, 2 for minimized and 1 otherwise. The rectangle is saved as edges,
    // for example x 100 with width 1000 gives right 1100.
    place.showCommand = IsMaximized() ? 3 : IsIconized() ? 2 : 1;
    const wxRect r = GetRect();
    place.left = r.x;
    place.top = r.y;
    place.right = r.x + r.width;
    place.bottom = r.y + r.height;
    (void)settings.WriteString("Settings", "WindowPos", platform::FormatWindowPos(place));
    Destroy();
}

}  // namespace korvi::gui

// The main window: menus, keys, toolbars and status bar made from the command
// table, the recent-file list, its own placement, and files dropped on it.
#pragma once
#include <string>
#include <vector>
#include <wx/aui/aui.h>
#include <wx/docmdi.h>
#include <wx/filehistory.h>

#include "commands/command_table.h"

namespace korvi::gui {

class KorviView;

class CMainFrame : public wxDocMDIParentFrame {
public:
    explicit CMainFrame(wxDocManager* docs);
    ~CMainFrame() override;

    // The document window in front, if any.
    KorviView* ActiveView() const;
    const wxAcceleratorTable& Accelerators() const { return accelerators_; }
    void AddRecentFile(const std::string& path);
    std::vector<std::string> RecentFiles() const;
    // Open Source: asks for a file, starting where the last one was.
    void OpenSource();
    // The state the menus and toolbars show now.
    commands::CommandState State() const;
    // Brings menus, title, status panes and the undo list up to date (done on idle).
    void UpdateShell();
    wxAuiToolBar* ToolbarOf(commands::Toolbar bar) const;
    bool ToolbarShown(commands::Toolbar bar) const;

private:
    wxMenuBar* BuildMenus(bool forDocument);
    wxAuiToolBar* BuildToolbar(commands::Toolbar bar);
    void OnCommand(wxCommandEvent& e);
    void OnUpdateUi(wxUpdateUIEvent& e);
    void OnClose(wxCloseEvent& e);
    void ToggleBar(commands::Toolbar bar);
    void RebuildUndoMenu(KorviView* view);
    void UpdateStatusPanes(KorviView* view);

    wxAuiManager aui_;
    wxAuiToolBar* fileBar_ = nullptr;
    wxAuiToolBar* filterBar_ = nullptr;
    wxAuiToolBar* playBar_ = nullptr;
    wxAcceleratorTable accelerators_;
    wxFileHistory history_{4};
    wxMenu* historyMenu_ = nullptr;
    int menusForDocument_ = -1;
    std::vector<std::string> undoTexts_;
    bool undoBuilt_ = false;
};

}  // namespace korvi::gui

// The document window: a wx document over the document model, a wx view over
// the two-pane view model and its edit commands, and the canvas that draws
// the panes and takes the mouse.
#pragma once
#include <memory>
#include <optional>
#include <wx/docview.h>
#include <wx/scrolbar.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "commands/command_table.h"
#include "commands/edit_commands.h"
#include "commands/playback_commands.h"
#include "document/document.h"
#include "platform/signal.h"
#include "view/pane_drawing.h"
#include "view/wave_view.h"

namespace korvi::gui {

class KorviView;

class KorviDocument : public wxDocument {
public:
    KorviDocument();
    ~KorviDocument() override;
    document::CMirelDoc& Model() { return *model_; }

    bool OnOpenDocument(const wxString& file) override;
    bool OnNewDocument() override { return false; }
    bool OnSaveModified() override;
    bool OnCloseDocument() override;
    bool IsModified() const override { return model_->IsModified(); }
    bool Save() override { return true; }  // files are written by the document's own commands
    // The user has already answered the save question for this close.
    void ApproveClose() { closeApproved_ = true; }

private:
    std::unique_ptr<document::CMirelDoc> model_;
    bool closeApproved_ = false;
    wxDECLARE_DYNAMIC_CLASS(KorviDocument);
};

class WaveCanvas : public wxWindow {
public:
    WaveCanvas(wxWindow* parent, KorviView& view);
    ~WaveCanvas() override;
    // The panes as they are drawn now, without the play line; rebuilt when stale.
    const wxBitmap& Picture();
    // Marks the picture stale and repaints.
    void Redraw();
    // Marks the picture stale without asking for a paint.
    void MarkStale() { stale_ = true; }
    void Relayout();
    const view::ViewLayout& Layout() const { return layout_; }
    void SetPlayLine(int side, std::optional<uint32_t> position);
    // Paint events handled so far (the open benchmark waits for one).
    unsigned long Paints() const { return paints_; }
    // Time spent in the paint handler so far.
    double PaintSeconds() const { return paintSeconds_; }

private:
    void OnPaint(wxPaintEvent&);
    void OnSize(wxSizeEvent&);
    void OnLeftDown(wxMouseEvent&);
    void OnLeftUp(wxMouseEvent&);
    void OnMotion(wxMouseEvent&);
    void OnLeftDouble(wxMouseEvent&);
    void OnRightUp(wxMouseEvent&);
    void OnWheel(wxMouseEvent&);
    void OnCaptureLost(wxMouseCaptureLostEvent&);
    // The side whose frame holds the point: 1 source, 0 destination, -1 none.
    int SideAt(const wxPoint& p) const;
    bool InputHeld() const;
    void DrawPane(wxDC& dc, int side);
    void UpdateScrollBars();
    void OnScroll(int side, int bar, wxScrollEvent& e);
    void StopPlaying();

    KorviView& view_;
    view::ViewLayout layout_;
    wxBitmap picture_;
    bool stale_ = true;
    unsigned long paints_ = 0;
    double paintSeconds_ = 0;
    struct Bars {
        wxScrollBar* position = nullptr;
        wxScrollBar* offset = nullptr;
        wxScrollBar* zoom = nullptr;
    } bars_[2];
    // A drag in progress.
    view::DragTarget drag_;
    int dragSide_ = -1;
    int dragFromX_ = 0, dragFromY_ = 0, dragX_ = 0, dragY_ = 0;
    int playSide_ = -1;
    std::optional<uint32_t> playPosition_;
};

class KorviView : public wxView {
public:
    KorviView();
    ~KorviView() override;
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;

    // Loads the source into the panes; false closes the window.
    bool InitialUpdate();
    KorviDocument& Doc() { return *static_cast<KorviDocument*>(GetDocument()); }
    view::CWaveView& Model() { return *model_; }
    commands::EditCommands& Edits() { return *edits_; }
    WaveCanvas* Canvas() { return canvas_; }
    void FillState(commands::CommandState& state);
    // Runs a document command; false when this window has no such command.
    bool RunCommand(int id);
    // The sides' titles as the window shows them.
    std::string Title() const;

private:
    // Follows the play position when a command started playback.
    void FollowPlayback(bool started);
    void OnPlayTimer(wxTimerEvent&);

    std::unique_ptr<view::CWaveView> model_;
    std::unique_ptr<commands::EditCommands> edits_;
    std::unique_ptr<commands::PlaybackCommands> playback_;
    WaveCanvas* canvas_ = nullptr;
    wxTimer playTimer_;
    int playSide_ = -1;
    platform::Subscription docSub_, paneSub_, settingsSub_, playbackSub_;
    wxDECLARE_DYNAMIC_CLASS(KorviView);
};

// A document window came to the front or went: windows that follow the
// active file's format look again.
platform::Signal<>& ActiveViewChanges();

// Every command this window carries out; the others stay greyed out.
bool IsImplemented(int id);

}  // namespace korvi::gui

/*
 * Connects a wave document and its window to the toolkit's document/view framework. KorviDocument
 * wraps the document model. KorviView owns the wave-view model, the edit and playback command
 * objects, and an MDI child frame holding a WaveCanvas. Menu keys and the context menu go through
 * the main frame's Dispatch into RunCommand, which calls the matching handler and then repaints.
 * Document, pane and settings changes all ask the canvas to redraw. Started playback runs a timer
 * that moves a red play line until the playback-ended event. WaveCanvas caches both panes in a
 * bitmap, draws moving lines over it, and turns mouse gestures into selections, zooms and scrolls,
 * ignoring them while a command runs.
 */
#include "gui/doc_view.h"

#include <chrono>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/docmdi.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "audio/playback.h"
#include "engine/audio_state.h"
#include "gui/app.h"
#include "gui/command_ids.h"
#include "gui/curve_dialogs.h"
#include "gui/dialogs.h"
#include "gui/effect_dialogs.h"
#include "gui/format_commands.h"
#include "gui/main_frame.h"
#include "gui/wx_platform.h"

namespace korvi::gui {

using namespace commands;

// The dynamic-class macros let the document template create these classes from their class info.
wxIMPLEMENT_DYNAMIC_CLASS(KorviDocument, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(KorviView, wxView);

namespace {
wxColour ToWx(const view::Rgb& c) { return wxColour(c.r, c.g, c.b); }
view::Rgb ToRgb(const view::Colour& c) {
    return {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b)};
}
wxRect ToWx(const view::Rect& r) { return wxRect(r.left, r.top, r.Width(), r.Height()); }
// A selection edge's time to the ten-thousandth: "%H:%M:%S" and ".%04ld".
wxString EdgeTime(uint32_t bytes, int channels, uint32_t rate) {
    const double bytesPerSecond = static_cast<double>(rate) * channels * 2;
    const double seconds = bytesPerSecond > 0 ? bytes / bytesPerSecond : 0;
    const long whole = static_cast<long>(seconds);
    const long tenThousandths = static_cast<long>((seconds - whole) * 10000);
    // Hours are not wrapped, so a long file may show more than 24.
    return wxString::Format("%02ld:%02ld:%02ld.%04ld", whole / 3600, whole / 60 % 60, whole % 60, tenThousandths);
}

// The right and bottom edges are outside, matching pixel frames whose right and bottom coordinates
// are exclusive here.
bool Inside(const view::Rect& r, const wxPoint& p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
}  // namespace

// --- document

KorviDocument::KorviDocument() : model_(std::make_unique<document::CMirelDoc>(App().Host())) {}
KorviDocument::~KorviDocument() = default;

// The window title and modified flag are set only after the model has opened the file. Opening
// fails if the first view is not a KorviView or cannot complete its initial update.
bool KorviDocument::OnOpenDocument(const wxString& file) {
    const std::string path(file.utf8_str());
    if (!model_->OnOpenDocument(path)) return false;
    SetFilename(file, true);
    Modify(false);
    auto* view = dynamic_cast<KorviView*>(GetFirstView());
    return view && view->InitialUpdate();
}

bool KorviDocument::OnSaveModified() {
    // Once the model has approved closing, later calls return true without asking again.
    if (closeApproved_) return true;
    if (!model_->SaveModified()) return false;
    closeApproved_ = true;
    return true;
}

bool KorviDocument::OnCloseDocument() {
    // The framework's closing runs first; working copies are released afterwards whether or not it
    // closed.
    const bool closed = wxDocument::OnCloseDocument();
    // The working copy this window showed is not needed once nothing shows it.
    ReleaseWorkingCopies(this);
    return closed;
}

// --- view

KorviView::KorviView() = default;

KorviView::~KorviView() {
    // The play timer and any output this view started are stopped before the view is gone.
    playTimer_.Stop();
    if (playSide_ >= 0) audio::StopOutput();
}

bool KorviView::OnCreate(wxDocument* doc, long flags) {
    if (!wxView::OnCreate(doc, flags)) return false;
    auto& app = App();
    // model_ must exist before edits_ and playback_, which both take it.
    model_ = std::make_unique<view::CWaveView>(Doc().Model(), Prompts(), app.Settings());
    edits_ = std::make_unique<EditCommands>(Doc().Model(), *model_, app.Settings());
    playback_ = std::make_unique<PlaybackCommands>(Doc().Model(), *model_, app.Services());
    edits_->SetNudge(app.Options().nudge);
    // Big files are summarised in steps that keep the window painting.
    model_->Pane(0).SetSummaryPump(&PanesSummaryPump());
    model_->Pane(1).SetSummaryPump(&PanesSummaryPump());
    auto* frame = new wxDocMDIChildFrame(doc, this, app.Frame(), wxID_ANY, doc->GetUserReadableName());
    // The child frame shares the main frame's accelerators, so the same keys work when a document
    // window has focus.
    frame->SetAcceleratorTable(app.Frame()->Accelerators());
    frame->Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
        // Keys and the context menu arrive here; the frame decides what may run.
        if (!App().Frame()->Dispatch(FromWxId(e.GetId()), this)) e.Skip();
    });
    canvas_ = new WaveCanvas(frame, *this);
    SetFrame(frame);
    model_->status = [](const std::string& text) {
        // Status text goes to the main frame's status bar when the frame exists.
        if (auto* f = App().Frame()) f->SetStatusText(wxString::FromUTF8(text));
    };
    auto repaint = [this](const document::DocumentChange&) {
        if (canvas_) canvas_->Redraw();
    };
    // Each subscription is kept in a member so it stays connected for the view's life.
    docSub_ = Doc().Model().Subscribe(repaint);
    paneSub_ = model_->OnPaneChanged(repaint);
    settingsSub_ = model_->OnSettingsChanged([this] {
        if (canvas_) canvas_->Redraw();
    });
    // A looping window plays again when it finds playback stopped; on idle,
    // so a range that plays out at once cannot flood the event queue.
    frame->Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        e.Skip();
        // Nothing restarts while a command is running.
        if (playback_ && Doc().Model().m_bLoopPlay && !App().Running())
            FollowPlayback(playback_->RestartLoopIfStopped());
    });
    // The timer's events are sent to the frame and bound there by the timer's identifier.
    playTimer_.SetOwner(frame);
    frame->Bind(wxEVT_TIMER, &KorviView::OnPlayTimer, this, playTimer_.GetId());
    playbackSub_ = audio::PlaybackEvents().Subscribe([this](const audio::PlaybackEvent& e) {
        // Only the ended event matters: it stops the timer and removes the play line from the side
        // that was playing.
        if (e.kind != audio::PlaybackEvent::Kind::Ended) return;
        if (playSide_ >= 0) {
            playTimer_.Stop();
            if (canvas_) canvas_->SetPlayLine(playSide_, std::nullopt);
            playSide_ = -1;
        }

    });
    frame->Maximize();
    frame->Show();
    return true;
}

bool KorviView::InitialUpdate() {
    // The panes get their frames before the model's initial update, which may depend on them.
    canvas_->Relayout();
    if (!model_->OnInitialUpdate()) return false;
    LoadFileMarkers(*this);
    // The view joins the document only after a successful update.
    Doc().Model().AddView(model_.get());
    static_cast<wxDocMDIChildFrame*>(GetFrame())->SetTitle(wxString::FromUTF8(Title()));
    canvas_->Redraw();
    return true;
}

void KorviView::OnUpdate(wxView*, wxObject*) {
    if (canvas_) canvas_->Redraw();
}

bool KorviView::OnClose(bool deleteWindow) {
    if (!wxView::OnClose(deleteWindow)) return false;
    playTimer_.Stop();
    // Output is stopped only when this view started it, since playSide_ is set only by
    // FollowPlayback.
    if (playSide_ >= 0) {
        audio::StopOutput();
        playSide_ = -1;
    }
    Activate(false);
    if (model_) Doc().Model().RemoveView(model_.get());
    if (deleteWindow && GetFrame()) {
        // canvas_ is cleared before the frame is destroyed, so redraw callbacks during teardown
        // skip it.
        canvas_ = nullptr;
        GetFrame()->Destroy();
        SetFrame(nullptr);
    }
    return true;
}

// Activation and deactivation alike emit the shared signal.
void KorviView::OnActivateView(bool, wxView*, wxView*) { ActiveViewChanges().Emit(); }

platform::Signal<>& ActiveViewChanges() {
    // A function-local static: one signal for the whole program, built on first use.
    static platform::Signal<> changes;
    return changes;
}

std::string KorviView::Title() const {
    const std::string& path = static_cast<KorviDocument*>(GetDocument())->Model().GetPathName();
    // Only '/' separates directories; a path without one is returned whole.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Fills the state the frame uses to decide which commands are enabled, from the document and the
// active pane.
void KorviView::FillState(CommandState& s) {
    auto& doc = Doc().Model();
    auto& pane = model_->ActivePane();
    s.hasDocument = true;
    s.hasDestination = !doc.GetDestPath().empty();
    s.clipboardHasWave = edits_->PasteEnabled();
    s.activePaneMarkers = static_cast<int>(pane.Markers().size());
    s.selStart = pane.SelStart();
    s.selEnd = pane.SelEnd();
    s.dataLength = pane.DataLength();
    s.syncMode = doc.m_bSyncMode != 0;
    s.loopPlay = doc.m_bLoopPlay != 0;
}

// These commands are handled directly. Any other command counts only as an undo-list entry or an
// effect dialog.
bool IsImplemented(int id) {
    switch (id) {
    case kCmdPreferences: case kCmdDeviceSelection: case kCmdDeleteFiles: case kCmdTipOfTheDay:
    case kCmdHelpContents: case kCmdHelpSearch: case kCmdAbout: case kCmdOpenPlaylist:
    case kCmdRecordFile:
    case kCmdOpenSource: case kCmdExit: case kCmdViewFileToolbar: case kCmdViewFilterToolbar:
    case kCmdViewPlayToolbar: case kCmdViewStatusBar:
    case kCmdSaveSourceAs: case kCmdCloseSource: case kCmdOpenDestination: case kCmdSaveDestinationAs:
    case kCmdCloseDestination: case kCmdMakeDestinationSource: case kCmdFileInfo: case kCmdUndo:
    case kCmdCopy: case kCmdCut: case kCmdPasteOver: case kCmdPasteInsert: case kCmdPasteMix:
    case kCmdAsNewFile: case kCmdInterpolate: case kCmdSelectAll: case kCmdMute: case kCmdReverseFile:
    case kCmdRewind: case kCmdPause: case kCmdFastForward: case kCmdStop: case kCmdPlay: case kCmdPlayLooped:
    case kCmdPlayStopToggle: case kCmdPauseKey: case kCmdPlayWithinMarkers: case kCmdPlayFromHere:
    case kCmdAddMarker: case kCmdAddMarkerHere: case kCmdDeleteMarker: case kCmdClearAllMarkers:
    case kCmdHighlightMarkedArea: case kCmdZoomToMarkers: case kCmdSetMarkersToSelection: case kCmdQuantizeForCd:
    case kCmdChopFile: case kCmdGainNormalize: case kCmdZoomIn: case kCmdZoomOut: case kCmdSyncFiles: case kCmdSpectrumAnalyzer:
    case kCmdSelectSourcePane: case kCmdSelectDestPane: case kCmdPageDown: case kCmdPageUp:
    case kCmdNudgeEndLeft: case kCmdNudgeEndRight: case kCmdNudgeStartLeft: case kCmdNudgeStartRight:
    case kCmdExportDestination: case kCmdWriteCueSheet: case kCmdResample: case kCmdReadCueSheet:
    case kCmdFadeIn: case kCmdFadeOut: case kCmdGainChange:
        return true;
    default: return IsUndoEntry(id) || IsEffectDialogCommand(id);
    }
}

void KorviView::FollowPlayback(bool started) {
    if (!started) return;
    // The side index follows m_bSourceActive: 1 plays in the source pane and 0 in the destination
    // pane. The line moves every 100 ms.
    playSide_ = model_->m_bSourceActive;
    playTimer_.Start(100);
}

void KorviView::OnPlayTimer(wxTimerEvent&) {
    if (playSide_ < 0 || !canvas_) return;
    const uint64_t pos = audio::GetPlayPosition();
    // Positions beyond 32 bits are held at the largest 32-bit value.
    canvas_->SetPlayLine(playSide_, static_cast<uint32_t>(std::min<uint64_t>(pos, UINT32_MAX)));
}

bool KorviView::RunCommand(int id) {
    auto& doc = Doc().Model();
    auto& e = *edits_;
    if (IsUndoEntry(id)) {
        // Undo-list entries are numbered from kCmdUndoEntry; plain Undo is entry 0.
        e.Undo(id - kCmdUndoEntry);
        return true;
    }
    switch (id) {
    case kCmdSaveSourceAs: SaveSourceAsWithMarkers(*this); break;
    case kCmdCloseSource: doc.OnCloseSource(); break;
    case kCmdOpenDestination: doc.OnOpenDestination(); break;
    case kCmdSaveDestinationAs: SaveDestinationAsWithMarkers(*this); break;
    case kCmdCloseDestination: doc.OnCloseDestination(); break;
    case kCmdMakeDestinationSource: doc.OnMakeDestSource(); break;
    case kCmdFileInfo: {
        FileInfoDialog dlg(GetFrame(), model_->ActiveFile());
        RunDialog(dlg);
        break;
    }
    case kCmdUndo: e.Undo(0); break;
    case kCmdCopy: e.Copy(); break;
    case kCmdCut: e.Cut(); break;
    case kCmdPasteOver: e.PasteOver(); break;
    case kCmdPasteInsert: e.PasteInsert(); break;
    // A cancelled level dialog passes an empty optional to PasteMix.
    case kCmdPasteMix: e.PasteMix(AskPasteMixLevels(GetFrame())); break;
    case kCmdAsNewFile: e.AsNewFile(); break;
    case kCmdInterpolate: e.Interpolate(); break;
    case kCmdSelectAll: e.SelectAll(); break;
    case kCmdMute: e.Mute(); break;
    case kCmdFadeIn: case kCmdFadeOut: case kCmdGainChange: OpenFadeDialog(*this, id); break;
    case kCmdGainNormalize: e.GainNormalize(); break;
    case kCmdReverseFile: e.ReverseFile(); break;
    case kCmdChopFile: (void)e.ChopFile(); break;
    case kCmdPageDown: e.PageDown(); break;
    case kCmdPageUp: e.PageUp(); break;
    case kCmdNudgeEndLeft: e.NudgeEnd(-1); break;
    case kCmdNudgeEndRight: e.NudgeEnd(1); break;
    case kCmdNudgeStartLeft: e.NudgeStart(-1); break;
    case kCmdNudgeStartRight: e.NudgeStart(1); break;
    case kCmdAddMarker: e.AddMarker(); break;
    case kCmdAddMarkerHere: e.AddMarkerHere(); break;
    case kCmdDeleteMarker: e.DeleteMarker(); break;
    case kCmdClearAllMarkers: e.ClearAllMarkers(); break;
    case kCmdSetMarkersToSelection: e.SetMarkersToSelection(); break;
    case kCmdHighlightMarkedArea: e.HighlightMarkedArea(); break;
    case kCmdZoomToMarkers: e.ZoomToMarkers(); break;
    case kCmdQuantizeForCd: e.QuantizeForCd(); break;
    case kCmdZoomIn: model_->ZoomIn(); break;
    case kCmdZoomOut: model_->ZoomOut(); break;
    case kCmdSyncFiles: doc.OnSyncFiles(); break;
    case kCmdSelectSourcePane: model_->m_bSourceActive = 1; break;
    case kCmdSelectDestPane:
        // The destination pane can be selected only when it holds a file.
        if (model_->m_dest.HasFile()) model_->m_bSourceActive = 0;
        break;
    case kCmdRewind: playback_->Rewind(); break;
    case kCmdFastForward: playback_->FastForward(); break;
    case kCmdPlay: FollowPlayback(playback_->Play()); break;
    case kCmdPlayLooped: FollowPlayback(playback_->PlayLooped()); break;
    case kCmdPlayFromHere: FollowPlayback(playback_->PlayFromHere()); break;
    case kCmdPlayWithinMarkers: FollowPlayback(playback_->PlayWithinMarkers()); break;
    case kCmdPlayStopToggle: FollowPlayback(playback_->PlayStopToggle()); break;
    case kCmdStop: playback_->Stop(); break;
    case kCmdPause: playback_->Pause(); break;
    case kCmdPauseKey: playback_->PauseKey(); break;
    default:
        // A command that is neither a format command nor an effect dialog reports false and skips
        // the redraw.
        if (!RunFormatCommand(*this, id) && !OpenEffectDialog(id, *this)) return false;
        break;
    }
    // Every handled command repaints, since most change the panes or the selection.
    if (canvas_) canvas_->Redraw();
    return true;
}

// --- canvas

WaveCanvas::WaveCanvas(wxWindow* parent, KorviView& view)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS),
      view_(view) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // For each side, bar 0 scrolls along the file, bar 1 moves the vertical offset and bar 2 sets
    // the vertical zoom; OnScroll relies on this order.
    for (int side = 0; side < 2; ++side) {
        bars_[side].position = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
        bars_[side].offset = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
        bars_[side].zoom = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
        wxScrollBar* list[3] = {bars_[side].position, bars_[side].offset, bars_[side].zoom};
        for (int bar = 0; bar < 3; ++bar) {
            // Thumb tracking is not bound, so a thumb drag acts only when it is released.
            for (auto type : {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                              wxEVT_SCROLL_THUMBRELEASE}) {
                list[bar]->Bind(type, [this, side, bar](wxScrollEvent& e) { OnScroll(side, bar, e); });
            }
        }
    }
    Bind(wxEVT_PAINT, &WaveCanvas::OnPaint, this);
    Bind(wxEVT_SIZE, &WaveCanvas::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &WaveCanvas::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &WaveCanvas::OnLeftUp, this);
    Bind(wxEVT_MOTION, &WaveCanvas::OnMotion, this);
    Bind(wxEVT_LEFT_DCLICK, &WaveCanvas::OnLeftDouble, this);
    Bind(wxEVT_RIGHT_UP, &WaveCanvas::OnRightUp, this);
    Bind(wxEVT_MOUSEWHEEL, &WaveCanvas::OnWheel, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &WaveCanvas::OnCaptureLost, this);
}

WaveCanvas::~WaveCanvas() {
    // A capture still held when the canvas goes must be released.
    if (HasCapture()) ReleaseMouse();
}

void WaveCanvas::Relayout() {
    const wxSize size = GetClientSize();
    // GTK complains about scroll bars squeezed below their own size while
    // the window is still being created.
    if (size.x < 80 || size.y < 120) return;
    view::LayoutMetrics metrics;
    metrics.textHeight = GetCharHeight() + 2;
    metrics.scrollBar = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this);
    // A zero or negative system scroll-bar size falls back to 16 pixels.
    if (metrics.scrollBar <= 0) metrics.scrollBar = 16;
    layout_ = view::LayoutPanes(view::Rect{0, 0, size.x, size.y},
                                App().Options().cleanDisplay, metrics);
    // Side 0 is the destination and side 1 the source, the indexing used throughout the canvas.
    const view::PaneLayout* panes[2] = {&layout_.destination, &layout_.source};
    for (int side = 0; side < 2; ++side) {
        view_.Model().Pane(side).SetFrame(panes[side]->frame);
        bars_[side].position->SetSize(ToWx(panes[side]->position));
        bars_[side].offset->SetSize(ToWx(panes[side]->offset));
        bars_[side].zoom->SetSize(ToWx(panes[side]->zoom));
    }
    Redraw();
}

void WaveCanvas::Redraw() {
    stale_ = true;
    UpdateScrollBars();
    Refresh(false);
}

void WaveCanvas::UpdateScrollBars() {
    for (int side = 0; side < 2; ++side) {
        auto& pane = view_.Model().Pane(side);
        // The position range is 10100 with a 100 page, so the thumb runs 0..10000. The offset runs
        // -32000..32000 as 0..64000, and the zoom 1..100 as 0..99.
        bars_[side].position->SetScrollbar(pane.ScrollThumb(), 100, 10100, 1000);
        bars_[side].offset->SetScrollbar(pane.VerticalOffset() + 32000, 1000, 65000, 1000);
        bars_[side].zoom->SetScrollbar(pane.VerticalZoom() - 1, 1, 100, 1);
    }
}

bool WaveCanvas::InputHeld() const {
    // A running command pumps the window; the panes it works on must not
    // change under it. Only Escape and Stop reach it.
    return App().Running();
}

void WaveCanvas::OnScroll(int side, int bar, wxScrollEvent& e) {
    // While input is held, the bars are reset to the panes' unchanged state.
    if (InputHeld()) {
        UpdateScrollBars();
        return;
    }
    auto& pane = view_.Model().Pane(side);
    const auto type = e.GetEventType();
    const bool up = type == wxEVT_SCROLL_LINEUP, down = type == wxEVT_SCROLL_LINEDOWN;
    const bool pageUp = type == wxEVT_SCROLL_PAGEUP, pageDown = type == wxEVT_SCROLL_PAGEDOWN;
    if (bar == 0) {
        view::ScrollCode code = up ? view::ScrollCode::LineLeft
                                : down   ? view::ScrollCode::LineRight
                                : pageUp ? view::ScrollCode::PageLeft
                                : pageDown ? view::ScrollCode::PageRight
                                           : view::ScrollCode::Thumb;
        // The clamp keeps a thumb position within 0..10000.
        pane.Scroll(Prompts(), code, std::min(e.GetPosition(), 10000));
    } else {
        view::VScrollCode code = up ? view::VScrollCode::LineUp
                                 : down   ? view::VScrollCode::LineDown
                                 : pageUp ? view::VScrollCode::PageUp
                                 : pageDown ? view::VScrollCode::PageDown
                                            : view::VScrollCode::Thumb;
        // The offset bar's position is shifted back to a signed offset, and the zoom bar's back to
        // 1..100.
        if (bar == 1) pane.ScrollOffset(code, e.GetPosition() - 32000);
        else pane.ScrollZoom(code, e.GetPosition() + 1);
    }
    Redraw();
}

void WaveCanvas::SetPlayLine(int side, std::optional<uint32_t> position) {
    // An empty position hides the play line.
    playSide_ = side;
    playPosition_ = position;
    Refresh(false);
}

const wxBitmap& WaveCanvas::Picture() {
    const wxSize size = GetClientSize();
    // A new size needs a new bitmap, and a new bitmap is always redrawn.
    if (!picture_.IsOk() || picture_.GetSize() != size) {
        picture_.Create(std::max(size.x, 1), std::max(size.y, 1), 24);
        stale_ = true;
    }
    if (stale_) {
        wxMemoryDC dc(picture_);
        // Hard edges: antialiased one-pixel lines come out grey and slow.
        if (wxGraphicsContext* gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        // The source pane is drawn first, then the destination.
        DrawPane(dc, 1);
        DrawPane(dc, 0);
        stale_ = false;
    }
    return picture_;
}

void WaveCanvas::DrawPane(wxDC& dc, int side) {
    auto& model = view_.Model();
    const auto& pane = model.Pane(side);
    const auto& lay = side ? layout_.source : layout_.destination;
    dc.SetTextForeground(*wxBLACK);
    if (lay.textsShown) {
        dc.DrawText(side ? "Source:" : "Destination:", lay.caption.left, lay.caption.top);
        dc.DrawText(wxString::FromUTF8(side ? model.m_strSourceName : model.m_strDestName), lay.name.left,
                    lay.name.top);
        if (pane.HasFile()) dc.DrawText(wxString::FromUTF8(pane.InfoText()), lay.info.left, lay.info.top);
    }
    const view::Rect& f = lay.frame;
    // A pane is active when m_bSourceActive names its side.
    const bool active = (model.m_bSourceActive != 0) == (side == 1);
    const auto& s = model.Settings();
    const auto colours = view::PaneColours(active, ToRgb(s.background), ToRgb(s.highlight));
    dc.SetPen(*wxGREY_PEN);
    dc.SetBrush(wxBrush(ToWx(colours.background)));
    dc.DrawRectangle(ToWx(f));
    // Without a file, or with at most one byte of data, only the empty frame is drawn.
    if (!pane.HasFile() || pane.DataLength() <= 1) return;

    wxDCClipper clip(dc, ToWx(f));
    const auto [selLeft, selRight] = pane.SelectionPixels();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ToWx(colours.highlight)));
    // The selection is a full-height band in the highlight colour, drawn under the grid and the
    // waveform.
    dc.DrawRectangle(selLeft, f.top, selRight - selLeft, f.Height());

    // Grid: quarters across, tenths along.
    dc.SetPen(wxPen(wxColour(192, 192, 192), 1, wxPENSTYLE_DOT));
    for (int q = 1; q < 4; ++q) dc.DrawLine(f.left, f.top + f.Height() * q / 4, f.right, f.top + f.Height() * q / 4);
    for (int t = 1; t < 10; ++t) dc.DrawLine(f.left + f.Width() * t / 10, f.top, f.left + f.Width() * t / 10, f.bottom);

    const view::WaveformShape shape = view::WaveformPoints(pane);
    dc.SetPen(*wxBLACK_PEN);
    // Without a graphics context the plain device-context calls below draw the same shapes.
    if (wxGraphicsContext* gc = dc.GetGraphicsContext()) {
        // Thousands of separate strokes cost a millisecond each hundred; one
        // path is stroked at once. Pixel centres keep one-pixel lines sharp.
        wxGraphicsPath path = gc->CreatePath();
        auto segment = [&](const view::Point& a, const view::Point& b) {
            path.MoveToPoint(a.x + 0.5, a.y + 0.5);
            path.AddLineToPoint(b.x + 0.5, b.y + 0.5);
        };
        for (const auto& g : shape.guides) segment(g.a, g.b);
        for (const auto& line : shape.lines) {
            // A line of fewer than two points has nothing to stroke.
            if (line.size() < 2) continue;
            path.MoveToPoint(line.front().x + 0.5, line.front().y + 0.5);
            for (size_t i = 1; i < line.size(); ++i) path.AddLineToPoint(line[i].x + 0.5, line[i].y + 0.5);
        }
        for (const auto& st : shape.strokes) {
            // A stroke covers both end rows, as the toolkit's own lines do not.
            path.MoveToPoint(st.a.x + 0.5, st.a.y);
            path.AddLineToPoint(st.b.x + 0.5, st.b.y + 1.0);
        }
        gc->SetPen(*wxBLACK_PEN);
        gc->StrokePath(path);
    } else {
        for (const auto& g : shape.guides) dc.DrawLine(g.a.x, g.a.y, g.b.x, g.b.y);
        for (const auto& line : shape.lines) {
            std::vector<wxPoint> points;
            points.reserve(line.size());
            for (const auto& p : line) points.emplace_back(p.x, p.y);
            if (points.size() > 1) dc.DrawLines(static_cast<int>(points.size()), points.data());
        }
        // Here too the stroke is extended one row, to cover the end row.
        for (const auto& st : shape.strokes) dc.DrawLine(st.a.x, st.a.y, st.b.x, st.b.y + 1);
    }

    // Times of the view's ends, in blue.
    wxFont font = GetFont();
    font.SetPixelSize(wxSize(0, 14));
    dc.SetFont(font);
    dc.SetTextForeground(*wxBLUE);
    const wxString startText = view::PaneTimeText(pane.ViewStart(), pane.Channels(), pane.Rate());
    // The trailing space keeps the end time off the frame edge.
    const wxString endText = view::PaneTimeText(pane.ViewEnd(), pane.Channels(), pane.Rate()) + " ";
    dc.DrawText(startText, f.left + 2, f.top + 1);
    dc.DrawText(endText, f.right - dc.GetTextExtent(endText).x - 2, f.top + 1);

    // Where the selection lies when it does not start or end with the view.
    wxString edges;
    if (pane.SelStart() > pane.ViewStart())
        edges += "Start=" + EdgeTime(pane.SelStart(), pane.Channels(), pane.Rate());
    if (pane.SelEnd() < pane.ViewEnd())
        edges += "   Stop=" + EdgeTime(pane.SelEnd(), pane.Channels(), pane.Rate());
    if (!edges.empty()) {
        const wxSize ext = dc.GetTextExtent(edges);
        // The edge times are centred 22 pixels above the frame's bottom.
        dc.DrawText(edges, (f.left + f.right - ext.x) / 2, f.bottom - ext.y - 22);
    }

    // Markers: a red line, a red pentagon outlined in black, the label in white.
    const int width99 = dc.GetTextExtent("99").x;
    dc.SetTextForeground(*wxWHITE);
    for (const auto& m : pane.Markers()) {
        const auto g = view::MarkerShape(pane.PixelOf(m.position), f, width99);
        dc.SetPen(*wxRED_PEN);
        dc.DrawLine(g.line.a.x, g.line.a.y, g.line.b.x, g.line.b.y);
        std::vector<wxPoint> pts;
        for (const auto& p : g.pentagon) pts.emplace_back(p.x, p.y);
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxRED_BRUSH);
        dc.DrawPolygon(static_cast<int>(pts.size()), pts.data());
        const wxSize ext = dc.GetTextExtent(wxString::FromUTF8(m.label));
        dc.DrawText(wxString::FromUTF8(m.label), g.labelCentre.x - ext.x / 2, g.labelCentre.y - ext.y);
    }
}

void WaveCanvas::OnPaint(wxPaintEvent&) {
    // Each paint is counted and timed in paints_ and paintSeconds_.
    const auto started = std::chrono::steady_clock::now();
    wxAutoBufferedPaintDC dc(this);
    // Cached panes are blitted first; only the play line and drag feedback are drawn fresh each
    // paint.
    dc.DrawBitmap(Picture(), 0, 0);
    // Moving lines go over the cached picture, never into it.
    auto line = [&](int side, int x, const wxColour& colour) {
        const auto& f = side ? layout_.source.frame : layout_.destination.frame;
        dc.SetPen(wxPen(colour));
        dc.DrawLine(x, f.top, x, f.bottom);
    };
    if (playPosition_ && playSide_ >= 0) {
        line(playSide_, view_.Model().Pane(playSide_).PixelOf(*playPosition_), *wxRED);
    }
    if (dragSide_ >= 0) {
        const auto& f = dragSide_ ? layout_.source.frame : layout_.destination.frame;
        const int x = std::clamp(dragX_, f.left, f.right);
        // A band spans the frame's full height, and a zoom box spans the dragged rows; both are
        // clamped to the frame and drawn dotted. Other drags show a single black line at the
        // pointer.
        if (drag_.kind == view::DragTarget::Band || drag_.kind == view::DragTarget::ZoomBox) {
            const int top = drag_.kind == view::DragTarget::ZoomBox ? std::clamp(std::min(dragFromY_, dragY_), f.top, f.bottom) : f.top;
            const int bottom = drag_.kind == view::DragTarget::ZoomBox ? std::clamp(std::max(dragFromY_, dragY_), f.top, f.bottom) : f.bottom - 1;
            dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            // One is added so both the start and the current column are inside the rectangle.
            dc.DrawRectangle(std::min(dragFromX_, x), top, std::abs(x - dragFromX_) + 1, bottom - top + 1);
        } else {
            line(dragSide_, x, *wxBLACK);
        }
    }
    ++paints_;
    paintSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void WaveCanvas::OnSize(wxSizeEvent& e) {
    Relayout();
    // Skip lets the toolkit finish its own size handling.
    e.Skip();
}

int WaveCanvas::SideAt(const wxPoint& p) const {
    // The source frame is tested first; a point in neither frame gives -1.
    if (Inside(layout_.source.frame, p)) return 1;
    if (Inside(layout_.destination.frame, p)) return 0;
    return -1;
}

void WaveCanvas::StopPlaying() {
    // A command-driven playback is stopped before any mouse edit.
    if (engine::AudioBusyPlaying()) audio::StopCommand();
}

void WaveCanvas::OnLeftDown(wxMouseEvent& e) {
    if (InputHeld()) return;
    // The canvas takes focus so keys reach it after a click.
    SetFocus();
    StopPlaying();
    const int side = SideAt(e.GetPosition());
    if (side < 0) return;
    auto& model = view_.Model();
    // A destination pane with no file cannot be clicked into.
    if (side == 0 && !model.m_dest.HasFile()) return;
    model.m_bSourceActive = side;
    auto& pane = model.Pane(side);
    drag_ = pane.HitTest(e.GetX(), e.ShiftDown());
    // A press that hits no edge or marker starts a new band selection.
    if (drag_.kind == view::DragTarget::None) drag_.kind = view::DragTarget::Band;
    dragSide_ = side;
    dragFromX_ = dragX_ = e.GetX();
    dragFromY_ = dragY_ = e.GetY();
    if (!HasCapture()) CaptureMouse();
    SetCursor(wxCursor(wxCURSOR_SIZEWE));
    Redraw();
}

void WaveCanvas::OnMotion(wxMouseEvent& e) {
    // While dragging, only the pointer is recorded and the overlay repainted; the pane changes on
    // release.
    if (dragSide_ >= 0) {
        dragX_ = e.GetX();
        dragY_ = e.GetY();
        Refresh(false);
        return;
    }
    const int side = SideAt(e.GetPosition());
    const bool near = side >= 0 && view_.Model().Pane(side).HasFile() &&
                      view::NearSelectionEdge(view_.Model().Pane(side), e.GetX());
    SetCursor(near ? wxCursor(wxCURSOR_SIZEWE) : wxNullCursor);
}

void WaveCanvas::OnLeftUp(wxMouseEvent& e) {
    // Capture is released even when no drag was running.
    if (HasCapture()) ReleaseMouse();
    if (dragSide_ < 0) return;
    auto& pane = view_.Model().Pane(dragSide_);
    const auto& f = pane.Frame();
    const int x = std::clamp(e.GetX(), f.left, f.right);
    switch (drag_.kind) {
    case view::DragTarget::Band: pane.SelectBand(dragFromX_, x); break;
    case view::DragTarget::ZoomBox: {
        view::Rect box{std::min(dragFromX_, x), std::clamp(std::min(dragFromY_, e.GetY()), f.top, f.bottom),
                       std::max(dragFromX_, x), std::clamp(std::max(dragFromY_, e.GetY()), f.top, f.bottom)};
        // A zoom box one pixel wide or tall, such as a plain click, zooms nothing.
        if (box.Width() > 1 && box.Height() > 1) view_.Model().ZoomIn(box);
        break;
    }
    // Edge and marker drags are finished by the pane at the clamped x.
    default: pane.FinishDrag(drag_, x); break;
    }
    dragSide_ = -1;
    drag_ = {};
    SetCursor(wxNullCursor);
    Redraw();
}

void WaveCanvas::OnCaptureLost(wxMouseCaptureLostEvent&) {
    // A lost capture drops the drag without applying it.
    dragSide_ = -1;
    drag_ = {};
    Redraw();
}

void WaveCanvas::OnLeftDouble(wxMouseEvent& e) {
    if (InputHeld()) return;
    const int side = SideAt(e.GetPosition());
    if (side < 0 || !view_.Model().Pane(side).HasFile()) return;
    view_.Model().m_bSourceActive = side;
    // A double click selects the span around the pointer and makes that pane active.
    view_.Model().Pane(side).SelectAround(e.GetX());
    Redraw();
}

void WaveCanvas::OnRightUp(wxMouseEvent& e) {
    if (InputHeld()) return;
    StopPlaying();
    const int side = SideAt(e.GetPosition());
    if (side >= 0 && view_.Model().Pane(side).HasFile()) {
        auto& pane = view_.Model().Pane(side);
        // The right-click position is stored and shown with the play line before the menu opens,
        // so Play From Here can use it.
        pane.SetRightClickPosition(pane.PositionOf(e.GetX()));
        SetPlayLine(side, pane.RightClickPosition());
    }
    wxMenu menu;
    for (const auto& item : commands::ContextMenu()) {
        if (item.id == commands::kSeparator) menu.AppendSeparator();
        else menu.Append(ToWxId(item.id), item.text);
    }
    PopupMenu(&menu, e.GetPosition());
}

void WaveCanvas::OnWheel(wxMouseEvent& e) {
    if (InputHeld()) return;
    const int side = SideAt(e.GetPosition());
    auto& model = view_.Model();
    if (side < 0 || !model.Pane(side).HasFile()) return;
    auto& pane = model.Pane(side);
    // A negative rotation counts as forward.
    const bool forward = e.GetWheelRotation() < 0;
    if (e.ControlDown()) {
        model.m_bSourceActive = side;
        if (forward) {
            model.ZoomOut();
        } else {
            // Zoom into the middle half of the frame around the pointer.
            const auto& f = pane.Frame();
            const int half = std::max(f.Width() / 4, 2);
            // A window a quarter of the frame wide is centred on the pointer, clamped inside the
            // frame, then zoomed into. For example, with a frame 800 wide and the pointer at 500,
            // half is 200 and the window runs 400..600.
            const int left = std::clamp(e.GetX() - half / 2 * 1, f.left, f.right - half);
            pane.SetSelection(pane.PositionOf(left), pane.PositionOf(left + half));
            model.ZoomIn();
        }
    } else {
        // Without Ctrl the wheel scrolls one line along the file.
        pane.Scroll(Prompts(), forward ? view::ScrollCode::LineRight : view::ScrollCode::LineLeft);
    }
    Redraw();
}

}  // namespace korvi::gui

/*
 * Draws a graph whose frame, grid, labels, curve and node squares are all laid out by a
 * graphs::ResponseGraph, and turns presses and drags on the nodes into the owner's callbacks.
 * Relayout sizes the frame and label font from the client area. Draw checks that layout against
 * the current size and redraws a cached background bitmap only when the size or an axis range
 * changes. It then draws the nodes and the curve, clipped to the plot. A drag runs through
 * OnLeftDown, OnMotion and OnLeftUp with the mouse captured, and EndDrag closes it both on release
 * and on lost capture.
 */
#include "gui/response_graph_control.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace korvi::gui {

namespace {
// The rectangle is built from two corner points, so both corners lie inside it: left 1 and right
// 298 give a width of 298.
wxRect ToWx(const graphs::PixelRect& r) { return wxRect(wxPoint(r.left, r.top), wxPoint(r.right, r.bottom)); }
}  // namespace

ResponseGraphControl::Colours ResponseGraphControl::Paragraphic() {
    return {*wxWHITE,           wxColour(64, 64, 64), *wxBLACK, wxColour(0, 0, 255), wxColour(0, 0, 255),
            wxColour(0, 255, 0), wxColour(0, 0, 255)};
}

ResponseGraphControl::Colours ResponseGraphControl::Analyzer() {
    return {*wxBLACK, wxColour(192, 192, 192), *wxBLACK, wxColour(255, 255, 0), wxColour(255, 255, 0),
            wxColour(255, 255, 0), wxColour(255, 255, 0)};
}

ResponseGraphControl::ResponseGraphControl(wxWindow* parent, wxWindowID id, const wxSize& dipSize,
                                           const Colours& colours)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE), colours_(colours) {
    // Painted whole into a buffer: no background erase, so a drag does not flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The size is given in device-independent pixels and converted here, so the minimum size
    // scales with the display's pixel density.
    const wxSize size = FromDIP(dipSize);
    SetMinSize(size);
    SetSize(size);
    Bind(wxEVT_PAINT, &ResponseGraphControl::OnPaint, this);
    // A resize lays the graph out again before asking for a repaint, and Skip lets the default
    // size handling run as well.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        Relayout();
        Refresh(false);
        e.Skip();
    });
    Bind(wxEVT_LEFT_DOWN, &ResponseGraphControl::OnLeftDown, this);
    Bind(wxEVT_MOTION, &ResponseGraphControl::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &ResponseGraphControl::OnLeftUp, this);
    // No button-up arrives when the capture is taken away mid-drag, so the drag is ended here to
    // release the node and tell the owner.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { EndDrag(); });
    Relayout();
}

void ResponseGraphControl::Relayout() {
    const wxSize size = GetClientSize();
    // The frame grown by one pixel is the whole window.
    const graphs::PixelRect frame{1, 1, std::max(2, size.x - 2), std::max(2, size.y - 2)};
    // The label font height comes from the frame size but never falls below 6 pixels.
    const int fontHeight = std::max(6, graphs::ResponseGraph::LabelFontHeight(frame));
    font_ = wxFont(wxFontInfo(wxSize(0, fontHeight)).Family(wxFONTFAMILY_SWISS).Weight(300));
    int roomWidth = 0, textHeight = 0;
    // The width of kLabelRoomText in this font is the room for labels that SetFrame is given.
    GetTextExtent(graphs::ResponseGraph::kLabelRoomText, &roomWidth, &textHeight, nullptr, nullptr, &font_);
    graph_.SetFrame(frame, roomWidth, textHeight);
}

void ResponseGraphControl::SetCurve(std::vector<double> frequency, std::vector<double> gain) {
    curveF_ = std::move(frequency);
    curveG_ = std::move(gain);
    // Only matching pairs are kept: five frequencies with three gains leave three points. A longer
    // gain list is not trimmed, but only the first curveF_.size() gains are read.
    if (curveG_.size() < curveF_.size()) curveF_.resize(curveG_.size());
}

std::vector<graphs::Point> ResponseGraphControl::CurvePixels() const {
    return graph_.Polyline(curveF_.data(), curveG_.data(), curveF_.size());
}

void ResponseGraphControl::DrawBackground(wxDC& dc) {
    const wxSize size = GetClientSize();
    const wxRect plot = ToWx(graph_.Plot());
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(wxRect(size));
    dc.SetBrush(wxBrush(colours_.plot));
    dc.DrawRectangle(plot.x, plot.y, plot.width, plot.height);

    dc.SetPen(wxPen(colours_.grid, 1, wxPENSTYLE_DOT));
    for (const auto& l : graph_.HorizontalGrid()) dc.DrawLine(l.from.x, l.from.y, l.to.x, l.to.y);
    for (const auto& l : graph_.VerticalGrid()) dc.DrawLine(l.from.x, l.from.y, l.to.x, l.to.y);

    dc.SetFont(font_);
    dc.SetTextForeground(colours_.labels);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    auto measure = [&dc](const std::string& text) {
        wxCoord w = 0, h = 0, descent = 0;
        dc.GetTextExtent(text, &w, &h, &descent);
        return graphs::TextSize{w, h, descent};
    };
    for (const auto& label : graph_.GainLabels(measure)) dc.DrawText(label.text, label.topLeft.x, label.topLeft.y);
    for (const auto& label : graph_.FrequencyLabels(measure))
        dc.DrawText(label.text, label.topLeft.x, label.topLeft.y);
}

void ResponseGraphControl::Draw(wxDC& dc) {
    const wxSize size = GetClientSize();
    // A window with no area draws nothing.
    if (size.x <= 0 || size.y <= 0) return;
    // This uses the same frame formula as Relayout, so a size change the size handler has not yet
    // applied is caught here before drawing.
    if (graph_.Frame().right != std::max(2, size.x - 2) || graph_.Frame().bottom != std::max(2, size.y - 2))
        Relayout();
    // A drag or a new capture changes only the curve and the nodes: the rest
    // comes from a picture kept while size and axes stay.
    const Key key{size, graph_.FrequencyScale().lo, graph_.FrequencyScale().hi, graph_.GainScale().lo,
                  graph_.GainScale().hi};
    // The background bitmap is rebuilt only when the window size or either axis range differs from
    // the key it was last drawn for.
    if (!background_.IsOk() || !(key == backgroundKey_)) {
        background_ = wxBitmap(size);
        wxMemoryDC mdc(background_);
        DrawBackground(mdc);
        backgroundKey_ = key;
    }
    dc.DrawBitmap(background_, 0, 0);
    const wxRect plot = ToWx(graph_.Plot());

    // Curve and nodes stay inside the plot; the curve goes over the nodes so
    // it is seen to pass through them.
    wxDCClipper clip(dc, plot);
    if (showNodes_) {
        const int n = graph_.NodeCount();
        for (int i = 0; i < n; ++i) {
            dc.SetPen(wxPen(colours_.nodeOutline));
            // The last node gets its own fill, and the selected node is flagged to NodeSquare so
            // the graph can size it differently.
            dc.SetBrush(wxBrush(i == n - 1 ? colours_.lastNodeFill : colours_.nodeFill));
            const wxRect square = ToWx(graph_.NodeSquare(i, i == selected_));
            dc.DrawRectangle(square);
        }
    }
    const auto curve = CurvePixels();
    if (curve.size() >= 2) {
        std::vector<wxPoint> points;
        points.reserve(curve.size());
        for (const auto& p : curve) points.emplace_back(p.x, p.y);
        dc.SetPen(wxPen(colours_.curve));
        dc.DrawLines(static_cast<int>(points.size()), points.data());
    }
}

void ResponseGraphControl::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
}

void ResponseGraphControl::OnLeftDown(wxMouseEvent& e) {
    // The event is skipped first so the default handling still gives the window focus, even when
    // no node is hit.
    e.Skip();  // focus
    if (!showNodes_) return;
    const int hit = graph_.HitTest(e.GetX(), e.GetY());
    if (hit < 0) return;
    dragging_ = hit;
    // The capture keeps motion and release events arriving when the pointer leaves the window
    // during a drag.
    if (!HasCapture()) CaptureMouse();
    if (onNodeDown) onNodeDown(hit);
    Refresh(false);
}

void ResponseGraphControl::OnMotion(wxMouseEvent& e) {
    // Motion counts only while a node is held and the left button is still down.
    if (dragging_ < 0 || !e.LeftIsDown()) return;
    const auto to = graph_.DragTo(e.GetX(), e.GetY());
    if (onNodeDrag) onNodeDrag(dragging_, to.frequency, to.gain);
    Refresh(false);
    // Update repaints at once, so the curve follows the pointer instead of waiting for idle time.
    Update();
}

void ResponseGraphControl::OnLeftUp(wxMouseEvent& e) {
    // The toolkit may fold the last moves into the release: the node goes
    // where the button was let go.
    if (dragging_ >= 0 && onNodeDrag) {
        const auto to = graph_.DragTo(e.GetX(), e.GetY());
        onNodeDrag(dragging_, to.frequency, to.gain);
    }
    EndDrag();
}

void ResponseGraphControl::EndDrag() {
    if (HasCapture()) ReleaseMouse();
    if (dragging_ < 0) return;
    const int node = dragging_;
    // dragging_ is cleared before onNodeUp runs, so the callback already sees Dragging() as -1.
    dragging_ = -1;
    if (onNodeUp) onNodeUp(node);
    Refresh(false);
}

}  // namespace korvi::gui

/*
 * Paints a curve editor's geometry — framed area, scale labels, zero, middle and guide lines, the
 * curve and square point markers — and lets the user drag the points with the mouse. Every shape
 * comes from Binding callbacks into a dialog's model, computed again for the current client size
 * through AreaFor. Painting and hit testing therefore use the same area. A left press on a marker
 * starts a drag and captures the mouse. Each motion moves the model point through drag and reports
 * it through moved, and the release applies the final position and frees the capture.
 */
#include "gui/curve_editor_control.h"

#include <algorithm>
#include <vector>
#include <wx/dcbuffer.h>

namespace korvi::gui {

namespace {

wxPoint P(graphs::PixelPoint p) { return {p.x, p.y}; }

// One is added to each extent, so the drawn rectangle covers the right and bottom edge pixels as
// well.
wxRect R(const graphs::PixelRect& r) { return {r.left, r.top, r.Width() + 1, r.Height() + 1}; }

// The widest labels the scales can show.
constexpr const char* kWidestYLabel = "-100.00  ";
// These labels are measured in AreaFor to reserve room for the scales; the trailing spaces leave a
// gap between a label and the frame.
constexpr const char* kWidestXLabel = "100.00 ";

}  // namespace

CurveEditorControl::CurveEditorControl(wxWindow* parent, int id, Binding binding)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE), binding_(std::move(binding)) {
    // The paint style is needed for wxAutoBufferedPaintDC and stops the background being erased
    // before each paint, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(FromDIP(wxSize(400, 230)));
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        Draw(dc, GetClientSize());
    });
    Bind(wxEVT_LEFT_DOWN, &CurveEditorControl::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CurveEditorControl::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &CurveEditorControl::OnLeftUp, this);
    // Losing the capture ends the drag without a final move: the point stays where the last motion
    // left it.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        dragging_ = -1;
        Refresh(false);
    });
}

wxFont CurveEditorControl::LabelFont(int pixelHeight) const {
    // Label text is never smaller than 6 pixels; weight 400 is the normal weight.
    return wxFont(wxFontInfo(wxSize(0, std::max(pixelHeight, 6))).Family(wxFONTFAMILY_SWISS).Weight(400));
}

graphs::PixelRect CurveEditorControl::AreaFor(const wxSize& size) const {
    // The labels' height is a twelfth of the area's, which is about twelve
    // thirteenths of what is left below the frame's insets.
    const int inset = graphs::CurveEditor::kFrameInset;
    // Twice the inset plus 4 pixels comes off the client height, and the rest is divided by 13,
    // never below 6 pixels.
    const int fontHeight = std::max(6, (size.y - 2 * inset - 4) / 13);
    const wxFont font = LabelFont(fontHeight);
    int yLabel = 0, xLabel = 0, th = 0;
    // Both labels use the same font, so the second call's height th serves for both.
    GetTextExtent(kWidestYLabel, &yLabel, &th, nullptr, nullptr, &font);
    GetTextExtent(kWidestXLabel, &xLabel, &th, nullptr, nullptr, &font);
    // The top label stands on the area's top edge: room above for its height.
    const graphs::PixelRect frame{yLabel - inset, th - inset, size.x - 1 - xLabel / 2 + inset, size.y - 1 - th - 1};
    return frame.Shrunk(inset);
}

void CurveEditorControl::Draw(wxDC& dc, const wxSize& size) const {
    // The control clears to its parent's colour, so the space outside the white area blends into
    // the dialog.
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    const graphs::PixelRect area = AreaFor(size);
    const graphs::CurveEditor editor = binding_.editor(area);
    // An empty editor leaves only the cleared background.
    if (editor.Empty()) return;
    const graphs::CurvePoints points = binding_.points();
    const auto style = binding_.style();
    // Lines scale with the display but never drop below one pixel.
    const int line = std::max(1, FromDIP(1));

    dc.SetPen(wxPen(*wxBLACK, line));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(R(area));

    // Scales.
    dc.SetFont(LabelFont(editor.FontHeight()));
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxTRANSPARENT);
    for (const auto& label : editor.VerticalLabels()) {
        dc.DrawLine(P(label.tick.a), P(label.tick.b));
        wxCoord w = 0, h = 0, descent = 0;
        dc.GetTextExtent(label.text, &w, &h, &descent);
        // Vertical labels end at the anchor, with their baseline on the anchor's y.
        dc.DrawText(label.text, label.anchor.x - w, label.anchor.y - (h - descent));
    }
    for (const auto& label : editor.HorizontalLabels()) {
        dc.DrawLine(P(label.tick.a), P(label.tick.b));
        wxCoord w = 0, h = 0;
        dc.GetTextExtent(label.text, &w, &h);
        // Horizontal labels are centred on the anchor and hang below it.
        dc.DrawText(label.text, label.anchor.x - w / 2, label.anchor.y);
    }

    const wxPen dotted(wxColour(64, 64, 64), line, wxPENSTYLE_DOT);
    {
        // The clip keeps the dotted lines and the curve inside the white area; the markers after
        // this block may reach past its edge.
        wxDCClipper clip(dc, R(area));
        dc.SetPen(dotted);
        if (auto zero = editor.ZeroLine()) dc.DrawLine(P(zero->a), P(zero->b));
        const auto middle = editor.MiddleLine();
        dc.DrawLine(P(middle.a), P(middle.b));
        for (const auto& guide : editor.GuideLines(points, style)) dc.DrawLine(P(guide.a), P(guide.b));

        dc.SetPen(wxPen(*wxBLACK, line));
        const auto polyline = editor.Polyline(points, style);
        std::vector<wxPoint> pts;
        pts.reserve(polyline.size());
        for (const auto& p : polyline) pts.push_back(P(p));
        // DrawLines needs at least two points, so a lone point is drawn as a dot and an empty
        // curve draws nothing.
        if (pts.size() == 1)
            dc.DrawPoint(pts[0]);
        else if (!pts.empty())
            dc.DrawLines(static_cast<int>(pts.size()), pts.data());
    }

    // Markers use a one-pixel pen at any display scale.
    dc.SetPen(wxPen(*wxBLACK, 1));
    dc.SetBrush(wxBrush(wxColour(0, 255, 0)));
    for (const auto& square : editor.Markers(points, style)) dc.DrawRectangle(R(square));
}

void CurveEditorControl::OnLeftDown(wxMouseEvent& e) {
    // HitTest works on the model's current points in the current area; a miss returns a negative
    // index and starts no drag.
    const graphs::CurveEditor editor = Editor();
    const int hit = editor.HitTest(binding_.points(), e.GetX(), e.GetY());
    if (hit < 0) return;
    dragging_ = hit;
    pressedAt_ = e.GetPosition();
    // Capture keeps motion and release coming even when the pointer leaves the control mid-drag.
    if (!HasCapture()) CaptureMouse();
}

void CurveEditorControl::OnMotion(wxMouseEvent& e) {
    // The button check ignores motion after a release this control never saw.
    if (dragging_ < 0 || !e.LeftIsDown()) return;
    binding_.drag(Area(), dragging_, e.GetX(), e.GetY());
    if (binding_.moved) binding_.moved();
    Refresh(false);
}

void CurveEditorControl::OnLeftUp(wxMouseEvent& e) {
    // The point ends where the button goes up, even when the last motion was
    // folded into the release; a click without a move leaves it in place.
    if (dragging_ >= 0 && e.GetPosition() != pressedAt_) {
        binding_.drag(Area(), dragging_, e.GetX(), e.GetY());
        if (binding_.moved) binding_.moved();
    }
    // The drag ends whether or not the point moved.
    EndDrag();
}

void CurveEditorControl::EndDrag() {
    dragging_ = -1;
    // Capture is released only if still held, because losing it elsewhere already ended the drag.
    if (HasCapture()) ReleaseMouse();
    Refresh(false);
}

}  // namespace korvi::gui

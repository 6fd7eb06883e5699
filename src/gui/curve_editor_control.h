// The small curve editor of the Fade and Change Speed dialogs: draws what
// the curve editor geometry returns and drags its points with the mouse.
#pragma once
#include <functional>
#include <wx/window.h>

#include "graphs/curve_editor.h"

class wxDC;

namespace korvi::gui {

class CurveEditorControl final : public wxWindow {
public:
    // What the control draws and moves: the dialog's model.
    struct Binding {
        std::function<graphs::CurveEditor(const graphs::PixelRect& area)> editor;
        std::function<graphs::CurvePoints()> points;
        std::function<graphs::CurveEditor::Style()> style;
        // Moves a point of the model to the pointer.
        std::function<void(const graphs::PixelRect& area, int which, int px, int py)> drag;
        // Heard after each move of a dragged point.
        std::function<void()> moved;
    };

    CurveEditorControl(wxWindow* parent, int id, Binding binding);

    // The drawing area for the control's size: room for the scales on the
    // left and below, the frame around the area.
    graphs::PixelRect Area() const { return AreaFor(GetClientSize()); }
    graphs::PixelRect AreaFor(const wxSize& size) const;
    graphs::CurveEditor Editor() const { return binding_.editor(Area()); }
    // Paints the whole control; the paint handler and the pixel tests use it.
    void Draw(wxDC& dc, const wxSize& size) const;
    // The point being dragged, or -1.
    int Dragging() const { return dragging_; }

private:
    void OnLeftDown(wxMouseEvent& e);
    void OnMotion(wxMouseEvent& e);
    void OnLeftUp(wxMouseEvent& e);
    void EndDrag();
    wxFont LabelFont(int pixelHeight) const;

    Binding binding_;
    int dragging_ = -1;
    wxPoint pressedAt_;
};

}  // namespace korvi::gui

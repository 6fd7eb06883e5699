// The response graph on screen: draws what graphs::ResponseGraph lays out
// (frame, plot, dotted grid, labels, the curve and the band nodes) and turns
// presses and drags on a node into calls to its owner. The paragraphic
// equalizer uses it with its own colours, the spectrum analyzer with a trace
// on black.
#pragma once
#include <functional>
#include <vector>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/window.h>

#include "graphs/response_graph.h"

namespace korvi::gui {

class ResponseGraphControl : public wxWindow {
public:
    struct Colours {
        wxColour plot, grid, labels, curve, nodeOutline, nodeFill, lastNodeFill;
    };
    // Blue curve on white, grid in dark grey, green nodes and a blue last one.
    static Colours Paragraphic();
    // A yellow trace on black with a light grey grid.
    static Colours Analyzer();

    ResponseGraphControl(wxWindow* parent, wxWindowID id, const wxSize& dipSize, const Colours& colours);

    graphs::ResponseGraph& Geometry() { return graph_; }
    const graphs::ResponseGraph& Geometry() const { return graph_; }
    // The curve, as values; it is laid out into pixels when drawn.
    void SetCurve(std::vector<double> frequency, std::vector<double> gain);
    void SetSelected(int node) { selected_ = node; }
    int Selected() const { return selected_; }
    // The nodes a user drags; the analyzer shows none.
    void ShowNodes(bool show) { showNodes_ = show; }

    // The whole graph for a DC the size of the client area: the paint
    // handler draws through this, and so can a test into a memory DC.
    void Draw(wxDC& dc);
    // The curve as it is drawn now.
    std::vector<graphs::Point> CurvePixels() const;

    // A press on a node (its index), each drag step to a place on the axes,
    // and the release.
    std::function<void(int node)> onNodeDown;
    std::function<void(int node, double frequency, double gain)> onNodeDrag;
    std::function<void(int node)> onNodeUp;
    int Dragging() const { return dragging_; }

private:
    void Relayout();
    // Frame, plot, grid and labels: drawn again only when the size or the axes change.
    void DrawBackground(wxDC& dc);
    void OnPaint(wxPaintEvent&);
    void OnLeftDown(wxMouseEvent&);
    void OnMotion(wxMouseEvent&);
    void OnLeftUp(wxMouseEvent&);
    void EndDrag();

    graphs::ResponseGraph graph_;
    Colours colours_;
    wxFont font_;
    wxBitmap background_;
    struct Key {
        wxSize size;
        double f0 = 0, f1 = 0, g0 = 0, g1 = 0;
        bool operator==(const Key&) const = default;
    } backgroundKey_;
    std::vector<double> curveF_, curveG_;
    int selected_ = -1;
    bool showNodes_ = true;
    int dragging_ = -1;
};

}  // namespace korvi::gui

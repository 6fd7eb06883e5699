// The drawn graphs' cost per step, as a user meets it:
// (a) a paragraphic node dragged: the band moved, the 512-point response
//     recomputed, nodes placed and the graph drawn into a bitmap of the
//     dialog's size;
// (b) the spectrum analyzer at its largest list size (4096 bands): one
//     capture analysed and the plot drawn.
// Needs a display (Xvfb will do). Prints mean and max per step in ms.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "effects/paragraphic_eq.h"
#include "gui/response_graph_control.h"
#include "platform/prompter.h"
#include "restoration/spectrum.h"

using namespace korvi;
using Clock = std::chrono::steady_clock;

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

namespace {

struct Stats {
    double first = 0, mean = 0, p99 = 0, max = 0;  // mean, p99 and max over the steps after the first
};

template <class Step>
Stats Measure(int steps, Step step) {
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(steps));
    for (int i = 0; i < steps; ++i) {
        const auto t0 = Clock::now();
        step(i);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    // The first step also draws the background picture the others reuse.
    Stats s;
    s.first = ms.front();
    ms.erase(ms.begin());
    for (double v : ms) s.mean += v;
    s.mean /= static_cast<double>(ms.size());
    std::sort(ms.begin(), ms.end());
    s.p99 = ms[ms.size() * 99 / 100];
    s.max = ms.back();
    return s;
}

void DrawInto(gui::ResponseGraphControl& graph, wxBitmap& bitmap) {
    wxMemoryDC dc(bitmap);
    graph.Draw(dc);
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    const int steps = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "graph_redraw: no display\n");
        return 77;
    }
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "graph_redraw");

        // (a) the paragraphic equalizer's graph at the dialog's size.
        auto* eqGraph = new gui::ResponseGraphControl(frame, wxID_ANY, wxSize(560, 280),
                                                      gui::ResponseGraphControl::Paragraphic());
        effects::ParagraphicEqModel model;
        const double rate = 44100;
        auto& g = eqGraph->Geometry();
        g.SetAxes(10, rate / 2, -20, 20);
        g.SetNodeCount(model.FilterCount());
        wxBitmap eqBitmap(eqGraph->GetClientSize());
        const auto plot = g.Plot();
        const Stats drag = Measure(steps, [&](int i) {
            // A pointer moving to and fro across the plot.
            const int x = plot.left + (i * 7) % plot.Width();
            const int y = plot.top + (i * 3) % plot.Height();
            const auto to = g.DragTo(x, y);
            model.SetFromNode(5, to.frequency, to.gain);
            for (int b = 0; b < model.FilterCount(); ++b)
                g.SetNode(b, model.GetBand(b).frequency, 20 * std::log10(model.GetBand(b).amplitude));
            const auto response = model.ResponsePlot(rate);
            eqGraph->SetCurve({response.frequency.begin(), response.frequency.end()},
                              {response.gainDb.begin(), response.gainDb.end()});
            eqGraph->SetSelected(5);
            DrawInto(*eqGraph, eqBitmap);
        });

        // (b) the analyzer's plot at its window's size, 4096 bands.
        auto* plotGraph = new gui::ResponseGraphControl(frame, wxID_ANY, wxSize(640, 300),
                                                        gui::ResponseGraphControl::Analyzer());
        plotGraph->ShowNodes(false);
        restoration::SpectrumAnalyzer analyzer;
        platform::ScriptedPrompter prompter;
        analyzer.SetSource(44100, true);
        if (!analyzer.Open(prompter) || !analyzer.SetBandIndex(6)) return 1;
        analyzer.SetLevelAxis(0, 0);
        plotGraph->Geometry().SetAxes(10, 22050, -100, 0);
        auto& capture = analyzer.Capture();
        for (size_t i = 0; i < capture.size(); ++i)
            capture[i] = static_cast<int32_t>(12000 * std::sin(2 * M_PI * 1000 * (i / 2) / 44100.0) +
                                              (static_cast<int>(i * 2654435761u >> 20) % 2000) - 1000);
        wxBitmap plotBitmap(plotGraph->GetClientSize());
        const Stats analyse = Measure(steps, [&](int) {
            analyzer.Analyze();
            const auto& points = analyzer.Points();
            std::vector<double> f(points.size()), level(points.size());
            for (size_t i = 0; i < points.size(); ++i) {
                f[i] = points[i].frequency;
                level[i] = points[i].level;
            }
            plotGraph->SetCurve(std::move(f), std::move(level));
            DrawInto(*plotGraph, plotBitmap);
        });

        auto report = [steps](const char* what, const Stats& s) {
            std::printf("%s: first %.3f ms, then over %d steps mean %.3f ms, p99 %.3f ms, max %.3f ms (target < 5 ms)\n",
                        what, s.first, steps - 1, s.mean, s.p99, s.max);
        };
        char what[160];
        std::snprintf(what, sizeof what, "paragraphic node drag step (512-point response, redraw %dx%d)",
                      eqBitmap.GetWidth(), eqBitmap.GetHeight());
        report(what, drag);
        std::snprintf(what, sizeof what, "analyzer frame (%d bands: analyse, redraw %dx%d)", analyzer.Bands(),
                      plotBitmap.GetWidth(), plotBitmap.GetHeight());
        report(what, analyse);
        frame->Destroy();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}

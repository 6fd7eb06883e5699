/*
 * Runs the single Spectrum Analyzer window. The constructor registers it in gCurrent, builds the
 * controls, loads the stored settings and, if the analyzer opens, creates the capture guard. Each
 * capture flows through AnalyseCapture into the analyzer, then out through ShowPoints to the plot
 * and the two peak meters. Control changes reach the analyzer first: SetupBands sets the source
 * format and band index, and SetLevelAxis sets range and offset. The plot then takes the
 * analyzer's axes and points. Closing saves the settings, drops the guard and the active-view
 * subscription and clears gCurrent, so a later Open builds a fresh window.
 */
#include "gui/spectrum_window.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcbuffer.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "graphs/level_meter.h"
#include "gui/app.h"
#include "gui/doc_view.h"
#include "gui/main_frame.h"
#include "gui/response_graph_control.h"
#include "gui/wx_platform.h"

namespace korvi::gui {

namespace {

// The one open window, or null. CloseWindow and the destructor each act only while this still
// points at their window, so whichever runs first does the work.
SpectrumWindow* gCurrent = nullptr;

struct Format {
    uint32_t rate = 44100;
    bool stereo = false;
};

// The file of the document window in front; 44100 Hz mono without one.
Format ActiveFormat() {
    KorviView* v = App().Frame() ? App().Frame()->ActiveView() : nullptr;
    if (!v || !v->Canvas()) return {};
    // A pane with rate 0 falls back to the document's source, and a rate of 0 there still gives
    // 44100. Stereo means exactly two channels, so 1 or 6 channels count as mono.
    const auto& pane = v->Model().ActivePane().Rate() ? v->Model().ActivePane() : v->Model().m_source;
    return {pane.Rate() ? pane.Rate() : 44100, pane.Channels() == 2};
}

}  // namespace

SpectrumWindow* SpectrumWindow::Current() { return gCurrent; }

// A second call raises the existing window and returns it instead of building another.
SpectrumWindow* SpectrumWindow::Open(wxWindow* parent) {
    if (gCurrent) {
        gCurrent->Raise();
        return gCurrent;
    }
    auto* window = new SpectrumWindow(parent);
    window->Show();
    return window;
}

SpectrumWindow::SpectrumWindow(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Spectrum Analyzer", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    // Registered before anything else, so Current and the close checks see this window from the
    // start.
    gCurrent = this;
    settings_.Load(App().Settings());

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* controls = new wxBoxSizer(wxHORIZONTAL);
    auto* checks = new wxBoxSizer(wxVERTICAL);
    enable_ = new wxCheckBox(this, wxID_ANY, "Enable");
    averaging_ = new wxCheckBox(this, wxID_ANY, "Averaging");
    checks->Add(enable_, 0, wxBOTTOM, 6);
    checks->Add(averaging_);
    controls->Add(checks, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 16);
    auto* bandsBox = new wxBoxSizer(wxVERTICAL);
    bandsBox->Add(new wxStaticText(this, wxID_ANY, "Frequency Bands"), 0, wxBOTTOM, 2);
    wxArrayString counts;
    // Band counts double from 64: index 0 is 64 and index 6 is 64 << 6 = 4096. The settings and
    // SetBandIndex use the index, not the count.
    for (int i = 0; i < 7; ++i) counts.Add(wxString::Format("%d", 64 << i));
    bands_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, counts);
    bandsBox->Add(bands_, 0, wxEXPAND);
    controls->Add(bandsBox, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 16);
    const wxString ranges[] = {"100dB", "60dB", "40dB"};
    range_ = new wxRadioBox(this, wxID_ANY, "Range", wxDefaultPosition, wxDefaultSize, 3, ranges, 3,
                            wxRA_SPECIFY_COLS);
    controls->Add(range_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 16);
    auto* offsetBox = new wxBoxSizer(wxVERTICAL);
    offsetBox->Add(new wxStaticText(this, wxID_ANY, "Offset"), 0, wxBOTTOM, 2);
    // Runs from -40 to 40 with a tick every 10. SaveSettings stores neither this nor Averaging, so
    // both start at their defaults in each new window.
    offset_ = new wxSlider(this, wxID_ANY, 0, -40, 40, wxDefaultPosition, FromDIP(wxSize(180, -1)),
                           wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_LABELS);
    offset_->SetTickFreq(10);
    offsetBox->Add(offset_, 0, wxEXPAND);
    controls->Add(offsetBox, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(controls, 0, wxEXPAND | wxALL, 10);

    auto* spectrum = new wxStaticBoxSizer(wxHORIZONTAL, this, "Frequency Spectrum");
    plot_ = new ResponseGraphControl(spectrum->GetStaticBox(), wxID_ANY, wxSize(640, 300),
                                     ResponseGraphControl::Analyzer());
    plot_->ShowNodes(false);
    spectrum->Add(plot_, 1, wxEXPAND | wxALL, 4);
    // Meter 0 is left and 1 is right. Each paints itself through PaintMeter from the analyzer's
    // peaks.
    for (int c = 0; c < 2; ++c) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        meters_[c] = new wxWindow(spectrum->GetStaticBox(), wxID_ANY, wxDefaultPosition, FromDIP(wxSize(16, 200)));
        meters_[c]->SetBackgroundStyle(wxBG_STYLE_PAINT);
        meters_[c]->Bind(wxEVT_PAINT, [this, c](wxPaintEvent&) { PaintMeter(c); });
        column->Add(meters_[c], 1, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 2);
        column->Add(new wxStaticText(spectrum->GetStaticBox(), wxID_ANY, c == 0 ? "L" : "R"), 0,
                    wxALIGN_CENTER_HORIZONTAL);
        spectrum->Add(column, 0, wxEXPAND | wxALL, 4);
    }
    top->Add(spectrum, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* close = new wxButton(this, wxID_CLOSE, "&Close");
    top->Add(close, 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(top);

    enable_->SetValue(settings_.enabled != 0);
    range_->SetSelection(settings_.range);
    bands_->SetSelection(settings_.numBands);

    enable_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { analyzer_.SetEnabled(e.IsChecked()); });
    averaging_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { analyzer_.SetAveraging(e.IsChecked()); });
    bands_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { SetupBands(); });
    range_->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent&) { SetLevelAxis(); });
    // Moving the offset shows the last capture again on the new axis.
    offset_->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) {
        SetLevelAxis();
        // Re-analysing the data already in the capture buffer moves the points onto the new axis
        // without waiting for playback.
        analyzer_.Analyze();
        ShowPoints();
    });
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CloseWindow(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { CloseWindow(); });
    // CallAfter defers the check to the event loop instead of running it inside the notification.
    // An unchanged rate and channel layout rebuilds nothing.
    activeSub_ = ActiveViewChanges().Subscribe([this] {
        CallAfter([this] {
            const Format f = ActiveFormat();
            if (f.rate == analyzer_.Rate() && f.stereo == analyzer_.Stereo()) return;
            analyzer_.SetSource(f.rate, f.stereo);
            SetupBands();
        });
    });

    const Format f = ActiveFormat();
    analyzer_.SetSource(f.rate, f.stereo);
    analyzer_.SetEnabled(settings_.enabled != 0);
    // If the analyzer fails to open, the window still shows, but no bands are set up and no
    // capture guard is created.
    if (analyzer_.Open(Prompts())) {
        SetupBands();
        capture_ = std::make_unique<audio::SpectrumCaptureGuard>(static_cast<audio::SpectrumCapture*>(this));
    }
}

SpectrumWindow::~SpectrumWindow() {
    // Closed with the main window rather than by its own Close: the
    // settings are kept all the same (the controls still exist here).
    if (gCurrent == this) {
        SaveSettings();
        gCurrent = nullptr;
    }
}

void SpectrumWindow::SaveSettings() {
    settings_.enabled = enable_->GetValue() ? 1 : 0;
    settings_.range = range_->GetSelection();
    settings_.numBands = bands_->GetSelection();
    settings_.Save(App().Settings());
}

void SpectrumWindow::CloseWindow() {
    // Both the Close button and the close event land here. After the first call gCurrent no longer
    // points at this window, so later calls return at once.
    if (gCurrent != this) return;
    SaveSettings();
    // Playback stops feeding the window before it goes.
    capture_.reset();
    activeSub_.Reset();
    gCurrent = nullptr;
    // Destroy, not delete: the destructor later finds gCurrent cleared and does not save a second
    // time.
    Destroy();
}

// The format is re-read first, so the band index is applied to the current document's rate. A
// rejected index leaves the axes and plot as they were.
void SpectrumWindow::SetupBands() {
    const Format f = ActiveFormat();
    analyzer_.SetSource(f.rate, f.stereo);
    if (!analyzer_.SetBandIndex(bands_->GetSelection())) return;
    SetLevelAxis();
}

void SpectrumWindow::SetLevelAxis() {
    // Range is the radio index (0 for 100dB, 1 for 60dB, 2 for 40dB) and offset is the slider
    // value. The analyzer derives the level axis, and the plot then copies both axes.
    analyzer_.SetLevelAxis(range_->GetSelection(), offset_->GetValue());
    const auto fa = analyzer_.FrequencyAxis();
    const auto la = analyzer_.LevelAxis();
    plot_->Geometry().SetAxes(fa.min, fa.max, la.min, la.max);
    ShowPoints();
}

void SpectrumWindow::ShowPoints() {
    const auto& points = analyzer_.Points();
    // Points are split into parallel frequency and level arrays for SetCurve; no points give an
    // empty curve.
    std::vector<double> f(points.size()), level(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        f[i] = points[i].frequency;
        level[i] = points[i].level;
    }
    plot_->SetCurve(std::move(f), std::move(level));
    // No erase is requested; the meters paint their whole background themselves.
    plot_->Refresh(false);
    for (auto* m : meters_) m->Refresh(false);
}

// Playback calls this from its buffer-done handling, which the output device
// posts to the event loop: it runs on the UI thread, between other handlers.
void SpectrumWindow::AnalyseCapture(const int32_t* values, size_t count) {
    auto& capture = analyzer_.Capture();
    // At most capture.size() values are copied: with count 8192 and 4096 slots, the last 4096
    // values are dropped.
    std::copy_n(values, std::min(count, capture.size()), capture.begin());
    analyzer_.Analyze();
    ++analyses_;
    ShowPoints();
}

void SpectrumWindow::PaintMeter(int channel) {
    wxWindow* meter = meters_[channel];
    wxAutoBufferedPaintDC dc(meter);
    const wxSize size = meter->GetClientSize();
    // MeterBarIn places the peak inside the inclusive pixel rectangle 0..size-1.
    const int peak = channel == 0 ? analyzer_.PeakLeft() : analyzer_.PeakRight();
    const auto bar = graphs::MeterBarIn({0, 0, size.x - 1, size.y - 1}, peak);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
    // A lit part whose bottom lies above its top draws nothing over the black. The +1 turns
    // inclusive corners into widths, so left 0 and right 15 give 16 pixels.
    if (bar.lit.bottom >= bar.lit.top) {
        dc.SetBrush(wxBrush(wxColour(0, 255, 0)));
        dc.DrawRectangle(bar.lit.left, bar.lit.top, bar.lit.right - bar.lit.left + 1, bar.lit.bottom - bar.lit.top + 1);
    }
}

}  // namespace korvi::gui

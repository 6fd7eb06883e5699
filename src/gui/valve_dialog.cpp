/*
 * Builds the Virtual Valve Amplifier dialog and its narrow meter on a painted steel panel. Every
 * slider, tube and spectrum control writes into the ValveModel, and Load copies the model back
 * into the controls. ApplyVisibility shows or hides Detail, Operating Point, Full Range and the
 * tube grid from the model. ApplyLayout also refits the window, so the simple layout is shorter.
 * The meter guard's callback brings each used range to ValveMeterWindow on the UI thread.
 * DrawPanel paints the tiled background, the bevel and the valve into the spacer kept for the
 * picture.
 */
#include "gui/valve_dialog.h"

#include <algorithm>
#include <cstdint>
#include <wx/checkbox.h>
#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include "commands/command_table.h"
#include "graphs/valve_meter.h"
#include "gui/app.h"

namespace korvi::gui {

using effects::ValveMeterRange;
using effects::ValveModel;

namespace {

// White, for every text and button on the dark panel.
const wxColour kLabel(255, 255, 255);
const wxColour kBezel(18, 18, 20);

// Brushed dark steel: every row its own shade, fine grain along the rows.
// Rows and grain repeat with the tile, so tiled copies meet without a seam.
wxBitmap MakePanelTile(int size) {
    // The fixed seed makes the tile identical on every run. Each next() computes
    // seed*1664525+1013904223 modulo 2^32 and returns its top 8 bits, 0..255.
    wxImage image(size, size);
    uint32_t seed = 0x9e3779b9u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 24) & 0xff);
    };
    std::vector<int> grain(static_cast<size_t>(size));
    // One grain offset per column, -4..4.
    for (int& g : grain) g = next() % 9 - 4;
    for (int y = 0; y < size; ++y) {
        // Each row gets a base of 47..57 and a random start into grain. Grain indices wrap modulo
        // size, so a row's right edge matches its left.
        const int row = 52 + next() % 11 - 5;
        const int shift = next() % size;
        for (int x = 0; x < size; ++x) {
            // Example: row 55 with grain -2 gives v = 53 and the pixel (53, 54, 57). v stays
            // within 43..61, so v + 4 never passes 255.
            const int v = std::clamp(row + grain[static_cast<size_t>((x + shift) % size)], 0, 255);
            image.SetRGB(x, y, static_cast<unsigned char>(v), static_cast<unsigned char>(v + 1),
                         static_cast<unsigned char>(v + 4));
        }
    }
    return wxBitmap(image);
}

// A glowing valve standing in its socket, drawn to fit the area.
void DrawValve(wxGraphicsContext& gc, const wxRect& area) {
    // The width is 62% of the area's width but at most 42% of its height. For a 90 by 170 area,
    // min(55.8, 71.4) gives 55.8.
    const double w = std::min(area.width * 0.62, area.height * 0.42);
    const double cx = area.x + area.width / 2.0;
    const double baseH = area.height * 0.14;
    const double baseTop = area.y + area.height - baseH;
    const double top = area.y + area.height * 0.04;
    const double left = cx - w / 2.0;

    // Pins under the base, then the base.
    gc.SetPen(wxPen(wxColour(150, 150, 150), 2));
    // Five pins, 0.14 of the width apart, run from low on the base down to the area's bottom.
    for (int i = -2; i <= 2; ++i) gc.StrokeLine(cx + i * w * 0.14, baseTop + baseH * 0.8, cx + i * w * 0.14, area.GetBottom());
    gc.SetPen(wxPen(wxColour(10, 10, 10), 1));
    gc.SetBrush(gc.CreateLinearGradientBrush(left, 0, left + w, 0, wxColour(25, 25, 25), wxColour(70, 64, 58)));
    gc.DrawRoundedRectangle(left - w * 0.06, baseTop, w * 1.12, baseH * 0.85, baseH * 0.2);

    // The glass: straight sides and a dome, a tip on top.
    wxGraphicsPath glass = gc.CreatePath();
    const double domeR = w / 2.0;
    glass.MoveToPoint(left, baseTop);
    glass.AddLineToPoint(left, top + domeR);
    // With y growing downwards, the clockwise arc from pi to 2 pi is the upper half circle joining
    // the two sides.
    glass.AddArc(cx, top + domeR, domeR, M_PI, 2 * M_PI, true);
    glass.AddLineToPoint(left + w, baseTop);
    glass.CloseSubpath();

    // The filament's glow behind the electrodes.
    const double glowY = baseTop - (baseTop - top) * 0.28;
    // A radial fade from orange at alpha 200 to transparent at 0.75 of the width, centred 28% of
    // the way up from the base.
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(gc.CreateRadialGradientBrush(cx, glowY, cx, glowY, w * 0.75, wxColour(255, 150, 40, 200),
                                             wxColour(255, 90, 0, 0)));
    gc.DrawEllipse(cx - w * 0.75, glowY - w * 0.75, w * 1.5, w * 1.5);

    // Plates, micas and the cathode's heater.
    const double plateTop = top + domeR * 0.9;
    const double plateBottom = baseTop - (baseTop - top) * 0.12;
    gc.SetPen(wxPen(wxColour(30, 30, 30), 1));
    gc.SetBrush(gc.CreateLinearGradientBrush(left, 0, left + w, 0, wxColour(60, 60, 62), wxColour(140, 140, 145)));
    gc.DrawRectangle(cx - w * 0.34, plateTop, w * 0.26, plateBottom - plateTop);
    gc.DrawRectangle(cx + w * 0.08, plateTop, w * 0.26, plateBottom - plateTop);
    gc.SetBrush(wxBrush(wxColour(210, 205, 190, 160)));
    gc.DrawRectangle(left + w * 0.1, plateTop - 3, w * 0.8, 3);
    gc.DrawRectangle(left + w * 0.1, plateBottom, w * 0.8, 3);
    gc.SetPen(wxPen(wxColour(255, 200, 90), 2));
    gc.StrokeLine(cx, plateTop + 4, cx, plateBottom - 4);

    gc.SetPen(wxPen(wxColour(200, 210, 220, 200), 1.5));
    gc.SetBrush(gc.CreateLinearGradientBrush(left, 0, left + w, 0, wxColour(200, 220, 235, 70),
                                             wxColour(120, 140, 160, 25)));
    // The glass is drawn after the insides; its mostly transparent brush lets the plates and the
    // glow show through.
    gc.DrawPath(glass);
    // The getter's silvering inside the dome, and a highlight down the glass.
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(gc.CreateLinearGradientBrush(0, top, 0, top + domeR * 0.8, wxColour(200, 200, 210, 170),
                                             wxColour(120, 120, 130, 0)));
    gc.DrawEllipse(cx - domeR * 0.7, top + domeR * 0.1, domeR * 1.4, domeR * 0.8);
    gc.SetBrush(wxBrush(wxColour(255, 255, 255, 60)));
    gc.DrawRoundedRectangle(left + w * 0.1, top + domeR * 0.6, w * 0.08, baseTop - top - domeR * 0.9, w * 0.04);
    gc.SetBrush(wxBrush(wxColour(190, 200, 210, 200)));
    gc.DrawEllipse(cx - w * 0.05, top - w * 0.06, w * 0.1, w * 0.12);
}

}  // namespace

// --- the meter

ValveMeterWindow::ValveMeterWindow(wxWindow* parent, int id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE) {
    // Draw fills every pixel, and wxFULL_REPAINT_ON_RESIZE repaints the whole control because the
    // layout depends on its size.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(FromDIP(wxSize(18, 60)));
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        Draw(dc, GetClientSize());
    });
}

// Function-local statics: built on the first call, and the same object is returned after that.
const wxColour& ValveMeterWindow::Navy() {
    static const wxColour c(0, 0, 128);
    return c;
}
const wxColour& ValveMeterWindow::Amber() {
    static const wxColour c(204, 153, 0);
    return c;
}

void ValveMeterWindow::SetRange(const ValveMeterRange& range) {
    // An unchanged range causes no repaint.
    if (range.low == range_.low && range.high == range_.high) return;
    range_ = range;
    Refresh(false);
}

void ValveMeterWindow::Draw(wxDC& dc, const wxSize& size) const {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kBezel));
    dc.DrawRectangle(0, 0, size.x, size.y);
    // The layout uses inclusive coordinates 0..size-1 and flags which parts exist. fill adds 1 to
    // turn corners into widths.
    const graphs::ValveMeterLayout m =
        graphs::LayoutValveMeter({0, 0, size.x - 1, size.y - 1}, range_.low, range_.high);
    auto fill = [&dc](const graphs::PixelRect& r, const wxColour& c) {
        dc.SetBrush(wxBrush(c));
        dc.DrawRectangle(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
    };
    if (m.hasWell) fill(m.well, Navy());
    if (m.hasBar) fill(m.bar, Amber());
    // The zero line spans the inner area's width on row zeroY and is one pixel high.
    if (m.hasInner) fill({m.inner.left, m.zeroY, m.inner.right, m.zeroY}, *wxWHITE);
}

// --- the dialog

ValveDialog::ValveDialog(wxWindow* parent) : ValveDialog(parent, [] {
    // The model loads the stored advanced settings before any control reads it.
    auto model = std::make_shared<ValveModel>();
    model->LoadAdvanced(App().Settings());
    return model;
}()) {}

ValveDialog::ValveDialog(wxWindow* parent, std::shared_ptr<ValveModel> model)
    : EffectDialog(parent, "Virtual Valve Amplifier", model, {commands::kCmdValve, false, false}), model_(*model) {
    // Each resize repaints the whole dialog because the tiled panel and the bevel follow the
    // client size. Skip still lets the sizers handle the event.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    tile_ = MakePanelTile(FromDIP(128));
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        Refresh(false);
        e.Skip();
    });

    auto* content = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // An empty 110 by 190 DIP spacer holds the valve's place, and DrawPanel paints into this
    // item's rectangle.
    picture_ = row->Add(FromDIP(110), FromDIP(190), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(14));

    auto* sliders = new wxBoxSizer(wxHORIZONTAL);
    mix_ = AddPair("Mix", 1313, 1311, 1, 100, false, 1, [this](int v) { model_.SetMix(v); });
    auto* mixBlock = new wxBoxSizer(wxHORIZONTAL);
    mixBlock->Add(mix_->Sizer(), 0, wxEXPAND);
    auto* ends = new wxBoxSizer(wxVERTICAL);
    // The spacers match the pair's label and edit heights, so Wet sits level with the top of the
    // track and Dry with its bottom.
    ends->AddSpacer(mix_->Label()->GetBestSize().y + FromDIP(2));
    ends->Add(Text("Wet"));
    ends->AddStretchSpacer();
    ends->Add(Text("Dry"));
    ends->AddSpacer(mix_->Edit()->GetBestSize().y + FromDIP(6));
    mixBlock->Add(ends, 0, wxEXPAND | wxLEFT, FromDIP(2));
    sliders->Add(mixBlock, 0, wxEXPAND | wxRIGHT, FromDIP(16));

    detail_ = AddPair("Detail", 1315, 1314, 0, 100, false, 1, [this](int v) { model_.SetDetail(v); });
    sliders->Add(detail_->Sizer(), 0, wxEXPAND | wxRIGHT, FromDIP(10));

    operatingPoint_ = AddPair("Operating Point", 1335, 1333, -100, 100, false, 1,
                              [this](int v) { model_.SetOperatingPoint(v); });
    sliders->Add(operatingPoint_->Sizer(), 0, wxEXPAND | wxRIGHT, FromDIP(4));
    // The meter stands beside the slider, as tall as its track.
    meter_ = new ValveMeterWindow(this, 1368);
    auto* meterColumn = new wxBoxSizer(wxVERTICAL);
    // Same spacing as the Mix ends, so the meter (weight 1) stretches over the track's height
    // only.
    meterColumn->AddSpacer(operatingPoint_->Label()->GetBestSize().y + FromDIP(2));
    meterColumn->Add(meter_, 1, wxEXPAND);
    meterColumn->AddSpacer(operatingPoint_->Edit()->GetBestSize().y + FromDIP(2));
    sliders->Add(meterColumn, 0, wxEXPAND | wxRIGHT, FromDIP(10));

    drive_ = AddPair("Drive", 1363, 1362, 1, 100, false, 1, [this](int v) { model_.SetDrive(v); });
    sliders->Add(drive_->Sizer(), 0, wxEXPAND);
    for (SliderEditPair* p : {mix_, detail_, operatingPoint_, drive_}) p->Label()->SetForegroundColour(kLabel);
    row->Add(sliders, 0, wxEXPAND);
    // Hidden pairs leave their room here, so the buttons keep their place.
    row->AddStretchSpacer();

    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(Buttons("&Run Effect", wxID_OK), 0, wxEXPAND);
    bypass_->SetForegroundColour(kLabel);
    side->AddSpacer(FromDIP(12));
    side->Add(Text("Spectrum"), 0, wxBOTTOM, FromDIP(2));
    const char* spectra[3] = {"Sweet", "Warm", "Full Range"};
    const int spectrumIds[3] = {1370, 1372, 1373};
    // wxRB_GROUP on the first button makes the three spectra one exclusive group. SetSpectrum
    // receives i: 0 Sweet, 1 Warm, 2 Full Range.
    for (int i = 0; i < 3; ++i) {
        spectra_[i] = new wxRadioButton(this, spectrumIds[i], spectra[i], wxDefaultPosition, wxDefaultSize,
                                        i == 0 ? wxRB_GROUP : 0);
        spectra_[i]->SetForegroundColour(kLabel);
        side->Add(spectra_[i], 0, wxLEFT | wxTOP, FromDIP(2));
        spectra_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
            model_.SetSpectrum(i);
            Touched();
        });
    }
    side->AddSpacer(FromDIP(10));
    advanced_ = new wxCheckBox(this, 1381, "&Advanced Controls");
    advanced_->SetForegroundColour(kLabel);
    side->Add(advanced_);
    // The model changes first. Load copies its values back and applies visibility, Changed
    // follows, and ApplyLayout resizes the window to the controls left showing.
    advanced_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
        model_.SetAdvanced(e.IsChecked());
        Load();
        Changed();
        ApplyLayout();
    });
    row->Add(side, 0, wxALIGN_TOP | wxLEFT, FromDIP(14));
    content->Add(row, 1, wxEXPAND);

    // The tube buttons come last: the simple layout ends just above their heading.
    tubeLabel_ = Text("Tube Type/Configuration");
    // The array order is the model's tube index. Index 5 is 2-Stage Class AB and 7 is Transformer
    // Class AB, the two tubes that start the meter at zero below.
    static const char* const kTubes[8] = {"Triode (12AX7) ", "Triode (12AT7)",   "Triode (12AU7)", "Pentode (6EJ7)",
                                          "2 Stage Class A", "2-Stage Class AB", "Exciter",        "Transformer Class AB"};
    static const int kTubeIds[8] = {1319, 1321, 1323, 1325, 1328, 1330, 1358, 1364};
    auto* tubeGrid = new wxGridSizer(2, 4, FromDIP(4), FromDIP(16));
    for (int i = 0; i < 8; ++i) {
        tubes_[i] = new wxRadioButton(this, kTubeIds[i], kTubes[i], wxDefaultPosition, wxDefaultSize,
                                      i == 0 ? wxRB_GROUP : 0);
        tubes_[i]->SetForegroundColour(kLabel);
        tubeGrid->Add(tubes_[i]);
        tubes_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
            model_.SetTube(i);
            Touched();
        });
    }
    tubeSection_ = new wxBoxSizer(wxVERTICAL);
    tubeSection_->Add(tubeLabel_, 0, wxBOTTOM, FromDIP(4));
    tubeSection_->Add(tubeGrid, 0, wxLEFT, FromDIP(8));

    // The callback receives each used range. The CallAfter lambda takes range by value, so it is
    // still valid when the call runs.
    meterGuard_ = std::make_unique<effects::ValveMeterGuard>([this](const ValveMeterRange& range) {
        // The kernel calls from the window's own thread; anything else waits for it.
        if (wxIsMainThread()) {
            meter_->SetRange(range);
        } else {
            CallAfter([this, range] { meter_->SetRange(range); });
        }
    });
    Finish(content);
    // Added after Finish, so the tube section sits below everything Finish placed. When hidden it
    // takes no room.
    GetSizer()->Add(tubeSection_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
    // Tab through the window top to bottom: the tube buttons after the presets.
    if (wxWindow* last = FindWindow(kIdDeletePreset)) {
        // Each tube button is placed after the previous one, so Tab goes from the delete-preset
        // control through tubes 0 to 7. Without that control the order stays unchanged.
        for (wxWindow* w : tubes_) {
            w->MoveAfterInTabOrder(last);
            last = w;
        }
    }
    // The preset row's texts, on the dark panel too.
    for (wxWindow* w : GetChildren())
        if (auto* t = dynamic_cast<wxStaticText*>(w)) t->SetForegroundColour(kLabel);
    // Until a run reports, the meter rests at the operating point.
    const int tube = model_.Tube();
    // Example: an Operating Point of -40 gives {-0.4, -0.4}. Tubes 5 and 7 rest at 0 whatever the
    // slider says.
    const double at = tube == 5 || tube == 7 ? 0.0 : model_.OperatingPoint() * 0.01;
    meter_->SetRange({at, at});
    ApplyLayout();
}

// The guard, whose callback captures this and uses meter_, is released before any member or base
// is torn down.
ValveDialog::~ValveDialog() { meterGuard_.reset(); }

bool ValveDialog::Destroy() {
    // saved_ keeps SaveAdvanced to one call even if Destroy runs again. Its result is ignored, and
    // Destroy goes on either way.
    if (!saved_) {
        saved_ = true;
        (void)model_.SaveAdvanced(App().Settings());
    }
    return EffectDialog::Destroy();
}

wxStaticText* ValveDialog::Text(const wxString& text, int style) {
    auto* t = new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, style);
    t->SetForegroundColour(kLabel);
    return t;
}

void ValveDialog::Load() {
    mix_->SetValue(model_.Mix());
    detail_->SetValue(model_.Detail());
    operatingPoint_->SetValue(model_.OperatingPoint());
    drive_->SetValue(model_.Drive());
    // Clamping keeps stored indices inside the arrays: a tube of 9 selects button 7, and a
    // spectrum of -1 selects button 0.
    tubes_[std::clamp(model_.Tube(), 0, 7)]->SetValue(true);
    spectra_[std::clamp(model_.SpectrumMode(), 0, 2)]->SetValue(true);
    advanced_->SetValue(model_.Advanced());
    ApplyVisibility();
}

void ValveDialog::Touched() {
    // Visibility is read from the model after the change, so it follows the tube or spectrum just
    // chosen.
    Changed();
    ApplyVisibility();
}

void ValveDialog::ApplyVisibility() {
    const bool advanced = model_.Advanced();
    detail_->Show(model_.DetailVisible());
    operatingPoint_->Show(model_.OperatingPointVisible());
    spectra_[ValveModel::kFullRange]->Show(advanced);
    tubeLabel_->Show(advanced);
    for (wxRadioButton* r : tubes_) r->Show(advanced);
    // Layout rearranges the controls still shown; only ApplyLayout changes the window's size.
    if (GetSizer()) Layout();
    Refresh(false);
}

void ValveDialog::ApplyLayout() {
    ApplyVisibility();
    if (!GetSizer()) return;
    // Full height with the advanced controls; without them the window ends
    // where the tube buttons' heading would begin.
    SetMinSize(wxDefaultSize);
    // With the minimum cleared, Fit can shrink the window when controls are hidden, not only grow
    // it.
    Fit();
    Layout();
}

void ValveDialog::Paint() {
    wxAutoBufferedPaintDC dc(this);
    DrawPanel(dc);
}

void ValveDialog::DrawPanel(wxDC& dc) const {
    const wxSize size = GetClientSize();
    // The step is the tile's logical size. A tile without a size falls back to 128 so the loops
    // still end.
    const int step = tile_.GetLogicalWidth() > 0 ? static_cast<int>(tile_.GetLogicalWidth()) : 128;
    const int stepY = tile_.GetLogicalHeight() > 0 ? static_cast<int>(tile_.GetLogicalHeight()) : 128;
    for (int y = 0; y < size.y; y += stepY)
        for (int x = 0; x < size.x; x += step) dc.DrawBitmap(tile_, x, y);
    // A bevel round the panel's edge.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(wxColour(96, 98, 104)));
    dc.DrawLine(0, 0, size.x, 0);
    dc.DrawLine(0, 0, 0, size.y);
    dc.SetPen(wxPen(wxColour(16, 16, 18)));
    dc.DrawLine(0, size.y - 1, size.x, size.y - 1);
    dc.DrawLine(size.x - 1, 0, size.x - 1, size.y);
    if (!picture_) return;
    // The valve goes into the laid-out picture spacer. An empty rectangle or a failed graphics
    // context leaves the panel without it.
    const wxRect area = picture_->GetRect();
    if (area.width <= 0 || area.height <= 0) return;
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    if (!gc) return;
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    // A recessed window for the valve; the valve is centred in it.
    const wxRect well = area;
    gc->SetPen(wxPen(wxColour(12, 12, 14), 1));
    gc->SetBrush(gc->CreateLinearGradientBrush(0, well.y, 0, well.GetBottom(), wxColour(14, 14, 18),
                                               wxColour(40, 30, 24)));
    gc->DrawRoundedRectangle(well.x, well.y, well.width, well.height, FromDIP(6));
    DrawValve(*gc, wxRect(well).Deflate(FromDIP(10)));
}

}  // namespace korvi::gui

// "Virtual Valve Amplifier": four slider/edit pairs, the tube and spectrum
// buttons, the meter of the curve's used range beside Operating Point, and a
// simple and an advanced layout, on a painted amplifier panel.
#pragma once
#include <memory>
#include <wx/window.h>

#include "effects/valve_amp.h"
#include "gui/effect_dialogs.h"

class wxCheckBox;
class wxDC;
class wxRadioButton;
class wxSizer;
class wxSizerItem;
class wxStaticText;

namespace korvi::gui {

// The narrow meter: a navy well, an amber bar over the stretch of the curve
// the last block used, a white line at zero.
class ValveMeterWindow final : public wxWindow {
public:
    ValveMeterWindow(wxWindow* parent, int id);
    void SetRange(const effects::ValveMeterRange& range);
    const effects::ValveMeterRange& Range() const { return range_; }
    // The whole control into a DC of its client size: paint and tests alike.
    void Draw(wxDC& dc, const wxSize& size) const;

    static const wxColour& Navy();
    static const wxColour& Amber();

private:
    effects::ValveMeterRange range_{0.5, 0.5};
};

class ValveDialog final : public EffectDialog {
public:
    explicit ValveDialog(wxWindow* parent);
    ~ValveDialog() override;
    // Closing while idle keeps Advanced Controls for the next opening.
    bool Destroy() override;

    effects::ValveModel& Model() { return model_; }
    ValveMeterWindow& Meter() { return *meter_; }
    SliderEditPair& Mix() { return *mix_; }
    SliderEditPair& Detail() { return *detail_; }
    SliderEditPair& OperatingPoint() { return *operatingPoint_; }
    SliderEditPair& Drive() { return *drive_; }
    wxRadioButton* Tube(int index) const { return tubes_[index]; }
    wxRadioButton* Spectrum(int index) const { return spectra_[index]; }
    wxCheckBox* Advanced() const { return advanced_; }
    wxStaticText* TubeLabel() const { return tubeLabel_; }
    // The panel behind the controls, as it is painted.
    void DrawPanel(wxDC& dc) const;

private:
    ValveDialog(wxWindow* parent, std::shared_ptr<effects::ValveModel> model);
    void Load() override;
    // A value changed: a running preview hears it, and the controls the
    // model shows follow.
    void Touched();
    void ApplyVisibility();
    void ApplyLayout();
    void Paint();
    wxStaticText* Text(const wxString& text, int style = 0);

    effects::ValveModel& model_;
    std::unique_ptr<effects::ValveMeterGuard> meterGuard_;
    SliderEditPair* mix_ = nullptr;
    SliderEditPair* detail_ = nullptr;
    SliderEditPair* operatingPoint_ = nullptr;
    SliderEditPair* drive_ = nullptr;
    ValveMeterWindow* meter_ = nullptr;
    wxRadioButton* tubes_[8] = {};
    wxRadioButton* spectra_[3] = {};
    wxCheckBox* advanced_ = nullptr;
    wxStaticText* tubeLabel_ = nullptr;
    wxSizer* tubeSection_ = nullptr;
    wxSizerItem* picture_ = nullptr;
    wxBitmap tile_;
    bool saved_ = false;
};

}  // namespace korvi::gui

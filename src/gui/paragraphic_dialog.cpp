/*
 * Runs the paragraphic equalizer dialog over a ParagraphicEqModel that it shares with the
 * EffectDialog base. The response graph's nodes, the frequency and amplitude edits with their
 * steppers, the filter count, and the Octaves and Gain pairs all change the model first. Then
 * PlaceNodes moves the nodes to the bands, ShowValues refills the edits, Recompute redraws the
 * curve and marks the model changed, and Changed notifies the base. The frequency axis ends at
 * half the sample rate of the window in front, which is read again when the active view changes
 * and on Load. An overload lamp shows the model's clip flag for two seconds after each clip.
 */
#include "gui/paragraphic_dialog.h"

#include <cmath>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcbuffer.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "commands/command_table.h"
#include "gui/app.h"
#include "gui/doc_view.h"
#include "gui/main_frame.h"
#include "gui/response_graph_control.h"
#include "gui/wx_platform.h"

namespace korvi::gui {

namespace {

using EqModel = effects::ParagraphicEqModel;

// The sample rate of the document window in front; 44100 without one.
double ActiveRate() {
    KorviView* v = App().Frame() ? App().Frame()->ActiveView() : nullptr;
    // A view without a canvas, or one reporting rate 0, also falls back to 44100.
    const uint32_t rate = v && v->Canvas() ? v->Model().m_source.Rate() : 0;
    return rate ? rate : 44100.0;
}

// Red while the engine's clip flag is set, grey otherwise.
class Lamp final : public wxWindow {
public:
    // Buffered painting needs the paint background style. Each paint fills with the parent's
    // colour and then draws the lamp inset by one pixel. It repaints only when RefreshLamp asks.
    explicit Lamp(wxWindow* parent) : wxWindow(parent, 1343, wxDefaultPosition, parent->FromDIP(wxSize(40, 16))) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            dc.SetBackground(GetParent()->GetBackgroundColour());
            dc.Clear();
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(effects::OverloadLight::Red() ? wxColour(255, 0, 0) : wxColour(128, 128, 128)));
            dc.DrawRectangle(wxRect(GetClientSize()).Deflate(1));
        });
    }
};

// A spin button that reports steps: it goes back to the middle after each.
wxSpinButton* Stepper(wxWindow* parent, int id) {
    auto* spin = new wxSpinButton(parent, id, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    // Starting in the middle of a range of ±1000, each press moves the value by one. Spun reads
    // that value as the number of steps and sets it back to 0, so the button never reaches either
    // end.
    spin->SetRange(-1000, 1000);
    spin->SetValue(0);
    return spin;
}

}  // namespace

// Without a model, the dialog makes its own.
ParagraphicDialog::ParagraphicDialog(wxWindow* parent) : ParagraphicDialog(parent, std::make_shared<EqModel>()) {}

ParagraphicDialog::ParagraphicDialog(wxWindow* parent, std::shared_ptr<EqModel> model)
    : EffectDialog(parent, "Paragraphic Equalizer", model, {commands::kCmdParagraphicEq, false, false}),
      model_(*model),
      timer_(this, 123) {
    // The rate is read before building, so the first Rebuild gets the right axis.
    rate_ = ActiveRate();
    auto* content = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    graph_ = new ResponseGraphControl(this, 1028, wxSize(560, 280), ResponseGraphControl::Paragraphic());
    left->Add(graph_, 1, wxEXPAND | wxBOTTOM, 8);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Puts the label above the edit and the optional spin to the edit's right, then appends the
    // column to the row.
    auto labelled = [this, row](const wxString& label, wxWindow* edit, wxWindow* spin) {
        auto* box = new wxBoxSizer(wxVERTICAL);
        box->Add(new wxStaticText(this, wxID_ANY, label), 0, wxBOTTOM, 2);
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(edit, 0, wxALIGN_CENTER_VERTICAL);
        if (spin) line->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
        box->Add(line);
        row->Add(box, 0, wxRIGHT, 14);
    };
    freq_ = new wxTextCtrl(this, 1214, "", wxDefaultPosition, FromDIP(wxSize(70, -1)), wxTE_RIGHT);
    freqSpin_ = Stepper(this, 1444);
    labelled("Freq (Hz)", freq_, freqSpin_);
    amp_ = new wxTextCtrl(this, 1440, "", wxDefaultPosition, FromDIP(wxSize(70, -1)), wxTE_RIGHT);
    ampSpin_ = Stepper(this, 1443);
    labelled("Amp (dB)", amp_, ampSpin_);
    // The filter count runs from 1 to kBands and starts at kBands.
    count_ = new wxSpinCtrl(this, 1430, "", wxDefaultPosition, FromDIP(wxSize(130, -1)), wxSP_ARROW_KEYS, 1,
                            EqModel::kBands, EqModel::kBands);
    labelled("Number of Filters", count_, nullptr);
    row->AddStretchSpacer();
    auto* overload = new wxBoxSizer(wxVERTICAL);
    overload->Add(new wxStaticText(this, wxID_ANY, "Overload"), 0, wxBOTTOM, 2);
    lamp_ = new Lamp(this);
    overload->Add(lamp_);
    row->Add(overload, 0, wxALIGN_BOTTOM);
    left->Add(row, 0, wxEXPAND);
    content->Add(left, 1, wxEXPAND | wxRIGHT, 10);

    // Values are hundredths of an octave, so 150 sets a bandwidth of 1.5. Only the selected band
    // changes, and with none selected only the curve is recomputed.
    octaves_ = AddPair("Octaves", 1423, 1467, 5, 300, false, 100, [this](int v) {
        if (model_.SelectedBand() >= 0) model_.SetBandwidth(model_.SelectedBand(), v * 0.01);
        Recompute();
    });
    gain_ = AddPair("Gain", 1469, 1327, EqModel::kMinGain, EqModel::kMaxGain, false, 10,
                    [this](int v) { model_.SetGainTenths(v); });
    content->Add(octaves_->Sizer(), 0, wxEXPAND | wxRIGHT, 8);
    content->Add(gain_->Sizer(), 0, wxEXPAND | wxRIGHT, 10);

    auto* side = new wxBoxSizer(wxVERTICAL);
    auto* reset = new wxButton(this, 1466, "Reset &Levels");
    side->Add(Buttons("&Run Filter", wxID_OK), 0, wxEXPAND | wxBOTTOM, 12);
    side->Add(reset, 0, wxEXPAND);
    content->Add(side, 0, wxALIGN_TOP);

    // Order matters: the nodes move to the reset bands before the edits and the curve read them.
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        model_.ResetLevels();
        PlaceNodes();
        ShowValues();
        Recompute();
        Changed();
    });
    bypass_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
        model_.SetBypass(e.IsChecked());
        e.Skip();
    });
    // Run and Preview read the controls first; a value out of range keeps the dialog as it is.
    auto checked = [this](bool preview) {
        return [this, preview](wxCommandEvent&) {
            // A Preview press while a preview runs goes to the controller without checking the
            // edits. Every other press needs valid edits.
            if (!(preview && controller_->Previewing()) && !ControlsValid()) return;
            preview ? controller_->Preview() : controller_->Run();
        };
    };
    run_->Bind(wxEVT_BUTTON, checked(false));
    preview_->Bind(wxEVT_BUTTON, checked(true));
    freqSpin_->Bind(wxEVT_SPIN, [this](wxSpinEvent&) { Spun(freqSpin_, false); });
    ampSpin_->Bind(wxEVT_SPIN, [this](wxSpinEvent&) { Spun(ampSpin_, true); });
    // Both the spin and the text events call this. Returning when the count already matches avoids
    // a second rebuild for the same change.
    auto counted = [this] {
        if (count_->GetValue() == model_.FilterCount()) return;
        model_.SetFilterCount(count_->GetValue());
        Rebuild();
        ShowValues();
        Changed();
    };
    count_->Bind(wxEVT_SPINCTRL, [counted](wxSpinEvent&) { counted(); });
    count_->Bind(wxEVT_TEXT, [counted](wxCommandEvent&) { counted(); });

    // Pressing a node selects its band and writes the node's current frequency and gain into it.
    graph_->onNodeDown = [this](int node) {
        model_.SelectBand(node);
        const auto& n = graph_->Geometry().GetNode(node);
        model_.SetFromNode(node, n.frequency, n.gain);
        ShowValues();
        Recompute();
        Changed();
    };
    graph_->onNodeDrag = [this](int node, double frequency, double gain) {
        model_.SetFromNode(node, frequency, gain);
        const auto& band = model_.GetBand(node);
        // The model may adjust the dragged values, so the node is put back where the band ended
        // up, in dB. An amplitude of 2.0 gives about 6.02 dB.
        graph_->Geometry().SetNode(node, band.frequency, 20 * std::log10(band.amplitude));
        ShowValues();
        Recompute();
        Changed();
    };

    // The kernel lights the lamp after a block that clipped; it stays lit for two seconds.
    model_.Overload().SetOnLit([this] {
        // StartOnce restarts a running timer, so a new clip gives another full two seconds.
        timer_.StartOnce(2000);
        RefreshLamp();
    });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        model_.Overload().TimerFired();
        RefreshLamp();
    }, timer_.GetId());
    // The graph follows the rate of the window in front; looked at once the
    // activation is over, when the frame knows its new active view.
    activeSub_ = ActiveViewChanges().Subscribe([this] {
        CallAfter([this] {
            const double rate = ActiveRate();
            // An unchanged rate leaves the graph as it is.
            if (rate == rate_) return;
            rate_ = rate;
            Rebuild();
            Changed();
        });
    });
    // BindPresets runs after Finish and does nothing when presets_ is null.
    Finish(content);
    BindPresets();
}

ParagraphicDialog::~ParagraphicDialog() {
    // The model is held by shared pointer, and its lit callback captures this dialog. Clearing the
    // callback stops it from reaching a destroyed dialog.
    timer_.Stop();
    model_.Overload().SetOnLit(nullptr);
}

void ParagraphicDialog::BindPresets() {
    if (!presets_) return;
    // The band data live in sections of their own beside the preset's entry:
    // these handlers replace the row's, which know only the entry.
    auto& store = controller_->Store();
    auto& combo = controller_->Presets();
    // The chosen row is selected in the combo and the model loads that preset, ignoring the
    // result. Load then refreshes every control from the model.
    presets_->Combo()->Bind(wxEVT_CHOICE, [this, &store, &combo](wxCommandEvent& e) {
        combo.Select(e.GetSelection());
        (void)model_.SelectPreset(store, combo, Prompts());
        Load();
        Changed();
    });
    // Buttons are found by id, and any that are absent keep their handlers unchanged.
    if (wxWindow* save = FindWindow(kIdSavePreset))
        save->Bind(wxEVT_BUTTON, [this, &store, &combo](wxCommandEvent&) { (void)model_.SavePreset(store, combo); });
    if (wxWindow* remove = FindWindow(kIdDeletePreset))
        remove->Bind(wxEVT_BUTTON, [this, &store, &combo](wxCommandEvent&) {
            // Controls reload only when the delete succeeds.
            if (model_.DeletePreset(store, combo, Prompts())) {
                Load();
                Changed();
            }
        });
}

// Rereads the rate, sets the count and gain controls from the model, then rebuilds the graph and
// fills the edits.
void ParagraphicDialog::Load() {
    rate_ = ActiveRate();
    count_->SetValue(model_.FilterCount());
    gain_->SetValue(model_.GainTenths());
    Rebuild();
    ShowValues();
}

void ParagraphicDialog::Rebuild() {
    auto& g = graph_->Geometry();
    // The axis runs from kMinFrequency to half the rate, so 48000 Hz ends at 24000 Hz. The
    // vertical axis is ±kMaxAmpDb, with one node per filter.
    g.SetAxes(EqModel::kMinFrequency, rate_ / 2, -EqModel::kMaxAmpDb, EqModel::kMaxAmpDb);
    g.SetNodeCount(model_.FilterCount());
    PlaceNodes();
    Recompute();
}

void ParagraphicDialog::PlaceNodes() {
    auto& g = graph_->Geometry();
    for (int i = 0; i < g.NodeCount(); ++i) {
        const auto& band = model_.GetBand(i);
        g.SetNode(i, band.frequency, 20 * std::log10(band.amplitude));
    }
}

// Computes the curve at rate_, copies its arrays into the graph, and marks the model changed so
// later runs use the new settings.
void ParagraphicDialog::Recompute() {
    const EqModel::Plot plot = model_.ResponsePlot(rate_);
    graph_->SetCurve({plot.frequency.begin(), plot.frequency.end()}, {plot.gainDb.begin(), plot.gainDb.end()});
    graph_->SetSelected(model_.SelectedBand());
    graph_->Refresh(false);
    model_.MarkChanged();
}

void ParagraphicDialog::ShowValues() {
    // ChangeValue sets the text without sending text events. The frequency is truncated to an
    // integer and the amplitude shows two decimals.
    freq_->ChangeValue(wxString::Format("%d", static_cast<int>(model_.FreqShown())));
    amp_->ChangeValue(wxString::Format("%.2f", model_.AmpShown()));
    const int band = model_.SelectedBand();
    // The bandwidth is shown in hundredths, rounded, so 0.5 shows as 50. With no band selected,
    // the Octaves pair keeps its value.
    if (band >= 0) octaves_->SetValue(static_cast<int>(std::lround(model_.GetBand(band).bandwidth * 100)));
}

void ParagraphicDialog::Spun(wxSpinButton* spin, bool amp) {
    // The delta is the number of steps since the last reset, for example 1 after a single up
    // press. Resetting before the zero check keeps the button centred.
    const int delta = spin->GetValue();
    spin->SetValue(0);
    if (delta == 0) return;
    if (amp) {
        // Up raises the level by 0.01 dB a step.
        model_.OnAmpSpin(-delta);
    } else {
        model_.OnFreqSpin(delta);
    }
    PlaceNodes();
    ShowValues();
    Recompute();
    Changed();
}

// Accepts an integer frequency from 10 to 22000 and an amplitude from -20 to 20. The first failure
// warns, takes the focus and returns false.
bool ParagraphicDialog::ControlsValid() {
    // Typed text only has to be in range; the bands keep what the graph and spins gave them.
    long freq = 0;
    double amp = 0;
    const wxString freqText = freq_->GetValue().Strip(wxString::both);
    const wxString ampText = amp_->GetValue().Strip(wxString::both);
    if (!freqText.ToLong(&freq) || freq < 10 || freq > 22000) {
        Prompts().Message("Please enter an integer between 10 and 22000.", "Paragraphic Equalizer",
                          platform::Icon::Warning);
        freq_->SetFocus();
        return false;
    }
    if (!ampText.ToCDouble(&amp) || amp < -20 || amp > 20) {
        Prompts().Message("Please enter a number between -20 and 20.", "Paragraphic Equalizer",
                          platform::Icon::Warning);
        amp_->SetFocus();
        return false;
    }
    return true;
}

// The lamp repaints whenever the run state changes.
void ParagraphicDialog::RunStateChanged() { RefreshLamp(); }

void ParagraphicDialog::RefreshLamp() {
    if (lamp_) lamp_->Refresh(false);
}

EffectDialog* MakeParagraphicDialog(wxWindow* parent) { return new ParagraphicDialog(parent); }

}  // namespace korvi::gui

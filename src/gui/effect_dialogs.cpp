/*
 * Builds and opens the modeless effect dialogs, and keeps at most one open dialog per kind.
 * EffectDialog is the common frame. It wraps a DialogController built from the effect's settings
 * model and wires the Run, Preview, Bypass and Close buttons to it. It also records itself in a
 * static map, so that a repeated command raises the open dialog instead of making a second one.
 * Each concrete dialog builds its controls in a private constructor that receives the shared
 * model, makes every control write into the model (mostly followed by Changed()), and implements
 * Load() to copy the model back into the controls whenever the controller reports a model change.
 * Every constructor ends with Finish, after all controls that Load touches exist, because Finish
 * opens the controller. Entries maps each command to its dialog kind and a factory, and
 * OpenEffectDialog uses it to find or create the dialog.
 */
#include "gui/effect_dialogs.h"

#include <map>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "commands/command_table.h"
#include "document/crossfade_model.h"
#include "effects/dynamics.h"
#include "effects/graphic_eq.h"
#include "effects/reverb.h"
#include "engine/operation.h"
#include "gui/app.h"
#include "gui/curve_dialogs.h"
#include "gui/doc_view.h"
#include "gui/main_frame.h"
#include "gui/paragraphic_dialog.h"
#include "gui/run_operation.h"
#include "gui/valve_dialog.h"
#include "gui/wx_platform.h"
#include "restoration/classic_filters.h"
#include "restoration/conversion.h"
#include "restoration/harmonic_reject.h"
#include "wavefile/block_stream.h"

namespace korvi::gui {

using namespace commands;

namespace {
// Kind to open dialog. The function-local static is built on first use, so it exists before any
// dialog registers. A later registration of the same kind overwrites the earlier entry.
std::map<int, EffectDialog*>& OpenDialogs() {
    static std::map<int, EffectDialog*> open;
    return open;
}

// Only the first button of a group gets wxRB_GROUP. Each later button joins the group started by
// the nearest preceding group leader under the same parent.
wxRadioButton* Radio(wxWindow* parent, int id, const wxString& label, bool first) {
    return new wxRadioButton(parent, id, label, wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
}
}  // namespace

// --- the common frame

EffectDialog::EffectDialog(wxWindow* parent, const wxString& caption, std::shared_ptr<engine::SettingsModel> model,
                           const Setup& setup)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      setup_(setup) {
    // Setup's kind and closeStoresDefault go to the controller. closeBoxStoresDefault is kept in
    // setup_ and read only when the close box is used.
    DialogController::Options options;
    options.kind = setup.kind;
    options.storesDefault = setup.closeStoresDefault;
    // The shared_ptr handed over here is the one SharedModel later returns. Each subclass's model_
    // reference points into that same object.
    controller_ = std::make_unique<DialogController>(std::move(model), ActiveViewTarget(), Prompts(), options);
    // Load is virtual, so this callback reaches the subclass's Load; each Load reads the model and
    // pushes every value into its controls.
    controller_->SetOnModelChanged([this] { Load(); });
    // Run, Preview and Bypass are only created by Buttons, hence the null checks on run_ and
    // preview_; the dialog itself must also pass the callback. Crossfade never calls Buttons and
    // makes its own buttons.
    controller_->SetOnRunStateChanged([this] {
        const bool busy = controller_->Running();
        // While its run lasts, Run and the presets wait; Preview stops a preview.
        if (run_) run_->Enable(!busy);
        if (preview_) preview_->Enable(!busy || controller_->Previewing());
        if (presets_) presets_->Enable(!busy || controller_->Previewing());
        // Hook for subclasses. Conversion disables its radios here, and the equalizer repaints its
        // lamp.
        RunStateChanged();
    });
    // Registers this dialog under its kind. Find then returns it, so OpenEffectDialog raises it
    // instead of making another.
    OpenDialogs()[setup.kind] = this;
    // The close box asks the controller with the close-box flag. If the controller refuses, the
    // close is vetoed where the event allows it. A forced close, which cannot be vetoed, destroys
    // the dialog anyway.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (controller_->Close(setup_.closeBoxStoresDefault) == DialogController::CloseResult::Closed) {
            Dismiss();
        } else if (e.CanVeto()) {
            e.Veto();
        } else {
            Dismiss();
        }
    });
}

void EffectDialog::Dismiss() {
    // The window goes at the next idle time; the command may open a new one before that.
    auto it = OpenDialogs().find(setup_.kind);
    // The entry is erased only if it still points here, so a newer dialog of the same kind keeps
    // its registration.
    if (it != OpenDialogs().end() && it->second == this) OpenDialogs().erase(it);
    Destroy();
}

// Covers destruction that does not pass through Dismiss. After a Dismiss the entry is already gone
// and the lookup finds nothing.
EffectDialog::~EffectDialog() {
    auto it = OpenDialogs().find(setup_.kind);
    if (it != OpenDialogs().end() && it->second == this) OpenDialogs().erase(it);
}

EffectDialog* EffectDialog::Find(int kind) {
    auto it = OpenDialogs().find(kind);
    // Also skips a dialog that is being deleted, so a destroyed-but-not-yet-freed dialog is never
    // raised.
    return it == OpenDialogs().end() || it->second->IsBeingDeleted() ? nullptr : it->second;
}

// The Close button uses closeStoresDefault rather than the close-box flag. It returns true only
// when the controller agreed and the dialog was dismissed.
bool EffectDialog::CloseButton() {
    if (controller_->Close(setup_.closeStoresDefault) != DialogController::CloseResult::Closed) return false;
    Dismiss();
    return true;
}

// The dialog owns every pair through pairs_. The returned pointer stays valid for the dialog's
// lifetime.
SliderEditPair* EffectDialog::AddPair(const wxString& label, int editId, int sliderId, int minimum, int maximum,
                                      bool logarithmic, int scale, std::function<void(int)> onChange) {
    pairs_.push_back(
        std::make_unique<SliderEditPair>(this, label, editId, sliderId, minimum, maximum, minimum, logarithmic, scale));
    SliderEditPair* pair = pairs_.back().get();
    // The model is written first, then Changed() runs, so anything Changed triggers sees the new
    // value.
    pair->SetOnChange([this, onChange](int v) {
        onChange(v);
        Changed();
    });
    return pair;
}

// Builds the right-hand button column and stores run_, preview_, bypass_ and close_ for the
// run-state callback. Without a preview, no Preview button or Bypass box is created here.
wxSizer* EffectDialog::Buttons(const wxString& runLabel, int runId, bool withPreview) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    run_ = new wxButton(this, runId, runLabel);
    column->Add(run_, 0, wxEXPAND | wxBOTTOM, 4);
    run_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { controller_->Run(); });
    if (withPreview) {
        preview_ = new wxButton(this, kIdPreview, "&Preview");
        column->Add(preview_, 0, wxEXPAND | wxBOTTOM, 4);
        preview_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { controller_->Preview(); });
        bypass_ = new wxCheckBox(this, kIdBypass, "&Bypass");
        column->Add(bypass_, 0, wxBOTTOM, 4);
        // The graphic equalizer binds a second handler to this same box, and it calls Skip so that
        // this one still runs.
        bypass_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { controller_->SetBypass(e.IsChecked()); });
    }
    close_ = new wxButton(this, wxID_CLOSE, "&Close");
    column->Add(close_, 0, wxEXPAND | wxTOP, 8);
    // A refused close leaves the dialog open. The result is not needed here.
    close_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { (void)CloseButton(); });
    return column;
}

// Wraps the content in a 10-pixel border and adds a preset row only when the model has a preset
// name. The controller is opened before the final Layout and Fit, which size the dialog to its
// content.
void EffectDialog::Finish(wxSizer* content) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(content, 1, wxEXPAND | wxALL, 10);
    if (!controller_->Model().PresetName().empty()) {
        presets_ = std::make_unique<PresetRow>(this, *controller_);
        top->Add(presets_->Sizer(), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }
    SetSizer(top);
    controller_->Open();
    Layout();
    Fit();
}

namespace {

// --- the shared Filter dialog of the classic filters

class FilterDialog final : public EffectDialog {
public:
    // Every classic filter builds its settings from the command's operation type, but all of them
    // register under kCmdLowPass. Choosing High Pass while a Low Pass dialog is open therefore
    // raises the Low Pass dialog.
    FilterDialog(wxWindow* parent, int type) : FilterDialog(parent, std::make_shared<restoration::FilterSettings>(type)) {}

private:
    // The caption and the two parameter descriptions come from the variant chosen by the operation
    // type.
    explicit FilterDialog(wxWindow* parent, std::shared_ptr<restoration::FilterSettings> model)
        : EffectDialog(parent, model->Variant().caption, model, {kCmdLowPass, true, true}), model_(*model) {
        const auto& v = model_.Variant();
        auto* content = new wxBoxSizer(wxHORIZONTAL);
        slopeBox_ = new wxStaticBoxSizer(wxVERTICAL, this, "Slope");
        // Radio index i becomes model_.slope directly, so the button order must match
        // restoration::kSlopeLabels.
        for (int i = 0; i < 3; ++i) {
            slopes_[i] = Radio(slopeBox_->GetStaticBox(), wxID_ANY, restoration::kSlopeLabels[i], i == 0);
            slopeBox_->Add(slopes_[i], 0, wxALL, 3);
            slopes_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
                model_.slope = i;
                Changed();
            });
        }
        content->Add(slopeBox_, 0, wxALIGN_TOP | wxRIGHT, 10);
        first_ = AddPair(v.first.label, 1119, 1125, v.first.min, v.first.max, v.first.logarithmic, v.first.scale,
                         [this](int x) { model_.first = x; });
        second_ = AddPair(v.second.label, 1122, 1123, v.second.min, v.second.max, v.second.logarithmic,
                          v.second.scale, [this](int x) { model_.second = x; });
        first_->Label()->SetId(1142);
        second_->Label()->SetId(1121);
        content->Add(first_->Sizer(), 0, wxEXPAND | wxRIGHT, 10);
        content->Add(second_->Sizer(), 0, wxEXPAND | wxRIGHT, 10);
        content->Add(Buttons("Run &Filter", 1117), 0, wxALIGN_TOP);
        // Hidden controls are still created and loaded, so Load can use them without checking the
        // variant.
        if (!v.slopeShown) content->Hide(slopeBox_);
        second_->Show(v.secondShown);
        Finish(content);
    }
    void Load() override {
        // The clamp keeps an out-of-range slope from indexing past the three buttons; for example,
        // a slope of 5 selects button 2.
        slopes_[std::clamp(model_.slope, 0, 2)]->SetValue(true);
        first_->SetValue(model_.first);
        second_->SetValue(model_.second);
    }

    restoration::FilterSettings& model_;
    wxStaticBoxSizer* slopeBox_ = nullptr;
    wxRadioButton* slopes_[3] = {};
    SliderEditPair* first_ = nullptr;
    SliderEditPair* second_ = nullptr;
};

// --- Harmonic Reject

class HarmonicRejectDialog final : public EffectDialog {
public:
    explicit HarmonicRejectDialog(wxWindow* parent)
        : HarmonicRejectDialog(parent, std::make_shared<restoration::HarmonicRejectSettings>()) {}

private:
    HarmonicRejectDialog(wxWindow* parent, std::shared_ptr<restoration::HarmonicRejectSettings> model)
        : EffectDialog(parent, "Harmonic Reject Filter", model, {kCmdHarmonicReject, true, true}), model_(*model) {
        auto* content = new wxBoxSizer(wxHORIZONTAL);
        // Frequency runs from 30 to 5000 on a logarithmic slider; attenuation runs from 1 to 100
        // dB on a linear one.
        frequency_ = AddPair("Frequency", wxID_ANY, wxID_ANY, 30, 5000, true, 1, [this](int v) { model_.frequency = v; });
        attenuation_ = AddPair("Attenuation (dB)", wxID_ANY, wxID_ANY, 1, 100, false, 1,
                               [this](int v) { model_.attenuation = v; });
        content->Add(frequency_->Sizer(), 0, wxEXPAND | wxRIGHT, 10);
        content->Add(attenuation_->Sizer(), 0, wxEXPAND | wxRIGHT, 10);
        auto* options = new wxBoxSizer(wxVERTICAL);
        options->Add(new wxStaticText(this, wxID_ANY, "Maximum Harmonic"));
        // The spin control ranges from 0 to 500 and starts at 200 until Load sets the model's
        // value.
        harmonic_ = new wxSpinCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(130, -1), wxSP_ARROW_KEYS, 0, 500, 200);
        options->Add(harmonic_, 0, wxBOTTOM, 8);
        auto onHarmonic = [this] {
            model_.maxHarmonic = harmonic_->GetValue();
            Changed();
        };
        // Both events are bound so that typed digits update the model as well as the arrows.
        // GetValue gives the control's current integer.
        harmonic_->Bind(wxEVT_SPINCTRL, [onHarmonic](wxSpinEvent&) { onHarmonic(); });
        harmonic_->Bind(wxEVT_TEXT, [onHarmonic](wxCommandEvent&) { onHarmonic(); });
        odd_ = Radio(this, wxID_ANY, "Odd Only", true);
        even_ = Radio(this, wxID_ANY, "Even Only", false);
        options->Add(odd_, 0, wxBOTTOM, 2);
        options->Add(even_, 0, wxBOTTOM, 8);
        // Both buttons share one handler that reads even_, so evenOnly is 1 exactly when Even Only
        // is selected.
        for (auto* r : {odd_, even_})
            r->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
                model_.evenOnly = even_->GetValue() ? 1 : 0;
                Changed();
            });
        residue_ = new wxCheckBox(this, wxID_ANY, "&Keep Residue");
        options->Add(residue_);
        // Keep Residue goes to the controller, not the model, and Load does not restore it.
        residue_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { controller_->SetKeepResidue(e.IsChecked()); });
        content->Add(options, 0, wxRIGHT, 10);
        content->Add(Buttons("Run &Filter", 1117), 0, wxALIGN_TOP);
        Finish(content);
    }
    void Load() override {
        frequency_->SetValue(model_.frequency);
        attenuation_->SetValue(model_.attenuation);
        harmonic_->SetValue(model_.maxHarmonic);
        (model_.evenOnly ? even_ : odd_)->SetValue(true);
    }

    restoration::HarmonicRejectSettings& model_;
    SliderEditPair* frequency_ = nullptr;
    SliderEditPair* attenuation_ = nullptr;
    wxSpinCtrl* harmonic_ = nullptr;
    wxRadioButton* odd_ = nullptr;
    wxRadioButton* even_ = nullptr;
    wxCheckBox* residue_ = nullptr;
};

// --- File Conversion

class ConversionDialog final : public EffectDialog {
public:
    explicit ConversionDialog(wxWindow* parent)
        : ConversionDialog(parent, std::make_shared<restoration::ConversionModel>()) {}

private:
    ConversionDialog(wxWindow* parent, std::shared_ptr<restoration::ConversionModel> model)
        : EffectDialog(parent, "File Conversion", model, {kCmdFileConversions, true, true}), model_(*model) {
        using restoration::ConversionModel;
        auto* content = new wxBoxSizer(wxHORIZONTAL);
        auto* groups = new wxBoxSizer(wxVERTICAL);
        // One choice under two headings: the buttons share one parent and one group.
        auto* stereo = new wxBoxSizer(wxVERTICAL);
        auto* mono = new wxBoxSizer(wxVERTICAL);
        stereo->Add(new wxStaticText(this, wxID_ANY, "From Stereo to"), 0, wxBOTTOM, 2);
        mono->Add(new wxStaticText(this, wxID_ANY, "From Mono to"), 0, wxBOTTOM, 2);
        for (int i = 0; i < ConversionModel::kRadioButtons; ++i) {
            // The first seven conversions appear under the stereo heading and the rest under the
            // mono heading.
            auto* box = i < 7 ? stereo : mono;
            radios_[i] = Radio(this, wxID_ANY, ConversionModel::RadioLabel(i), i == 0);
            box->Add(radios_[i], 0, wxLEFT | wxTOP, 3);
            radios_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
                // Load runs before Changed because a new conversion can change which gain pairs
                // are shown and their values.
                model_.SelectRadio(i);
                Load();
                Changed();
            });
        }
        groups->Add(stereo, 0, wxEXPAND | wxBOTTOM, 10);
        groups->Add(mono, 0, wxEXPAND);
        content->Add(groups, 0, wxRIGHT, 10);
        // Both gains share the model's limits, with a scale of 10.
        left_ = AddPair("Left", wxID_ANY, wxID_ANY, ConversionModel::kMinGain, ConversionModel::kMaxGain, false, 10,
                        [this](int v) { model_.SetLeftGain(v); });
        right_ = AddPair("Right", wxID_ANY, wxID_ANY, ConversionModel::kMinGain, ConversionModel::kMaxGain, false, 10,
                         [this](int v) { model_.SetRightGain(v); });
        content->Add(left_->Sizer(), 0, wxEXPAND | wxRIGHT, 10);
        content->Add(right_->Sizer(), 0, wxEXPAND | wxRIGHT, 10);
        content->Add(Buttons("&Run Filter", 1117), 0, wxALIGN_TOP);
        Finish(content);
    }
    void Load() override {
        radios_[model_.RadioIndex()]->SetValue(true);
        left_->Show(model_.LeftShown());
        right_->Show(model_.RightShown());
        left_->SetValue(model_.LeftGain());
        right_->SetValue(model_.RightGain());
        // Showing or hiding a gain pair changes the space needed, so the sizers are recomputed.
        Layout();
    }
    // The conversion cannot change while its preview plays.
    void RunStateChanged() override {
        // Runs on every run-state change. The radios are disabled only while previewing; during a
        // plain run they stay enabled.
        for (auto* r : radios_) r->Enable(!controller_->Previewing());
    }

    restoration::ConversionModel& model_;
    wxRadioButton* radios_[restoration::ConversionModel::kRadioButtons] = {};
    SliderEditPair* left_ = nullptr;
    SliderEditPair* right_ = nullptr;
};

// --- Dynamics Processor

// A gain-reduction meter over its frame: black, a red bar of 1 - gain of the
// inner width (from the left for the compressor, from the right for the
// gate), and its scale below.
class GainMeter final : public wxPanel {
public:
    // The fixed size gives room for the bar and its scale. With the paint background style, Paint
    // must fill the whole area itself, which is why it clears first.
    GainMeter(wxWindow* parent, int id, bool fromRight) : wxPanel(parent, id, wxDefaultPosition, wxSize(222, 40)), fromRight_(fromRight) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
    }
    void SetGain(double gain) {
        gain_ = gain;
        // Refresh(false) repaints without erasing; Paint clears the background itself.
        Refresh(false);
    }
    static constexpr int kBarHeight = 20;
    static constexpr int kLabelRoom = 22;

private:
    void Paint() {
        wxPaintDC dc(this);
        dc.SetBackground(GetParent()->GetBackgroundColour());
        dc.Clear();
        // Room on the right for the last scale label.
        const wxRect frame(0, 0, GetClientSize().x - kLabelRoom, kBarHeight);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.DrawRectangle(frame);
        // Deflating by 3 on each side leaves a black rim. A 200 by 20 frame gives an inner area of
        // 194 by 14 at x = 3.
        const wxRect inner = wxRect(frame).Deflate(3);
        const int w = effects::DynamicsModel::MeterBarWidth(inner.width, gain_);
        dc.SetBrush(wxBrush(wxColour(255, 0, 0)));
        // GetRight() is x + width - 1, so a gate bar starts at 197 - w and ends flush with the
        // inner right edge. A compressor bar starts at the inner left edge.
        if (w > 0) dc.DrawRectangle(fromRight_ ? inner.GetRight() + 1 - w : inner.x, inner.y, w, inner.height);
        wxFont font(wxFontInfo(wxSize(0, 15)).Weight(300));
        dc.SetFont(font);
        dc.SetTextForeground(*wxBLACK);
        dc.SetBackgroundMode(wxTRANSPARENT);
        const int y = frame.GetBottom() + 2;
        if (!fromRight_) {
            const auto labels = effects::DynamicsModel::CompressorScaleLabels();
            // Ten compressor labels run from the frame's right edge leftwards. With a 200-wide
            // frame the step is 22, placing the first label at x 199 and the tenth at x 1.
            for (int k = 1; k <= 10; ++k)
                dc.DrawText(wxString::Format("%2d", labels[static_cast<size_t>(k - 1)]),
                            frame.GetRight() - (k - 1) * (frame.width / 9), y);
        } else {
            const auto labels = effects::DynamicsModel::GateScaleLabels();
            // Five gate labels run from the left edge rightwards. A 200-wide frame puts them at x
            // 0, 40, 80, 120 and 160.
            for (int j = 1; j <= 5; ++j)
                dc.DrawText(wxString::Format("%2d", labels[static_cast<size_t>(j - 1)]),
                            frame.x + (j - 1) * (frame.width / 5), y);
        }
    }
    bool fromRight_;
    double gain_ = 1.0;
};

class DynamicsDialog final : public EffectDialog {
public:
    explicit DynamicsDialog(wxWindow* parent) : DynamicsDialog(parent, std::make_shared<effects::DynamicsModel>()) {}
    // The meter listener captures this, so it is cleared before the dialog's members go away.
    ~DynamicsDialog() override { model_.SetMeterListener(nullptr); }

private:
    using Model = effects::DynamicsModel;
    DynamicsDialog(wxWindow* parent, std::shared_ptr<Model> model)
        : EffectDialog(parent, "Dynamics Processor", model, {kCmdDynamics, false, false}), model_(*model) {
        struct PairSpec {
            Model::Param param;
            const char* label;
            int slider, edit;
        };
        // Each parameter is tied to fixed slider and edit ids. Range, log mode and scale come from
        // Model::PairOf, not from this table.
        const PairSpec specs[] = {
            {Model::kAttack, "Attack (ms)", 1388, 1399},       {Model::kRelease, "Release (s)", 1389, 1400},
            {Model::kThreshold, "Threshold (dB)", 1390, 1405}, {Model::kRatio, "Ratio (:1)", 1391, 1398},
            {Model::kOutputLevel, "Output (dB)", 1395, 1401},  {Model::kGateThreshold, "Gate Thresh", 1426, 1428},
            {Model::kGateRatio, "Gate Ratio", 1427, 1429},
        };
        auto* content = new wxBoxSizer(wxVERTICAL);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        for (const auto& s : specs) {
            const Model::Pair p = Model::PairOf(s.param);
            // The parameter is copied into a local so that the lambda captures it by value.
            const Model::Param param = s.param;
            SliderEditPair* pair = AddPair(s.label, s.edit, s.slider, p.minimum, p.maximum, p.logarithmic, p.scale,
                                           [this, param](int v) { model_.SetValue(param, v); });
            // Load and EnableGate reach each pair through byParam_. operator[] there always finds
            // an entry because every parameter in specs is added here.
            byParam_[param] = pair;
            row->Add(pair->Sizer(), 0, wxEXPAND | wxRIGHT, 6);
        }
        auto* side = new wxBoxSizer(wxVERTICAL);
        deEsser_ = new wxCheckBox(this, 1417, "DeEsser");
        gate_ = new wxCheckBox(this, 1425, "Expander/Gate");
        side->Add(deEsser_, 0, wxBOTTOM, 4);
        side->Add(gate_, 0, wxBOTTOM, 8);
        deEsser_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
            model_.SetDeEsser(e.IsChecked());
            Changed();
        });
        gate_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
            model_.SetGate(e.IsChecked());
            // The gate pairs are enabled or disabled before Changed runs.
            EnableGate();
            Changed();
        });
        // Run uses wxID_OK as its id.
        side->Add(Buttons("&Run Effect", wxID_OK), 0, wxEXPAND);
        row->Add(side, 0, wxLEFT, 6);
        content->Add(row, 1, wxEXPAND);
        // A two-column grid puts the two captions in the first row and the two meters beneath
        // them.
        auto* meters = new wxFlexGridSizer(2, wxSize(12, 2));
        meters->Add(new wxStaticText(this, wxID_ANY, "Compression (dB)"));
        meters->Add(new wxStaticText(this, wxID_ANY, "Gate (dB)"));
        compressor_ = new GainMeter(this, 1408, false);
        gateMeter_ = new GainMeter(this, 1432, true);
        meters->Add(compressor_, 1, wxEXPAND);
        meters->Add(gateMeter_, 1, wxEXPAND);
        content->Add(meters, 0, wxEXPAND | wxTOP, 10);
        // The kernel reports the gains at each block of a preview.
        model_.SetMeterListener([this](double c, double g) {
            // Reports outside a preview are ignored. Nothing else calls SetGain, so after a
            // preview the meters keep their last gains; before any preview they show 1.0.
            if (!controller_->Previewing()) return;
            compressor_->SetGain(c);
            gateMeter_->SetGain(g);
        });
        Finish(content);
    }
    void Load() override {
        for (auto& [param, pair] : byParam_) pair->SetValue(model_.Value(param));
        deEsser_->SetValue(model_.DeEsser());
        gate_->SetValue(model_.Gate());
        EnableGate();
    }
    void EnableGate() {
        // The gate threshold and ratio are editable only while the gate is on.
        byParam_[Model::kGateThreshold]->Enable(model_.Gate());
        byParam_[Model::kGateRatio]->Enable(model_.Gate());
    }

    Model& model_;
    std::map<Model::Param, SliderEditPair*> byParam_;
    wxCheckBox* deEsser_ = nullptr;
    wxCheckBox* gate_ = nullptr;
    GainMeter* compressor_ = nullptr;
    GainMeter* gateMeter_ = nullptr;
};

// --- Graphic Equalizer

class OverloadLamp final : public wxPanel {
public:
    // The fixed id 1343 is how RefreshLamp finds this panel.
    explicit OverloadLamp(wxWindow* parent) : wxPanel(parent, 1343, wxDefaultPosition, wxSize(40, 16)) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            dc.SetBackground(GetParent()->GetBackgroundColour());
            dc.Clear();
            const wxRect r = wxRect(GetClientSize()).Deflate(1);
            dc.SetPen(*wxTRANSPARENT_PEN);
            // The colour is read from effects::OverloadLight::Red() at paint time, so the lamp
            // changes only when something repaints it.
            dc.SetBrush(wxBrush(effects::OverloadLight::Red() ? wxColour(255, 0, 0) : wxColour(128, 128, 128)));
            dc.DrawRectangle(r);
        });
    }
};

class GraphicEqDialog final : public EffectDialog {
public:
    explicit GraphicEqDialog(wxWindow* parent) : GraphicEqDialog(parent, std::make_shared<effects::GraphicEqModel>()) {}
    // The timer and the OnLit callback both reach this dialog, so both are stopped before
    // destruction.
    ~GraphicEqDialog() override {
        timer_.Stop();
        model_.Overload().SetOnLit(nullptr);
    }
    bool OverloadLit() { return model_.Overload().Lit(); }

private:
    using Model = effects::GraphicEqModel;
    GraphicEqDialog(wxWindow* parent, std::shared_ptr<Model> model)
        : EffectDialog(parent, "Graphic Equalizer", model, {kCmdGraphicEq, true, true}), model_(*model), timer_(this, 42) {
        // The ten band sliders come first and the Gain slider last; ids and labels are indexed in
        // that order.
        static const int kIds[Model::kSliders] = {1221, 1223, 1225, 1226, 1227, 1230, 1231, 1233, 1235, 1232, 1327};
        static const char* const kLabels[Model::kSliders] = {"31",   "62",   "125",  "250",  "500", "1000",
                                                             "2000", "4000", "8000", "16000", "Gain"};
        auto* content = new wxBoxSizer(wxHORIZONTAL);
        auto* scale = new wxBoxSizer(wxVERTICAL);
        scale->AddSpacer(16);
        scale->Add(new wxStaticText(this, wxID_ANY, "+12dB"));
        scale->AddStretchSpacer();
        scale->Add(new wxStaticText(this, wxID_ANY, "-12dB"));
        scale->AddSpacer(4);
        content->Add(scale, 0, wxEXPAND | wxRIGHT, 4);
        for (int i = 0; i < Model::kSliders; ++i) {
            auto* column = new wxBoxSizer(wxVERTICAL);
            column->Add(new wxStaticText(this, wxID_ANY, kLabels[i]), 0, wxALIGN_CENTER_HORIZONTAL);
            // Each slider ranges from 0 to 100 and starts at Model::kNeutral until Load runs.
            sliders_[i] = new wxSlider(this, kIds[i], Model::kNeutral, 0, 100, wxDefaultPosition, wxSize(-1, 160),
                                       wxSL_VERTICAL | wxSL_AUTOTICKS);
            sliders_[i]->SetTickFreq(10);
            column->Add(sliders_[i], 1, wxALIGN_CENTER_HORIZONTAL);
            // The column just before the gain slider gets a 14-pixel right margin, which sets the
            // gain slider apart from the bands.
            content->Add(column, 0, wxEXPAND | (i == Model::kGainSlider - 1 ? wxRIGHT : 0), i == Model::kGainSlider - 1 ? 14 : 0);
            // Weights follow at once; the kernel reads them at every frame.
            sliders_[i]->Bind(wxEVT_SLIDER, [this, i](wxCommandEvent&) { model_.SetPosition(i, sliders_[i]->GetValue()); });
        }
        auto* side = new wxBoxSizer(wxVERTICAL);
        side->Add(new wxStaticText(this, wxID_ANY, "Overload"), 0, wxBOTTOM, 2);
        side->Add(new OverloadLamp(this), 0, wxBOTTOM, 8);
        auto* reset = new wxButton(this, 1237, "Reset Levels");
        side->Add(reset, 0, wxEXPAND | wxBOTTOM, 8);
        // The model is reset first, and Load then moves every slider to match.
        reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            model_.ResetLevels();
            Load();
        });
        side->Add(Buttons("Run Eq", wxID_OK), 0, wxEXPAND);
        content->Add(side, 0, wxLEFT, 10);
        // wx calls the most recently bound handler first, so the model's bypass is set before Skip
        // passes the event on to the controller's handler bound in Buttons.
        bypass_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
            model_.SetBypass(e.IsChecked());
            e.Skip();
        });
        // StartOnce restarts a running timer, so the lamp stays lit for 1.5 s after the most
        // recent overload.
        model_.Overload().SetOnLit([this] {
            timer_.StartOnce(1500);
            RefreshLamp();
        });
        // When the hold time ends, the model is told and the lamp repaints with the new state.
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            model_.Overload().TimerFired();
            RefreshLamp();
        }, timer_.GetId());
        Finish(content);
    }
    void Load() override {
        for (int i = 0; i < Model::kSliders; ++i) sliders_[i]->SetValue(model_.Position(i));
    }
    void RunStateChanged() override { RefreshLamp(); }
    void RefreshLamp() {
        // FindWindow searches the dialog's children by id.
        if (wxWindow* lamp = FindWindow(1343)) lamp->Refresh(false);
    }

    Model& model_;
    wxSlider* sliders_[Model::kSliders] = {};
    wxTimer timer_;
};

// --- Reverb

class ReverbDialog final : public EffectDialog {
public:
    explicit ReverbDialog(wxWindow* parent) : ReverbDialog(parent, std::make_shared<effects::ReverbModel>()) {}

private:
    using Model = effects::ReverbModel;
    ReverbDialog(wxWindow* parent, std::shared_ptr<Model> model)
        : EffectDialog(parent, "Reverb", model, {kCmdReverb, false, true}), model_(*model) {
        auto* content = new wxBoxSizer(wxHORIZONTAL);
        auto* choices = new wxBoxSizer(wxVERTICAL);
        auto* room = new wxStaticBoxSizer(wxVERTICAL, this, "Room Size");
        const char* rooms[4] = {"&Small", "Medium", "Large", "Very Large"};
        for (int i = 0; i < 4; ++i) {
            // Room buttons use the consecutive ids 1352 to 1355.
            rooms_[i] = Radio(room->GetStaticBox(), 1352 + i, rooms[i], i == 0);
            room->Add(rooms_[i], 0, wxALL, 2);
            rooms_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
                model_.SetRoomSize(i);
                Changed();
            });
        }
        auto* tone = new wxStaticBoxSizer(wxVERTICAL, this, "Tone");
        const char* tones[3] = {"&Bright", "Warm", "Dark"};
        const int toneIds[3] = {1367, 1369, 1371};
        for (int i = 0; i < 3; ++i) {
            tones_[i] = Radio(tone->GetStaticBox(), toneIds[i], tones[i], i == 0);
            tone->Add(tones_[i], 0, wxALL, 2);
            tones_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
                model_.SetTone(i);
                Changed();
            });
        }
        choices->Add(room, 0, wxEXPAND | wxBOTTOM, 6);
        choices->Add(tone, 0, wxEXPAND);
        content->Add(choices, 0, wxRIGHT, 10);
        // Decay runs from 1 to 99, Early Level from 1 to 100, and Output Mix from 0 to 100.
        decay_ = AddPair("Decay", 1361, 1356, 1, 99, false, 1, [this](int v) { model_.SetDecay(v); });
        early_ = AddPair("Early Level", 1374, 1351, 1, 100, false, 1, [this](int v) { model_.SetEarlyLevel(v); });
        mix_ = AddPair("Output Mix", 1365, 1350, 0, 100, false, 1, [this](int v) { model_.SetOutputMix(v); });
        content->Add(decay_->Sizer(), 0, wxEXPAND | wxRIGHT, 10);
        content->Add(early_->Sizer(), 0, wxEXPAND | wxRIGHT, 10);
        // The mix pair has its Wet and Dry ends labelled beside it. The spacers line the labels up
        // with the slider's top and bottom.
        auto* mix = new wxBoxSizer(wxHORIZONTAL);
        mix->Add(mix_->Sizer(), 0, wxEXPAND);
        auto* ends = new wxBoxSizer(wxVERTICAL);
        ends->AddSpacer(14);
        ends->Add(new wxStaticText(this, wxID_ANY, "Wet\n(Reverb)"));
        ends->AddStretchSpacer();
        ends->Add(new wxStaticText(this, wxID_ANY, "Dry\n(Source)"));
        ends->AddSpacer(30);
        mix->Add(ends, 0, wxEXPAND | wxLEFT, 4);
        content->Add(mix, 0, wxEXPAND | wxRIGHT, 10);
        content->Add(Buttons("&Run", 1117), 0, wxALIGN_TOP);
        Finish(content);
    }
    void Load() override {
        // Clamping keeps out-of-range indexes from the model inside the four room and three tone
        // buttons.
        rooms_[std::clamp(model_.RoomSize(), 0, 3)]->SetValue(true);
        tones_[std::clamp(model_.ToneIndex(), 0, 2)]->SetValue(true);
        decay_->SetValue(model_.Decay());
        early_->SetValue(model_.EarlyLevel());
        mix_->SetValue(model_.OutputMix());
    }

    Model& model_;
    wxRadioButton* rooms_[4] = {};
    wxRadioButton* tones_[3] = {};
    SliderEditPair* decay_ = nullptr;
    SliderEditPair* early_ = nullptr;
    SliderEditPair* mix_ = nullptr;
};

// --- Crossfade (File 1->File2)

class CrossfadeDialog final : public EffectDialog {
public:
    // Clipboard mode crossfades from the clipboard into the active file. Otherwise the crossfade
    // runs from the document's source path to its destination path.
    CrossfadeDialog(wxWindow* parent, bool clipboardMode)
        : CrossfadeDialog(parent, clipboardMode, std::make_shared<document::CrossfadeModel>()) {}

private:
    using Model = document::CrossfadeModel;
    CrossfadeDialog(wxWindow* parent, bool clipboardMode, std::shared_ptr<Model> model)
        : EffectDialog(parent, "Crossfade (File 1->File2)", model, {kCmdCrossfade, false, false}),
          model_(*model),
          clipboardMode_(clipboardMode) {
        // Without an active view, File 1 keeps the clipboard caption and File 2 stays empty.
        std::string file1 = "Windows Clipboard", file2;
        if (KorviView* v = App().Frame()->ActiveView()) {
            // Keeps the text after the last '/'. A path without one is kept whole because npos + 1
            // wraps to 0, so "/a/b.wav" gives "b.wav" and "b.wav" stays "b.wav".
            auto name = [](const std::string& path) { return path.substr(path.find_last_of('/') + 1); };
            const auto& doc = v->Doc().Model();
            if (clipboardMode) {
                file2 = name(v->Model().ActiveFile());
            } else {
                file1 = name(doc.GetPathName());
                file2 = name(doc.GetDestPath());
            }
        }
        auto* content = new wxBoxSizer(wxHORIZONTAL);
        const std::string files[2] = {"File 1: " + file1, "File 2: " + file2};
        for (int f = 0; f < 2; ++f) {
            auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, wxString::FromUTF8(files[f]));
            for (int end = 0; end < 2; ++end) {
                // Level slots are 0 for File 1 start, 1 for File 1 stop, 2 for File 2 start and 3
                // for File 2 stop.
                const int which = 2 * f + end;
                SliderEditPair* pair = AddPair(end == 0 ? "Start (dB)" : "Stop (dB)", wxID_ANY, wxID_ANY,
                                               Model::kLevelMin, Model::kLevelMax, false, 10,
                                               [this, which](int v) { model_.SetLevel(which, v); });
                levels_[which] = pair;
                box->Add(pair->Sizer(), 0, wxEXPAND | wxALL, 4);
            }
            content->Add(box, 0, wxEXPAND | wxRIGHT, 8);
        }
        auto* side = new wxBoxSizer(wxVERTICAL);
        auto* curve = new wxStaticBoxSizer(wxVERTICAL, this, "Curve");
        const char* curves[3] = {"Linear", "Log in", "Log Out"};
        for (int i = 0; i < 3; ++i) {
            curves_[i] = Radio(curve->GetStaticBox(), wxID_ANY, curves[i], i == 0);
            curve->Add(curves_[i], 0, wxALL, 2);
            // The curve choice is written to the model without Changed().
            curves_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { model_.SetCurve(i); });
        }
        side->Add(curve, 0, wxEXPAND | wxBOTTOM, 8);
        // This dialog builds its own buttons instead of calling Buttons, so run_, preview_ and
        // bypass_ stay unset. The crossfade runs through Do rather than controller_->Run.
        doIt_ = new wxButton(this, wxID_OK, "Do Crossfade");
        side->Add(doIt_, 0, wxEXPAND | wxBOTTOM, 4);
        doIt_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Do(false); });
        // Only two files can be heard together before they are written.
        if (!clipboardMode) {
            auto* preview = new wxButton(this, kIdPreview, "&Preview");
            side->Add(preview, 0, wxEXPAND | wxBOTTOM, 4);
            preview->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Do(true); });
        }
        close_ = new wxButton(this, wxID_CLOSE, "&Close");
        side->Add(close_, 0, wxEXPAND | wxTOP, 8);
        close_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { (void)CloseButton(); });
        content->Add(side, 0, wxALIGN_TOP);
        Finish(content);
    }
    void Load() override {
        for (int i = 0; i < 4; ++i) levels_[i]->SetValue(model_.Level(i));
        curves_[std::clamp(model_.GetCurve(), 0, 2)]->SetValue(true);
    }
    void Do(bool preview) {
        // Pressed again while it runs: the crossfade stops.
        if (running_) {
            (void)wavefile::RequestCancel();
            return;
        }
        KorviView* v = App().Frame()->ActiveView();
        // Nothing happens without an active view that has a canvas.
        if (!v || !v->Canvas()) return;
        // From here until the edit returns, the button reads Cancel and Close is disabled, so a
        // second press reaches the cancel branch above.
        running_ = true;
        doIt_->SetLabel("Cancel");
        close_->Disable();
        // Holds the model alive for the whole call, since model_ refers into it even if the dialog
        // is destroyed meanwhile.
        std::shared_ptr<engine::SettingsModel> keep = controller_->SharedModel();
        // Weak references show afterwards whether the dialog or the view was destroyed while the
        // crossfade ran.
        wxWeakRef<wxDialog> self(this);
        wxWeakRef<KorviView> view(v);
        {
            // The busy cursor and the running scope last only as long as the crossfade call.
            wxBusyCursor busy;
            KorviApp::RunningScope scope;
            (void)v->Edits().Crossfade(model_, clipboardMode_, preview, &App().Services());
        }
        if (view && view->Canvas()) view->Canvas()->Redraw();
        // If the dialog is gone, none of its members may be touched.
        if (!self) return;
        running_ = false;
        doIt_->SetLabel("Do Crossfade");
        close_->Enable();
        // In clipboard mode, a completed real crossfade closes the dialog; a preview leaves it
        // open.
        if (clipboardMode_ && !preview) (void)CloseButton();
    }

    Model& model_;
    bool clipboardMode_;
    bool running_ = false;
    SliderEditPair* levels_[4] = {};
    wxRadioButton* curves_[3] = {};
    wxButton* doIt_ = nullptr;
};

// The kind a command's dialog is registered under, and how it is made.
struct DialogEntry {
    int kind;
    EffectDialog* (*make)(wxWindow* parent, int command);
};

// Built once on first use. The seven classic filters share one factory that reads the operation
// type from the command table, and they all register under kCmdLowPass.
const std::map<int, DialogEntry>& Entries() {
    static const std::map<int, DialogEntry> entries = [] {
        std::map<int, DialogEntry> m;
        auto filter = [](wxWindow* p, int command) -> EffectDialog* {
            return new FilterDialog(p, FindCommand(command)->operationType);
        };
        for (int id : {kCmdLowPass, kCmdHighPass, kCmdBandPass, kCmdNotch, kCmdAveraging, kCmdMedian, kCmdMMSqerr})
            m[id] = {kCmdLowPass, filter};
        m[kCmdHarmonicReject] = {kCmdHarmonicReject,
                                 [](wxWindow* p, int) -> EffectDialog* { return new HarmonicRejectDialog(p); }};
        m[kCmdFileConversions] = {kCmdFileConversions,
                                  [](wxWindow* p, int) -> EffectDialog* { return new ConversionDialog(p); }};
        m[kCmdDynamics] = {kCmdDynamics, [](wxWindow* p, int) -> EffectDialog* { return new DynamicsDialog(p); }};
        m[kCmdGraphicEq] = {kCmdGraphicEq, [](wxWindow* p, int) -> EffectDialog* { return new GraphicEqDialog(p); }};
        m[kCmdReverb] = {kCmdReverb, [](wxWindow* p, int) -> EffectDialog* { return new ReverbDialog(p); }};
        m[kCmdValve] = {kCmdValve, [](wxWindow* p, int) -> EffectDialog* { return new ValveDialog(p); }};
        m[kCmdChangeSpeed] = {kCmdChangeSpeed, [](wxWindow* p, int) -> EffectDialog* { return new ChangeSpeedDialog(p); }};
        // MakeParagraphicDialog's result is returned as is.
        m[kCmdParagraphicEq] = {kCmdParagraphicEq, [](wxWindow* p, int) { return MakeParagraphicDialog(p); }};
        auto crossfade = [](wxWindow* p, int command) -> EffectDialog* {
            return new CrossfadeDialog(p, command == kCmdPasteCrossfade);
        };
        m[kCmdCrossfade] = {kCmdCrossfade, crossfade};
        // Both crossfade commands register under kCmdCrossfade, so only one crossfade dialog can
        // be open. The command id passed to the factory picks clipboard mode.
        m[kCmdPasteCrossfade] = {kCmdCrossfade, crossfade};
        return m;
    }();
    return entries;
}

}  // namespace

bool IsEffectDialogCommand(int id) {
    // kCmdFindSilence and kCmdMakeWaves count as dialog commands without being in Entries.
    // OpenEffectDialog returns false for kCmdMakeWaves.
    return Entries().count(id) != 0 || id == kCmdFindSilence || id == kCmdMakeWaves;
}

// Only Find Silence uses the view. Every other dialog is parented to the main frame and reads the
// active view itself.
bool OpenEffectDialog(int id, KorviView& view) {
    if (id == kCmdFindSilence) {
        OpenMarkSilence(view);
        return true;
    }
    auto it = Entries().find(id);
    if (it == Entries().end()) return false;
    // A second command while the dialog is open does nothing but bring it forward.
    if (EffectDialog* open = EffectDialog::Find(it->second.kind)) {
        open->Raise();
        return true;
    }
    // The command id reaches the factory so that a filter can pick its type and a crossfade its
    // mode.
    EffectDialog* dialog = it->second.make(App().Frame(), id);
    // Shown modeless. The dialog later destroys itself through Dismiss, or a forced close.
    dialog->Show();
    return true;
}

}  // namespace korvi::gui

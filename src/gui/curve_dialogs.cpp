/*
 * Builds the Fade / Gain Change dialog and the Change Speed effect dialog, each around a
 * CurveEditorControl. In both, the slider-edit pairs, radio groups and range choice write straight
 * into a model. The curve control reads its geometry, points and style from that same model
 * through its Binding callbacks. A drag moves a model point and then pushes the new end values
 * back into the pairs. FadeDialog owns a DialogController that fills the model from stored
 * settings and presets, and then copies the model into every control with Load. ChangeSpeedDialog
 * builds on EffectDialog: it overrides Load the same way, and overrides RunStateChanged to warn
 * once a real run has finished.
 */
#include "gui/curve_dialogs.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "commands/command_table.h"
#include "engine/audio_state.h"
#include "gui/app.h"
#include "gui/dialogs.h"
#include "gui/doc_view.h"
#include "gui/main_frame.h"
#include "gui/run_operation.h"
#include "gui/wx_platform.h"

namespace korvi::gui {

using namespace commands;
using document::FadeModel;

namespace {

// With first set, the button starts a new wxRB_GROUP. Each static box's buttons therefore exclude
// only one another, and the type and shape groups stay independent.
wxRadioButton* Radio(wxWindow* parent, int id, const wxString& label, bool first) {
    return new wxRadioButton(parent, id, label, wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
}

// Ends the dialog with a code, shown modally or handed to a test's driver.
void Done(wxDialog& dialog, int code) {
    // EndModal belongs to a dialog shown with ShowModal. Under a test driver the dialog is only
    // shown, so only the return code is recorded, and RunDialog hands that code back.
    if (dialog.IsModal())
        dialog.EndModal(code);
    else
        dialog.SetReturnCode(code);
}

// The level pairs stand as tall as the graph beside them.
constexpr int kPairHeight = 150;

}  // namespace

// --- Fade

FadeDialog::FadeDialog(wxWindow* parent, int fadeType)
    : wxDialog(parent, wxID_ANY, "Fade", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      model_(std::make_shared<FadeModel>()) {
    // The Fade In, Fade Out and Gain Change commands all open the controller with the Gain Change
    // kind.
    DialogController::Options options;
    options.kind = kCmdGainChange;
    // OK stores the values itself; Cancel leaves them.
    options.storesDefault = false;
    // The controller and the lambdas below share model_, so a preset loaded through the controller
    // and an edit made in the dialog act on one and the same object.
    controller_ = std::make_unique<DialogController>(model_, ActiveViewTarget(), Prompts(), options);
    controller_->SetOnModelChanged([this] {
        // A preset brings its own fade type.
        SetTitle(model_->Title());
        // Load, not just a redraw, because a preset can change the levels, the shape, the range
        // and whether the level pairs are enabled.
        Load();
    });

    auto* content = new wxBoxSizer(wxHORIZONTAL);
    // The pair height is given in device-independent pixels and scaled for the display here.
    const int pairHeight = FromDIP(kPairHeight);
    start_ = std::make_unique<SliderEditPair>(this, "Start (dB)", wxID_ANY, wxID_ANY, FadeModel::kLevelMin,
                                              FadeModel::kLevelMax, 0, false, 100, pairHeight);
    stop_ = std::make_unique<SliderEditPair>(this, "Stop (dB)", wxID_ANY, wxID_ANY, FadeModel::kLevelMin,
                                             FadeModel::kLevelMax, 0, false, 100, pairHeight);
    // The pair already shows the new value, so only the model and the graph need updating.
    start_->SetOnChange([this](int v) {
        model_->SetStartLevel(v);
        Redraw();
    });
    stop_->SetOnChange([this](int v) {
        model_->SetStopLevel(v);
        Redraw();
    });
    content->Add(start_->Sizer(), 0, wxEXPAND | wxRIGHT, 8);
    content->Add(stop_->Sizer(), 0, wxEXPAND | wxRIGHT, 12);

    auto* middle = new wxBoxSizer(wxVERTICAL);
    CurveEditorControl::Binding binding;
    // Each callback reads model_ when the control paints or drags, so the graph always shows the
    // model's current state and holds none of its own.
    binding.editor = [this](const graphs::PixelRect& area) { return model_->Graph(area); };
    binding.points = [this] { return model_->Points(); };
    binding.style = [this] { return model_->GraphStyle(); };
    binding.drag = [this](const graphs::PixelRect& area, int which, int px, int py) {
        model_->DragPoint(area, which, px, py);
    };
    // After each drag step the model's levels go back into the pairs, so the numbers follow the
    // dragged point.
    binding.moved = [this] {
        start_->SetValue(model_->StartLevel());
        stop_->SetValue(model_->StopLevel());
    };
    graph_ = new CurveEditorControl(this, wxID_ANY, binding);
    middle->Add(graph_, 1, wxEXPAND | wxBOTTOM, 8);

    auto* choices = new wxBoxSizer(wxHORIZONTAL);
    auto* typeBox = new wxStaticBoxSizer(wxVERTICAL, this, "Fade");
    const char* typeLabels[3] = {"Fade In", "Fade Out", "Adjustable"};
    for (int i = 0; i < 3; ++i) {
        // The buttons are children of the static box, as a wxStaticBoxSizer expects, and only
        // button 0 opens the group.
        types_[i] = Radio(typeBox->GetStaticBox(), wxID_ANY, typeLabels[i], i == 0);
        typeBox->Add(types_[i], 0, wxALL, 2);
        // A new fade type can change the levels and whether they may be edited, so the whole
        // dialog is reloaded rather than just redrawn.
        types_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
            model_->SetFadeType(i);
            Load();
        });
    }
    auto* shapeBox = new wxStaticBoxSizer(wxVERTICAL, this, "Shape");
    const char* shapeLabels[3] = {"Linear", "Logarithmic", "Curve"};
    for (int i = 0; i < 3; ++i) {
        shapes_[i] = Radio(shapeBox->GetStaticBox(), wxID_ANY, shapeLabels[i], i == 0);
        shapeBox->Add(shapes_[i], 0, wxALL, 2);
        shapes_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
            // A shape affects only the curve, so only the graph repaints.
            model_->SetShape(i);
            Redraw();
        });
    }
    auto* rangeColumn = new wxBoxSizer(wxVERTICAL);
    rangeColumn->Add(new wxStaticText(this, wxID_ANY, "Gain Range"), 0, wxBOTTOM, 2);
    range_ = new wxChoice(this, wxID_ANY);
    // The item's position is the index handed to SetGainRange and read back by GainRangeIndex, so
    // this order must match the model's ranges.
    for (const char* item : {"+20/-100dB", "+20/-20dB", "+/-10dB", "+/-3dB"}) range_->Append(item);
    range_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
        model_->SetGainRange(e.GetSelection());
        Redraw();
    });
    rangeColumn->Add(range_, 0, wxEXPAND | wxBOTTOM, 8);
    auto* reset = new wxButton(this, wxID_ANY, "&Reset ");
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Reset changes every value, so all controls are reloaded.
        model_->Reset();
        Load();
    });
    rangeColumn->Add(reset, 0, wxEXPAND);
    choices->Add(typeBox, 0, wxEXPAND | wxRIGHT, 8);
    choices->Add(shapeBox, 0, wxEXPAND | wxRIGHT, 8);
    choices->Add(rangeColumn, 0, wxALIGN_TOP);
    middle->Add(choices, 0, wxEXPAND);
    content->Add(middle, 1, wxEXPAND | wxRIGHT, 12);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    // The OK handler below does not Skip, so the dialog's built-in OK handling never closes it; it
    // closes only through OnOk. Cancel keeps the standard behaviour and ends with wxID_CANCEL.
    auto* ok = new wxButton(this, wxID_OK, "OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    buttons->Add(ok, 0, wxEXPAND | wxBOTTOM, 4);
    buttons->Add(cancel, 0, wxEXPAND);
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });
    ok->SetDefault();
    content->Add(buttons, 0, wxALIGN_TOP);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(content, 1, wxEXPAND | wxALL, 10);
    // The preset row is built only after the controller exists, because it keeps a reference to
    // it.
    presets_ = std::make_unique<PresetRow>(this, *controller_);
    top->Add(presets_->Sizer(), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(top);

    // The stored current settings, then the command's own fade type.
    controller_->Open();
    model_->OpenAs(fadeType);
    // The title depends on the fade type, so it is set after OpenAs.
    SetTitle(model_->Title());
    Load();
    Layout();
    // Fit sizes the dialog to the laid-out controls, including the graph's minimum size.
    Fit();
}

FadeDialog::~FadeDialog() = default;

void FadeDialog::Load() {
    start_->SetValue(model_->StartLevel());
    stop_->SetValue(model_->StopLevel());
    start_->Enable(model_->LevelControlsEnabled());
    stop_->Enable(model_->LevelControlsEnabled());
    // The clamp keeps a fade type outside 0..2 from indexing past the three radio buttons; such a
    // value shows as the nearest end.
    types_[std::clamp(model_->GetFadeType(), 0, 2)]->SetValue(true);
    shapes_[std::clamp(model_->GetShape(), 0, 2)]->SetValue(true);
    range_->SetSelection(model_->GainRangeIndex());
    Redraw();
}

void FadeDialog::Redraw() { graph_->Refresh(false); }

void FadeDialog::OnOk() {
    // With no active document pane, OK does nothing and the dialog stays open.
    KorviView* view = App().Frame()->ActiveView();
    if (!view) return;
    // A level typed without Enter counts too.
    if (model_->LevelControlsEnabled()) {
        model_->SetStartLevel(start_->Value());
        model_->SetStopLevel(stop_->Value());
    }
    bool applied = false;
    {
        // The busy cursor lasts only while the fade is applied and is restored before the dialog
        // ends.
        wxBusyCursor busy;
        applied = view->Edits().FadeOk(*model_);
    }
    // When FadeOk reports failure, the dialog stays open with its values, so the user can adjust
    // them or cancel.
    if (applied) Done(*this, wxID_OK);
}

// These are the three commands that OpenFadeDialog maps onto a fade type.
bool IsFadeCommand(int command) {
    return command == kCmdFadeIn || command == kCmdFadeOut || command == kCmdGainChange;
}

void OpenFadeDialog(KorviView&, int command) {
    // Fade In and Fade Out pick their own types; Gain Change, and any other command, opens as
    // Adjustable.
    const int type = command == kCmdFadeIn    ? FadeModel::kFadeIn
                     : command == kCmdFadeOut ? FadeModel::kFadeOut
                                              : FadeModel::kAdjustable;
    // The dialog lives on the stack and is parented to the main frame. The fade was already
    // applied in OnOk, so RunDialog's result is not needed.
    FadeDialog dialog(App().Frame(), type);
    (void)RunDialog(dialog);
}

// --- Change Speed

ChangeSpeedDialog::ChangeSpeedDialog(wxWindow* parent, std::shared_ptr<effects::ChangeSpeedModel> model)
    : EffectDialog(parent, "Change Speed", model, {kCmdChangeSpeed, true, true}), model_(*model) {
    // model_ refers to the object owned by the shared pointer handed to EffectDialog, so model_
    // and the dialog's other parts edit the same settings.
    auto* content = new wxBoxSizer(wxHORIZONTAL);
    // As with the fade levels, a change is written into the model and only the curve repaints.
    starting_ = AddPair("Starting Pitch %", 1279, 1280, effects::kSpeedMin, effects::kSpeedMax, false, 100,
                        [this](int v) {
                            model_.SetStarting(v);
                            editor_->Refresh(false);
                        });
    ending_ = AddPair("Ending Pitch %", 1281, 1282, effects::kSpeedMin, effects::kSpeedMax, false, 100,
                      [this](int v) {
                          model_.SetEnding(v);
                          editor_->Refresh(false);
                      });
    content->Add(starting_->Sizer(), 0, wxEXPAND | wxRIGHT, 8);
    content->Add(ending_->Sizer(), 0, wxEXPAND | wxRIGHT, 12);

    auto* middle = new wxBoxSizer(wxVERTICAL);
    CurveEditorControl::Binding binding;
    binding.editor = [this](const graphs::PixelRect& area) { return model_.Editor(area); };
    binding.points = [this] { return model_.EditorPoints(); };
    binding.style = [this] { return model_.EditorStyle(); };
    binding.drag = [this](const graphs::PixelRect& area, int which, int px, int py) {
        model_.DragPoint(area, which, px, py);
    };
    // The pairs show the ends; the kernel hears them at the next run.
    binding.moved = [this] {
        starting_->SetValue(model_.Starting());
        ending_->SetValue(model_.Ending());
    };
    // The pairs' change handlers call editor_, so it must be set before they can fire.
    editor_ = new CurveEditorControl(this, 1294, binding);
    middle->Add(editor_, 1, wxEXPAND | wxBOTTOM, 8);

    auto* choices = new wxBoxSizer(wxHORIZONTAL);
    auto* shapeBox = new wxStaticBoxSizer(wxVERTICAL, this, "Shape");
    const char* labels[2] = {"Straight Line", "Curved"};
    const int ids[2] = {1201, 1297};
    for (int i = 0; i < 2; ++i) {
        shapes_[i] = Radio(shapeBox->GetStaticBox(), ids[i], labels[i], i == 0);
        shapeBox->Add(shapes_[i], 0, wxALL, 2);
        shapes_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
            // Index 0 is Straight Line and 1 is Curved; Load maps the model's shape back to these
            // indexes.
            model_.SetShape(i);
            editor_->Refresh(false);
        });
    }
    choices->Add(shapeBox, 0, wxRIGHT, 12);
    auto* rangeColumn = new wxBoxSizer(wxVERTICAL);
    rangeColumn->Add(new wxStaticText(this, wxID_ANY, "Pitch Range"), 0, wxBOTTOM, 2);
    range_ = new wxChoice(this, 1298);
    // The position of each item is the index passed to SetPitchRange and read back by PitchRange.
    for (const char* item : {"+/- 1%", "+/-10%", "+100%, -50%"}) range_->Append(item);
    range_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
        model_.SetPitchRange(e.GetSelection());
        editor_->Refresh(false);
    });
    rangeColumn->Add(range_, 0, wxEXPAND);
    choices->Add(rangeColumn, 0, wxALIGN_TOP);
    middle->Add(choices, 0, wxEXPAND);
    content->Add(middle, 1, wxEXPAND | wxRIGHT, 12);
    content->Add(Buttons("&Run", wxID_OK), 0, wxALIGN_TOP);
    Finish(content);
}

void ChangeSpeedDialog::Load() {
    starting_->SetValue(model_.Starting());
    ending_->SetValue(model_.Ending());
    // Only kCurved selects the second button; any other shape shows as Straight Line.
    shapes_[model_.GetShape() == effects::ChangeSpeedModel::kCurved ? 1 : 0]->SetValue(true);
    range_->SetSelection(model_.PitchRange());
    editor_->Refresh(false);
}

// On the call that starts a run, this only records whether the run can change the destination; on
// a later call once running has ended, it warns at most once. For example, a preview run leaves
// realRun_ false, so its end brings no warning.
void ChangeSpeedDialog::RunStateChanged() {
    if (controller_->Running()) {
        // Run pressed while audio plays only stops it: nothing changes length.
        realRun_ = !controller_->Previewing() && !engine::AudioBusyPlaying();
        return;
    }
    if (!realRun_) return;
    // The flag is cleared before the prompt, so a further stopped notification cannot warn a
    // second time.
    realRun_ = false;
    // The destination is now longer or shorter than the source.
    if (KorviView* view = App().Frame()->ActiveView())
        (void)effects::WarnSyncLengthChanged(Prompts(), App().Settings(), false,
                                             view->Doc().Model().m_bSyncMode != 0);
}

}  // namespace korvi::gui

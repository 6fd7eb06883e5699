// The dialogs drawn around the curve editor: Fade In / Fade Out / Gain
// Change (modal, applied on OK) and Change Speed (modeless, an effect run).
#pragma once
#include <memory>
#include <wx/dialog.h>

#include "commands/dialog_controller.h"
#include "document/fade_model.h"
#include "effects/change_speed.h"
#include "gui/curve_editor_control.h"
#include "gui/effect_dialogs.h"
#include "gui/effect_widgets.h"

class wxChoice;
class wxRadioButton;

namespace korvi::gui {

class KorviView;

class FadeDialog final : public wxDialog {
public:
    // The command's fade type: 0 Fade In, 1 Fade Out, 2 Gain Change.
    FadeDialog(wxWindow* parent, int fadeType);
    ~FadeDialog() override;
    document::FadeModel& Model() { return *model_; }
    commands::DialogController& Controller() { return *controller_; }
    CurveEditorControl* Graph() const { return graph_; }
    SliderEditPair& StartLevel() { return *start_; }
    SliderEditPair& StopLevel() { return *stop_; }
    wxRadioButton* FadeTypeRadio(int i) const { return types_[i]; }
    wxRadioButton* ShapeRadio(int i) const { return shapes_[i]; }
    wxChoice* GainRange() const { return range_; }
    // Applies the fade to the active pane's selection; the dialog ends with
    // wxID_OK once it was applied and stays open otherwise.
    void OnOk();

private:
    void Load();
    void Redraw();

    std::shared_ptr<document::FadeModel> model_;
    std::unique_ptr<commands::DialogController> controller_;
    std::unique_ptr<PresetRow> presets_;
    std::unique_ptr<SliderEditPair> start_, stop_;
    wxRadioButton* types_[3] = {};
    wxRadioButton* shapes_[3] = {};
    wxChoice* range_ = nullptr;
    CurveEditorControl* graph_ = nullptr;
};

// Fade In, Fade Out and Gain Change: the dialog over the main frame.
void OpenFadeDialog(KorviView& view, int command);
bool IsFadeCommand(int command);

class ChangeSpeedDialog final : public EffectDialog {
public:
    explicit ChangeSpeedDialog(wxWindow* parent)
        : ChangeSpeedDialog(parent, std::make_shared<effects::ChangeSpeedModel>()) {}
    effects::ChangeSpeedModel& Model() { return model_; }
    CurveEditorControl* Editor() const { return editor_; }
    SliderEditPair& Starting() { return *starting_; }
    SliderEditPair& Ending() { return *ending_; }
    wxRadioButton* ShapeRadio(int i) const { return shapes_[i]; }
    wxChoice* PitchRange() const { return range_; }

private:
    ChangeSpeedDialog(wxWindow* parent, std::shared_ptr<effects::ChangeSpeedModel> model);
    void Load() override;
    void RunStateChanged() override;

    effects::ChangeSpeedModel& model_;
    SliderEditPair* starting_ = nullptr;
    SliderEditPair* ending_ = nullptr;
    wxRadioButton* shapes_[2] = {};
    wxChoice* range_ = nullptr;
    CurveEditorControl* editor_ = nullptr;
    bool realRun_ = false;
};

}  // namespace korvi::gui

// The Paragraphic Equalizer: up to ten bands set by dragging their nodes on
// the response graph or with the spin buttons, the output gain, presets
// with their band data, and the overload light. The kernel reads the band
// data from the model while a preview plays, so a drag is heard at once.
#pragma once
#include <memory>
#include <wx/timer.h>

#include "effects/paragraphic_eq.h"
#include "gui/effect_dialogs.h"
#include "platform/signal.h"

class wxSpinButton;
class wxSpinCtrl;
class wxTextCtrl;

namespace korvi::gui {

class ResponseGraphControl;

class ParagraphicDialog final : public EffectDialog {
public:
    explicit ParagraphicDialog(wxWindow* parent);
    ~ParagraphicDialog() override;

    effects::ParagraphicEqModel& Model() { return model_; }
    ResponseGraphControl& Graph() { return *graph_; }
    wxTextCtrl* FreqEdit() const { return freq_; }
    wxTextCtrl* AmpEdit() const { return amp_; }
    wxSpinCtrl* FilterCount() const { return count_; }
    wxSpinButton* FreqSpin() const { return freqSpin_; }
    wxSpinButton* AmpSpin() const { return ampSpin_; }
    SliderEditPair& Octaves() { return *octaves_; }
    SliderEditPair& Gain() { return *gain_; }
    // The sample rate the graph is drawn for.
    double Rate() const { return rate_; }

private:
    ParagraphicDialog(wxWindow* parent, std::shared_ptr<effects::ParagraphicEqModel> model);
    void Load() override;
    void RunStateChanged() override;
    // The graph made anew for the filter count and the active file's rate.
    void Rebuild();
    void PlaceNodes();
    // The curve for the bands as they are now.
    void Recompute();
    void ShowValues();
    void BindPresets();
    void Spun(wxSpinButton* spin, bool amp);
    void RefreshLamp();
    // The typed Freq and Amp in their ranges; otherwise the range message.
    bool ControlsValid();

    effects::ParagraphicEqModel& model_;
    ResponseGraphControl* graph_ = nullptr;
    wxTextCtrl* freq_ = nullptr;
    wxTextCtrl* amp_ = nullptr;
    wxSpinButton* freqSpin_ = nullptr;
    wxSpinButton* ampSpin_ = nullptr;
    wxSpinCtrl* count_ = nullptr;
    SliderEditPair* octaves_ = nullptr;
    SliderEditPair* gain_ = nullptr;
    wxWindow* lamp_ = nullptr;
    wxTimer timer_;
    double rate_ = 44100;
    platform::Subscription activeSub_;
};

EffectDialog* MakeParagraphicDialog(wxWindow* parent);

}  // namespace korvi::gui

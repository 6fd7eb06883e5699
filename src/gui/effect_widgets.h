// The controls every effect dialog shares: the slider/edit pair bound to a
// SliderEdit model, and the preset row (combo 1338, Save 1337, Delete 1339)
// bound to the dialog controller's preset list.
#pragma once
#include <functional>
#include <wx/panel.h>
#include <wx/string.h>

#include "presets/slider_edit.h"

class wxButton;
class wxChoice;
class wxSizer;
class wxSlider;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

namespace korvi::commands {
class DialogController;
}

namespace korvi::gui {

// A vertical trackbar (0..10000, top = maximum) beside an edit box. Moving the
// thumb or typing a value (Enter or leaving the box) goes through the model,
// which holds typed values to the range; the dialog hears the value.
class SliderEditPair {
public:
    // Ids as the dialog names its controls; wxID_ANY for none.
    SliderEditPair(wxWindow* parent, const wxString& label, int editId, int sliderId, int minimum, int maximum,
                   int initial, bool logarithmic, int scale, int sliderHeight = 120);
    // Label above, slider, edit box below.
    wxSizer* Sizer() const { return sizer_; }
    presets::SliderEdit& Model() { return model_; }
    int Value() const { return model_.GetValue(); }
    void SetValue(int v) { model_.SetValue(v); }
    void Show(bool show);
    void Enable(bool enable);
    void SetOnChange(std::function<void(int)> onChange) { onChange_ = std::move(onChange); }
    wxSlider* Slider() const { return slider_; }
    wxTextCtrl* Edit() const { return edit_; }
    wxStaticText* Label() const { return label_; }

private:
    void Mirror();
    void Typed();
    void Scrolled(int code, int thumb);
    presets::SliderEdit model_;
    wxStaticText* label_ = nullptr;
    wxSlider* slider_ = nullptr;
    wxTextCtrl* edit_ = nullptr;
    wxSizer* sizer_ = nullptr;
    std::function<void(int)> onChange_;
};

// The preset combo and its Save and Delete buttons.
class PresetRow {
public:
    PresetRow(wxWindow* parent, commands::DialogController& controller);
    ~PresetRow();
    PresetRow(const PresetRow&) = delete;
    PresetRow& operator=(const PresetRow&) = delete;
    wxSizer* Sizer() const { return sizer_; }
    wxChoice* Combo() const { return combo_; }
    void Enable(bool enable);

private:
    void Mirror();
    commands::DialogController& controller_;
    wxChoice* combo_ = nullptr;
    wxButton* save_ = nullptr;
    wxButton* delete_ = nullptr;
    wxSizer* sizer_ = nullptr;
};

// Ids the dialogs share.
enum : int {
    kIdSavePreset = 1337,
    kIdPresetCombo = 1338,
    kIdDeletePreset = 1339,
    kIdPreview = 1236,
    kIdBypass = 1317,
};

}  // namespace korvi::gui

/*
 * Builds the controls that every effect dialog shares and keeps each one in step with its model.
 * SliderEditPair creates a label, a vertical slider and an edit box. It installs a listener so
 * that every change to the SliderEdit model runs Mirror, and it sends typing (Typed) and each
 * slider scroll event (Scrolled) into the model, which calls Mirror back. The dialog's onChange
 * callback then hears the value. PresetRow works the same way for the controller's preset list:
 * the combo and buttons forward to the controller, and the list's listener redraws the combo.
 */
#include "gui/effect_widgets.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "commands/dialog_controller.h"

namespace korvi::gui {

using presets::SliderEdit;

SliderEditPair::SliderEditPair(wxWindow* parent, const wxString& label, int editId, int sliderId, int minimum,
                               int maximum, int initial, bool logarithmic, int scale, int sliderHeight) {
    label_ = new wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    // The slider always runs from 0 to SliderEdit::kPositions, not from minimum to maximum. The
    // model turns positions into values, so the control never sees the value range.
    slider_ = new wxSlider(parent, sliderId, 0, 0, SliderEdit::kPositions, wxDefaultPosition,
                           wxSize(-1, sliderHeight), wxSL_VERTICAL | wxSL_AUTOTICKS);
    slider_->SetTickFreq(SliderEdit::kTickFrequency);
    slider_->SetPageSize(SliderEdit::kPageStep);
    edit_ = new wxTextCtrl(parent, editId, "", wxDefaultPosition, wxSize(72, -1), wxTE_PROCESS_ENTER | wxTE_RIGHT);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(label_, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 2);
    box->Add(slider_, 1, wxALIGN_CENTER_HORIZONTAL);
    box->Add(edit_, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 2);
    sizer_ = box;

    // The listener is installed before the trackbar is attached. Mirror is then called directly,
    // so the controls show the initial value whether or not attaching notifies the listener.
    model_.SetListener([this] { Mirror(); });
    (void)model_.AttachTrackbar(minimum, maximum, initial, logarithmic ? 1 : 0, scale);
    Mirror();

    // Enter and losing focus both commit the typed text.
    edit_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Typed(); });
    edit_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        Typed();
        // Skip lets wx go on with its usual focus handling after the commit.
        e.Skip();
    });
    // Maps each wx scroll event type to the model's scroll code. Thumb release and scroll-changed
    // both report the final thumb position.
    const struct {
        wxEventTypeTag<wxScrollEvent> type;
        int code;
    } scrolls[] = {
        {wxEVT_SCROLL_LINEUP, SliderEdit::kLineUp},     {wxEVT_SCROLL_LINEDOWN, SliderEdit::kLineDown},
        {wxEVT_SCROLL_PAGEUP, SliderEdit::kPageUp},     {wxEVT_SCROLL_PAGEDOWN, SliderEdit::kPageDown},
        {wxEVT_SCROLL_TOP, SliderEdit::kTop},           {wxEVT_SCROLL_BOTTOM, SliderEdit::kBottom},
        {wxEVT_SCROLL_THUMBTRACK, SliderEdit::kThumbTrack}, {wxEVT_SCROLL_THUMBRELEASE, SliderEdit::kThumbPosition},
        {wxEVT_SCROLL_CHANGED, SliderEdit::kThumbPosition},
    };
    for (const auto& s : scrolls) {
        const int code = s.code;
        // code is captured by value because the loop variable s does not outlive the constructor.
        slider_->Bind(s.type, [this, code](wxScrollEvent& e) { Scrolled(code, e.GetPosition()); });
    }
}

void SliderEditPair::Mirror() {
    // The position is compared first so the slider is only set when the model has actually moved.
    if (slider_->GetValue() != model_.Position()) slider_->SetValue(model_.Position());
    const wxString text = wxString::FromUTF8(model_.EditText());
    // Typing in progress is not overwritten by its own echo.
    if (edit_->GetValue() != text) edit_->ChangeValue(text);
    // The label's visibility stands for all three controls, so they are shown or hidden together,
    // and only when the state differs.
    if (label_->IsShown() != model_.Visible()) {
        label_->Show(model_.Visible());
        slider_->Show(model_.Visible());
        edit_->Show(model_.Visible());
    }
    slider_->Enable(model_.Enabled());
    edit_->Enable(model_.Enabled());
}

void SliderEditPair::Typed() {
    model_.SetEditText(std::string(edit_->GetValue().utf8_str()));
    // The value as the model reads it: held to the range, shown as it will be used.
    const int v = model_.GetValue();
    // Writing back the value the model read makes the model, and through the listener the edit
    // box, show the value held to the range rather than the raw text.
    model_.SetValue(v);
    if (onChange_) onChange_(v);
}

void SliderEditPair::Scrolled(int code, int thumb) {
    // A change is detected through the edit text, so a scroll that leaves the shown value the same
    // does not call onChange.
    const std::string before = model_.EditText();
    model_.OnScroll(code, thumb);
    if (model_.EditText() != before && onChange_) onChange_(model_.GetValue());
}

void SliderEditPair::Show(bool show) { model_.Show(!show); }
void SliderEditPair::Enable(bool enable) { model_.Enable(!enable); }

// The listener captures this, so it is cleared before the row goes away; otherwise the preset list
// would call Mirror on a destroyed row.
PresetRow::~PresetRow() { controller_.Presets().SetListener(nullptr); }

PresetRow::PresetRow(wxWindow* parent, commands::DialogController& controller) : controller_(controller) {
    combo_ = new wxChoice(parent, kIdPresetCombo, wxDefaultPosition, wxSize(160, -1));
    save_ = new wxButton(parent, kIdSavePreset, "&Save");
    delete_ = new wxButton(parent, kIdDeletePreset, "&Delete");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(combo_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(save_, 0, wxRIGHT, 4);
    row->Add(delete_, 0);
    sizer_ = row;
    controller_.Presets().SetListener([this] { Mirror(); });
    Mirror();
    // The combo's index goes straight to the controller, so combo order must match the list's
    // Entries order.
    combo_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { controller_.SelectPreset(e.GetSelection()); });
    // The results of Save and Delete are ignored here; any change to the list comes back through
    // the listener and Mirror.
    save_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { (void)controller_.SavePreset(); });
    delete_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { (void)controller_.DeletePreset(); });
}

void PresetRow::Mirror() {
    const auto& list = controller_.Presets();
    wxArrayString items;
    for (const auto& e : list.Entries()) items.Add(wxString::FromUTF8(e));
    // The combo is only rebuilt when its entries differ from the list, so an unchanged list keeps
    // the combo as it is.
    if (combo_->GetStrings() != items) combo_->Set(items);
    // Selection is matched by index into the same Entries the combo was filled from.
    if (combo_->GetSelection() != list.Selection()) combo_->SetSelection(list.Selection());
}

void PresetRow::Enable(bool enable) {
    combo_->Enable(enable);
    save_->Enable(enable);
    delete_->Enable(enable);
}

}  // namespace korvi::gui

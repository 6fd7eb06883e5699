// Record File: a window of its own over the recording model, with its level
// meters, clip lamps, state lamp and disk bar drawn from the model. One at a
// time.
#pragma once
#include <memory>
#include <wx/dialog.h>
#include <wx/timer.h>

#include "audio/record_model.h"

class wxButton;
class wxGauge;
class wxRadioBox;
class wxStaticText;
class wxTextCtrl;

namespace korvi::gui {

class RecordWindow : public wxDialog {
public:
    static RecordWindow* Open(wxWindow* parent);
    static RecordWindow* Current();
    ~RecordWindow() override;

    audio::RecordModel& Model() { return *model_; }
    // Presses a button of the window: its model command, then the window shows the result.
    void Press(int which);
    enum Button { kRecord, kPause, kStop, kSave, kClose };
    wxButton* ButtonOf(Button b);
    // The meters, lamps and bars as painted.
    wxWindow* Meters() { return meters_; }

private:
    explicit RecordWindow(wxWindow* parent);
    void ShowState();
    void PaintMeters(wxPaintEvent&);

    std::unique_ptr<audio::RecordModel> model_;
    wxStaticText* device_ = nullptr;
    wxRadioBox* channels_ = nullptr;
    wxRadioBox* rates_ = nullptr;
    wxTextCtrl* customRate_ = nullptr;
    wxButton* buttons_[5] = {};
    wxStaticText* position_ = nullptr;
    wxStaticText* diskFree_ = nullptr;
    wxStaticText* timeLeft_ = nullptr;
    wxGauge* diskBar_ = nullptr;
    wxWindow* meters_ = nullptr;
    wxTimer meterTimer_;
    wxTimer positionTimer_;
};

}  // namespace korvi::gui

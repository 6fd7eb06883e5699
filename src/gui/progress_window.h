// The small modeless window every run shows: frames to process, percent done
// and Cancel, drawn from the engine's progress model.
#pragma once
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "engine/progress_model.h"

class wxGauge;
class wxStaticText;

namespace korvi::gui {

class ProgressDialog : public wxDialog {
public:
    ProgressDialog(wxWindow* parent, engine::ProgressModel& model);
    ~ProgressDialog() override;
    // The run is over: the window, still on screen until it is deleted,
    // shows nothing more of it.
    void Detach();
    // The figures as the model has them now.
    void ShowFigures();
    // What the 1200 ms timer does.
    void Tick() {
        wxTimerEvent e(timer_);
        OnTimer(e);
    }
    wxString PercentText() const;
    int BarPosition() const;

private:
    void OnTimer(wxTimerEvent&);
    void OnCancel();
    engine::ProgressModel* model_;
    wxTimer timer_;
    wxStaticText* total_ = nullptr;
    wxStaticText* percent_ = nullptr;
    wxGauge* bar_ = nullptr;
};

// The engine's window for one run: the model, and the dialog while it is open.
class ProgressWindow final : public engine::ProgressWindow {
public:
    explicit ProgressWindow(wxWindow* parent);
    ~ProgressWindow() override;
    engine::ProgressModel& Model() { return model_; }
    // Null once Cancel or the close box took the window away.
    ProgressDialog* Dialog() const { return dialog_.get(); }

private:
    engine::ProgressModel model_;
    wxWeakRef<ProgressDialog> dialog_;
};

// The progress window of the run in progress, if it is showing.
ProgressWindow* CurrentProgressWindow();

}  // namespace korvi::gui

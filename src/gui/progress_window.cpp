/*
 * Shows the progress of one engine run in a small modeless dialog and connects it to the engine
 * through a factory. InstallProgressWindow registers a factory that makes a ProgressWindow,
 * parented on the active view's frame or otherwise on the main frame. The ProgressWindow owns the
 * engine::ProgressModel and creates a ProgressDialog over it. The dialog's timer asks the model to
 * update, then copies the model's percent text and bar position into the controls. Cancel or the
 * close box stops the timer, cancels the model and destroys the dialog, which empties the window's
 * weak reference. When the ProgressWindow is deleted first, it detaches the dialog before
 * destroying it.
 */
#include "gui/progress_window.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/app.h"
#include "gui/doc_view.h"
#include "gui/main_frame.h"
#include "gui/run_operation.h"

namespace korvi::gui {

namespace {
// The newest ProgressWindow; its destructor clears the pointer only if the pointer still names it.
ProgressWindow* gCurrent = nullptr;
}

// The timer carries the model's timer id, so the Bind by id below catches its events.
ProgressDialog::ProgressDialog(wxWindow* parent, engine::ProgressModel& model)
    : wxDialog(parent, wxID_ANY, engine::ProgressModel::Caption(), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX),
      model_(&model),
      timer_(this, engine::ProgressModel::kTimerId) {
    auto* grid = new wxFlexGridSizer(2, wxSize(12, 6));
    grid->Add(new wxStaticText(this, wxID_ANY, engine::ProgressModel::TotalLabel()));
    total_ = new wxStaticText(this, 1001, wxString::FromUTF8(model.TotalText()));
    grid->Add(total_);
    grid->Add(new wxStaticText(this, wxID_ANY, engine::ProgressModel::PercentLabel()));
    percent_ = new wxStaticText(this, 1003, "");
    grid->Add(percent_);
    // The gauge runs from 0 to 100.
    bar_ = new wxGauge(this, 1386, 100, wxDefaultPosition, wxSize(260, 18));
    auto* cancel = new wxButton(this, wxID_CANCEL, engine::ProgressModel::CancelLabel());
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 10);
    top->Add(bar_, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    top->Add(cancel, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    SetSizerAndFit(top);
    // Fills in the figures at once, so the window does not sit empty until the first tick.
    ShowFigures();
    // Centred on the parent, standing on its bottom edge.
    if (parent) {
        const wxRect p = parent->GetScreenRect();
        const wxSize s = GetSize();
        // For example, a parent at x 100 and 800 wide with a 300-wide dialog gives x = 100 + 250 =
        // 350, and the dialog's bottom edge falls on the parent's bottom edge.
        Move(p.x + (p.width - s.x) / 2, p.y + p.height - s.y);
    }
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
    // Closing with the close box acts as Cancel. The event is never vetoed, and the dialog
    // destroys itself.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    Bind(wxEVT_TIMER, &ProgressDialog::OnTimer, this, timer_.GetId());
    timer_.Start(engine::ProgressModel::kTimerMs);
    wxDialog::Show();
}

ProgressDialog::~ProgressDialog() { timer_.Stop(); }

void ProgressDialog::ShowFigures() {
    // model_ is null after Detach or Cancel, and the controls then keep their last figures.
    if (!model_) return;
    percent_->SetLabel(wxString::FromUTF8(model_->PercentText()));
    bar_->SetValue(model_->BarPosition());
}

// Stopping the timer and dropping the model means no later tick touches a model that is about to
// be destroyed.
void ProgressDialog::Detach() {
    timer_.Stop();
    model_ = nullptr;
}

wxString ProgressDialog::PercentText() const { return percent_->GetLabel(); }
int ProgressDialog::BarPosition() const { return bar_->GetValue(); }

void ProgressDialog::OnTimer(wxTimerEvent&) {
    if (!model_) return;
    model_->OnTimer();
    ShowFigures();
}

void ProgressDialog::OnCancel() {
    timer_.Stop();
    if (model_) model_->Cancel();
    // Nulled after the cancel, so a later call to ShowFigures or OnTimer leaves the model alone.
    model_ = nullptr;
    Destroy();
}

// model_ is declared before dialog_, so the model exists before the dialog constructor reads its
// total text.
ProgressWindow::ProgressWindow(wxWindow* parent) : dialog_(new ProgressDialog(parent, model_)) { gCurrent = this; }

ProgressWindow::~ProgressWindow() {
    if (gCurrent == this) gCurrent = nullptr;
    // Cancel may have taken it already; the weak reference then is empty.
    if (ProgressDialog* d = dialog_.get()) {
        // Detach comes first because the model, a member of this object, goes away with it, while
        // the dialog's destruction is deferred.
        d->Detach();
        d->Destroy();
    }
}

ProgressWindow* CurrentProgressWindow() { return gCurrent; }

void InstallProgressWindow() {
    engine::SetProgressFactory([]() -> std::unique_ptr<engine::ProgressWindow> {
        CMainFrame* frame = App().Frame();
        // With no main frame the factory returns null, and no window is made.
        if (!frame) return nullptr;
        wxWindow* parent = frame;
        if (KorviView* v = frame->ActiveView(); v && v->GetFrame()) parent = v->GetFrame();
        return std::make_unique<ProgressWindow>(parent);
    });
}

}  // namespace korvi::gui

// The modal tool dialogs: Find and Mark silence, and Make Waves.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "gui/app.h"
#include "gui/dialogs.h"
#include "gui/doc_view.h"
#include "gui/effect_dialogs.h"
#include "gui/wx_platform.h"
#include "platform/temp_name.h"
#include "restoration/mark_silence.h"
#include "restoration/test_signals.h"

namespace korvi::gui {

namespace {

// Ends the dialog with a code, shown modally or handed to a test's driver.
void Done(wxDialog& dialog, int code) {
    if (dialog.IsModal()) {
        dialog.EndModal(code);
    } else {
        // Without a modal loop, the code is only stored, and whoever showed the dialog reads it
        // with GetReturnCode.
        dialog.SetReturnCode(code);
    }
}

}  // namespace

// --- Find and Mark silence

MarkSilenceDialog::MarkSilenceDialog(wxWindow* parent, const restoration::MarkSilenceSettings& settings)
    : wxDialog(parent, wxID_ANY, "Find and Mark silence") {
    // Both pairs start from the loaded settings. The threshold runs from -100 to 0, and the
    // interval from 1 to 100 in the units of lengthTenths.
    threshold_ = std::make_unique<SliderEditPair>(this, "Threshold", wxID_ANY, wxID_ANY, -100, 0, settings.thresholdDb,
                                                  false, 1);
    interval_ = std::make_unique<SliderEditPair>(this, "Minimum Interval", wxID_ANY, wxID_ANY, 1, 100,
                                                 settings.lengthTenths, false, 10);
    auto* pairs = new wxBoxSizer(wxHORIZONTAL);
    pairs->Add(threshold_->Sizer(), 0, wxEXPAND | wxRIGHT, 16);
    pairs->Add(interval_->Sizer(), 0, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    auto* mark = new wxButton(this, wxID_OK, "&Mark Silence");
    auto* close = new wxButton(this, wxID_CANCEL, "&Close");
    buttons->Add(mark, 0, wxEXPAND | wxBOTTOM, 6);
    buttons->Add(close, 0, wxEXPAND);
    // Both buttons end through Done, so a run without a modal loop also records which one was
    // pressed.
    mark->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Done(*this, wxID_OK); });
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Done(*this, wxID_CANCEL); });
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(pairs, 0, wxALL, 10);
    top->Add(buttons, 0, wxALL, 10);
    SetSizerAndFit(top);
}

// Reads the pairs' current values into a fresh settings object. Other fields keep their defaults.
restoration::MarkSilenceSettings MarkSilenceDialog::Settings() const {
    restoration::MarkSilenceSettings s;
    s.thresholdDb = threshold_->Value();
    s.lengthTenths = interval_->Value();
    return s;
}

void OpenMarkSilence(KorviView& view) {
    restoration::MarkSilenceSettings settings;
    settings.Load(App().Settings());
    MarkSilenceDialog dialog(view.GetFrame(), settings);
    if (RunDialog(dialog) != wxID_OK) return;
    settings = dialog.Settings();

    // The kernel works on a plain list of positions; the pane keeps labels.
    auto& pane = view.Model().m_source;
    // The old positions go into both the kernel's list and a multiset. The multiset counts
    // duplicates, so two markers at one position are compared as two.
    restoration::MarkerList list;
    std::multiset<uint32_t> before;
    for (const auto& m : pane.Markers()) {
        (void)list.Add(m.position);
        before.insert(m.position);
    }
    const std::string source = view.Doc().Model().GetPathName();
    // A two-channel pane uses stereo mode, and any other channel count uses mono.
    const int mode = pane.Channels() == 2 ? engine::kStereoToStereo : engine::kMonoToMono;
    // The weak reference turns null if the view is destroyed while the kernel runs. In that case
    // nothing after the run touches it.
    wxWeakRef<KorviView> alive(&view);
    {
        // The busy cursor and the running mark last only for the kernel call. Its result is
        // ignored, and the list is read either way.
        wxBusyCursor busy;
        KorviApp::RunningScope running;
        (void)restoration::RunMarkSilence(App().Services(), settings, source, pane.SelStart(), pane.SelEnd(), mode,
                                          list);
    }
    if (!alive) return;
    std::multiset<uint32_t> after(list.Positions().begin(), list.Positions().end());
    // Answering Yes to the question emptied the list of the old markers.
    const bool cleared = !before.empty() && !std::includes(after.begin(), after.end(), before.begin(), before.end());
    if (cleared) {
        pane.ClearMarkers();
    } else {
        // Every old position is in after, so find succeeds, and erase removes one copy for each.
        // For example, old {100, 500} and result {100, 300, 500} leave the new {300}.
        for (uint32_t p : before) after.erase(after.find(p));
    }
    // New markers get the pane's own labels; the old ones keep theirs.
    for (uint32_t p : after) (void)pane.AddMarker(p);
    // The canvas is redrawn only if the view still has one.
    if (view.Canvas()) view.Canvas()->Redraw();
}

// --- Make Waves

MakeWavesDialog::MakeWavesDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Make Waves") {
    // The default settings supply each field's starting value.
    const restoration::MakeWavesSettings d;
    auto* grid = new wxFlexGridSizer(3, wxSize(8, 6));
    // Adds a label, an edit and a unit across the three grid columns and returns the edit. The
    // out-pointers, when given, receive the two texts.
    auto row = [&](const char* label, double value, const char* unit, wxStaticText** labelOut = nullptr,
                   wxStaticText** unitOut = nullptr) {
        auto* l = new wxStaticText(this, wxID_ANY, label);
        auto* edit = new wxTextCtrl(this, wxID_ANY, wxString::FromCDouble(value), wxDefaultPosition, wxSize(110, -1));
        auto* u = new wxStaticText(this, wxID_ANY, unit);
        grid->Add(l, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(edit);
        grid->Add(u, 0, wxALIGN_CENTER_VERTICAL);
        if (labelOut) *labelOut = l;
        if (unitOut) *unitOut = u;
        return edit;
    };
    frequency_ = row("Frequency (1-22000)", d.frequency, "HZ");
    length_ = row("Length ", d.length, "sec");
    amplitude_ = row("Amplitude (0 to -96)", d.amplitudeDb, "dB");
    auto* shape = new wxStaticBoxSizer(wxVERTICAL, this, "Wave shape");
    const char* shapes[3] = {"&Sine Wave", "Square Wave", "Random Noise"};
    for (int i = 0; i < 3; ++i) {
        // The first button starts the group, so the three shapes exclude each other.
        shapes_[i] = new wxRadioButton(shape->GetStaticBox(), wxID_ANY, shapes[i], wxDefaultPosition, wxDefaultSize,
                                       i == 0 ? wxRB_GROUP : 0);
        shape->Add(shapes_[i], 0, wxALL, 2);
    }
    sweep_ = new wxCheckBox(this, wxID_ANY, "&Linear Sweep");
    auto* stopGrid = new wxFlexGridSizer(3, wxSize(8, 6));
    stopLabel_ = new wxStaticText(this, wxID_ANY, "Stop Frequency (1-22000)");
    stop_ = new wxTextCtrl(this, wxID_ANY, wxString::FromCDouble(d.stopFrequency), wxDefaultPosition, wxSize(110, -1));
    stopUnit_ = new wxStaticText(this, wxID_ANY, "HZ");
    stopGrid->Add(stopLabel_, 0, wxALIGN_CENTER_VERTICAL);
    stopGrid->Add(stop_);
    stopGrid->Add(stopUnit_, 0, wxALIGN_CENTER_VERTICAL);
    sweep_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableStop(); });
    // Runs once now so that the stop fields match the unticked box.
    EnableStop();

    auto* ok = new wxButton(this, wxID_OK, "OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    // OK goes through OnOk, which can keep the dialog open. Cancel ends it at once.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Done(*this, wxID_CANCEL); });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(cancel);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 10);
    top->Add(shape, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(sweep_, 0, wxALL, 10);
    top->Add(stopGrid, 0, wxLEFT | wxRIGHT, 10);
    top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(top);
}

// The stop frequency's label, edit and unit are usable only while the sweep box is ticked.
void MakeWavesDialog::EnableStop() {
    const bool on = sweep_->GetValue();
    stopLabel_->Enable(on);
    stop_->Enable(on);
    stopUnit_->Enable(on);
}

// Each edit is trimmed and parsed as a C-locale number. The first one that fails shows its range
// text, takes the focus and makes Read return nothing. The shape is the index of the checked
// button. Finally, Invalid names any field whose value it rejects.
std::optional<restoration::MakeWavesSettings> MakeWavesDialog::Read() const {
    restoration::MakeWavesSettings s;
    const struct {
        wxTextCtrl* edit;
        double* target;
        const char* range;
    } fields[] = {{frequency_, &s.frequency, "1 and 22100"},
                  {length_, &s.length, "0.00001 and 600"},
                  {amplitude_, &s.amplitudeDb, "-97 and 0"},
                  {stop_, &s.stopFrequency, "1 and 22000"}};
    s.sweep = sweep_->GetValue() ? 1 : 0;
    for (const auto& f : fields) {
        if (f.edit == stop_ && !s.sweep) continue;  // not used without the sweep
        if (!f.edit->GetValue().Strip(wxString::both).ToCDouble(f.target)) {
            Prompts().Message(std::string("Please enter a number between ") + f.range + ".", "Make Waves",
                              platform::Icon::Warning);
            f.edit->SetFocus();
            return std::nullopt;
        }
    }
    // With no button checked, the shape keeps its default.
    for (int i = 0; i < 3; ++i)
        if (shapes_[i]->GetValue()) s.shape = i;
    if (auto bad = s.Invalid()) {
        Prompts().Message("Please enter a valid value for " + *bad + ".", "Make Waves", platform::Icon::Warning);
        return std::nullopt;
    }
    return s;
}

// Names a temporary file and writes the signal there. An empty name or a failed write keeps the
// dialog open, and a failed write also removes the file. Only success stores the path and ends the
// dialog.
void MakeWavesDialog::OnOk() {
    auto settings = Read();
    if (!settings) return;  // the dialog stays open
    wxBusyCursor busy;
    const std::string path = platform::MakeTempName(Prompts());
    if (path.empty()) return;
    if (!restoration::GenerateTestSignal(*settings, path, Prompts())) {
        std::remove(path.c_str());
        return;
    }
    path_ = path;
    Done(*this, wxID_OK);
}

void OpenMakeWaves(wxWindow* parent) {
    MakeWavesDialog dialog(parent);
    // A new document opens only after OK and only with a written path.
    if (RunDialog(dialog) != wxID_OK || dialog.Path().empty()) return;
    App().OpenDocument(dialog.Path());
}

}  // namespace korvi::gui

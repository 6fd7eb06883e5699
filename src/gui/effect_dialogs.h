// The filter and effect dialogs: thin windows whose controls are bound to a
// settings model and the shared dialog controller. One modeless dialog of a
// kind at a time; Find and Mark silence and Make Waves are modal.
#pragma once
#include <memory>
#include <vector>
#include <wx/dialog.h>

#include <optional>
#include <string>

#include "commands/dialog_controller.h"
#include "gui/effect_widgets.h"
#include "restoration/mark_silence.h"
#include "restoration/test_signals.h"

class wxCheckBox;
class wxButton;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace korvi::gui {

class KorviView;

class EffectDialog : public wxDialog {
public:
    ~EffectDialog() override;
    // The open dialog of a kind (the command that opened it, the low pass
    // filter's for the shared Filter dialog), or nullptr.
    static EffectDialog* Find(int kind);
    commands::DialogController& Controller() { return *controller_; }
    SliderEditPair& Pair(size_t index) { return *pairs_.at(index); }
    size_t PairCount() const { return pairs_.size(); }
    // Close as the Close button does: false when it only stopped a run.
    bool CloseButton();

protected:
    struct Setup {
        int kind;
        bool closeStoresDefault;     // the Close button stores "Default"
        bool closeBoxStoresDefault;  // the window's close box does
    };
    EffectDialog(wxWindow* parent, const wxString& caption, std::shared_ptr<engine::SettingsModel> model,
                 const Setup& setup);
    // Model to controls, after opening and after a preset was loaded.
    virtual void Load() = 0;
    // A run or preview of this dialog started or ended.
    virtual void RunStateChanged() {}
    // Opens the presets, loads the controls and lays the window out.
    void Finish(wxSizer* content);

    SliderEditPair* AddPair(const wxString& label, int editId, int sliderId, int minimum, int maximum, bool logarithmic,
                            int scale, std::function<void(int)> onChange);
    // Run, Preview, Bypass and Close, with the dialog's own Run label.
    wxSizer* Buttons(const wxString& runLabel, int runId, bool withPreview = true);
    // The model changed from a control: a running preview hears it.
    void Changed() { controller_->ValuesChanged(); }

    std::unique_ptr<commands::DialogController> controller_;
    std::unique_ptr<PresetRow> presets_;
    std::vector<std::unique_ptr<SliderEditPair>> pairs_;
    wxCheckBox* bypass_ = nullptr;
    wxButton* run_ = nullptr;
    wxButton* preview_ = nullptr;
    wxButton* close_ = nullptr;

private:
    void Dismiss();
    Setup setup_;
};

// "Find and Mark silence": the threshold and the minimum interval.
class MarkSilenceDialog : public wxDialog {
public:
    MarkSilenceDialog(wxWindow* parent, const restoration::MarkSilenceSettings& settings);
    restoration::MarkSilenceSettings Settings() const;
    SliderEditPair& Threshold() { return *threshold_; }
    SliderEditPair& Interval() { return *interval_; }

private:
    std::unique_ptr<SliderEditPair> threshold_, interval_;
};

// "Make Waves": OK checks the values (the dialog stays open on a bad one)
// and writes the signal to a new temporary file.
class MakeWavesDialog : public wxDialog {
public:
    explicit MakeWavesDialog(wxWindow* parent);
    // The file written, once OK succeeded.
    const std::string& Path() const { return path_; }
    wxTextCtrl* Frequency() const { return frequency_; }
    wxTextCtrl* Length() const { return length_; }
    wxTextCtrl* Amplitude() const { return amplitude_; }
    wxTextCtrl* StopFrequency() const { return stop_; }
    wxCheckBox* Sweep() const { return sweep_; }
    wxRadioButton* Shape(int i) const { return shapes_[i]; }
    void OnOk();

private:
    void EnableStop();
    std::optional<restoration::MakeWavesSettings> Read() const;
    wxTextCtrl* frequency_ = nullptr;
    wxTextCtrl* length_ = nullptr;
    wxTextCtrl* amplitude_ = nullptr;
    wxTextCtrl* stop_ = nullptr;
    wxStaticText* stopLabel_ = nullptr;
    wxStaticText* stopUnit_ = nullptr;
    wxCheckBox* sweep_ = nullptr;
    wxRadioButton* shapes_[3] = {};
    std::string path_;
};

// Asks for the values, scans the source (or its selection) and puts a marker
// in the source pane at each silent passage.
void OpenMarkSilence(KorviView& view);

// Whether the command opens one of these dialogs.
bool IsEffectDialogCommand(int id);
// Opens the command's dialog over the main frame; one that is open already
// comes to the front. False when the command opens no dialog.
bool OpenEffectDialog(int id, KorviView& view);
// "Make Waves": a test signal written to a new file that opens as the
// source of a new window.
void OpenMakeWaves(wxWindow* parent);

}  // namespace korvi::gui

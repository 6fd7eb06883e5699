// The main window's own dialogs: Preferences, Audio I/O Selection, Tip of the
// Day, the welcome box, the splash screen, About and the user guide. Each is
// bound to a model of the core; the windows only show and forward.
#pragma once
#include <memory>
#include <string>
#include <wx/dialog.h>

#include "platform/preferences_model.h"
#include "platform/tip_file.h"

class wxCheckBox;
class wxChoice;
class wxPanel;
class wxStaticText;
class wxTextCtrl;
class wxHtmlHelpController;

namespace korvi::gui {

// "Preferences": OK refuses what the model refuses (the message, the field
// focused) and otherwise stores every field.
class PreferencesDialog : public wxDialog {
public:
    PreferencesDialog(wxWindow* parent, const platform::PreferencesValues& values);
    const platform::PreferencesValues& Values() const { return values_; }
    // What OK does; false when the dialog stays open.
    bool TryOk();
    // The edit of a field (the directory's for TempPath).
    wxTextCtrl* NumberField(platform::PreferencesField field);
    // A colour chosen in the colour dialog.
    void SetColours(uint32_t background, uint32_t highlight);

private:
    void ShowColours();

    platform::PreferencesValues values_;
    wxTextCtrl* tempPath_ = nullptr;
    wxCheckBox* showSource_ = nullptr;
    wxCheckBox* showDest_ = nullptr;
    wxTextCtrl* displayLimit_ = nullptr;
    wxTextCtrl* buffers_ = nullptr;
    wxTextCtrl* undoLevels_ = nullptr;
    wxTextCtrl* nudge_ = nullptr;
    wxPanel* backgroundSwatch_ = nullptr;
    wxPanel* highlightSwatch_ = nullptr;
    wxCheckBox* loopPreview_ = nullptr;
    wxCheckBox* cleanDisplay_ = nullptr;
};

// "Audio I/O Selection": the input and output devices by name.
class DeviceSelectionDialog : public wxDialog {
public:
    DeviceSelectionDialog(wxWindow* parent, int input, int output);
    int Input() const;
    int Output() const;

private:
    wxChoice* input_ = nullptr;
    wxChoice* output_ = nullptr;
};

// "Tip of the Day" over the tips file.
class TipDialog : public wxDialog {
public:
    TipDialog(wxWindow* parent, platform::IniFile& settings, const std::string& tipsPath);
    ~TipDialog() override;
    const platform::TipFile& Tips() const { return tips_; }
    void NextTip();

private:
    void ShowTip();
    platform::TipFile tips_;
    wxStaticText* text_ = nullptr;
    wxCheckBox* showAtStartUp_ = nullptr;
    wxWindow* next_ = nullptr;
};

// "Welcome": Record or Open File, and the "Dont ever show this screen again" box.
enum WelcomeChoice { kWelcomeClosed, kWelcomeRecord, kWelcomeOpen };
class WelcomeDialog : public wxDialog {
public:
    WelcomeDialog(wxWindow* parent, bool dontShowAgain);
    bool DontShowAgain() const;

private:
    wxCheckBox* dontShow_ = nullptr;
};

// The splash screen over the main window: away after 4 s or at the first key
// or click. Nothing when one is already showing.
void ShowSplash(wxWindow* frame);
bool SplashShowing();

// The About box.
void ShowAbout(wxWindow* parent);

// Where the program's own files are: the tips, the user guide, the factory
// presets. KORVI_RESOURCE_DIR alone when it is set; otherwise the installed
// share directory, then the source tree (a program run from its build folder).
std::string ResourcePath(const std::string& name);

// The user guide: opened at its contents or at its search.
class HelpWindow {
public:
    HelpWindow();
    ~HelpWindow();
    // False (with a message) when the guide cannot be found or read.
    bool ShowContents();
    bool ShowSearch();
    wxHtmlHelpController* Controller() { return controller_.get(); }

private:
    bool Load();
    std::unique_ptr<wxHtmlHelpController> controller_;
    bool loaded_ = false;
};

}  // namespace korvi::gui

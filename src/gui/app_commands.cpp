// The application's own commands: settings, devices, deleting files, the
// start-up companions and the user guide.
#include <wx/docview.h>

#include "audio/playback.h"
#include "commands/delete_files.h"
#include "gui/app.h"
#include "gui/dialogs.h"
#include "gui/doc_view.h"
#include "gui/main_frame.h"
#include "gui/shell_dialogs.h"
#include "gui/wx_platform.h"
#include "platform/file_system.h"
#include "platform/temp_name.h"
#include "wavefile/summary.h"

namespace korvi::gui {

// Loads the settings again into options_, then hands the temporary folder, the display limit and
// the audio settings to the parts that keep their own copies.
void KorviApp::ApplySettings() {
    options_ = platform::AppSettings::Load(*settings_);
    platform::SetTempDirectory(options_.tempPath);
    // A limit of zero or less leaves the current one; larger ones are capped to fit the 32-bit
    // global.
    if (options_.displayLimitBytes > 0)
        wavefile::gDisplayLimitBytes = static_cast<uint32_t>(std::min<uint64_t>(options_.displayLimitBytes, UINT32_MAX));
    audio::LoadAudioSettings(*settings_);
}

void KorviApp::ShowPreferences() {
    PreferencesDialog dlg(frame_, platform::PreferencesFromSettings(options_));
    // A cancelled dialog stores and applies nothing.
    if (RunDialog(dlg) != wxID_OK) return;
    // Even after a failed store the settings are applied, so what could be saved still takes
    // effect.
    if (!platform::StorePreferences(*settings_, dlg.Values()))
        Prompts().Message("The preferences could not all be saved in " + settings_->Path() + ".", "Preferences",
                          platform::Icon::Warning);
    ApplySettings();
    // Open windows repaint with the new colours and show flags.
    for (wxDocument* doc : docs_->GetDocumentsVector())
        for (wxObject* v : doc->GetViews())
            if (auto* view = dynamic_cast<KorviView*>(v); view && view->Canvas()) view->Canvas()->Relayout();
}

void KorviApp::ShowDeviceSelection() {
    DeviceSelectionDialog dlg(frame_, options_.deviceIn, options_.deviceOut);
    if (RunDialog(dlg) != wxID_OK) return;
    // A negative choice leaves the stored device as it was.
    if (dlg.Input() >= 0) platform::Remember(*settings_, "KORVI", "DevIn", dlg.Input());
    if (dlg.Output() >= 0) platform::Remember(*settings_, "KORVI", "DevOut", dlg.Output());
    ApplySettings();
}

void KorviApp::DeleteFiles() {
    // A file counts as open when it is any open document's source or its destination.
    auto isOpen = [this](const std::string& path) {
        for (wxDocument* d : docs_->GetDocumentsVector()) {
            auto* doc = dynamic_cast<KorviDocument*>(d);
            if (doc && (platform::SameFile(doc->Model().GetPathName(), path) ||
                        platform::SameFile(doc->Model().GetDestPath(), path)))
                return true;
        }
        return false;
    };
    (void)commands::DeleteFilesCommand(Prompts(), *settings_, isOpen);
}

void KorviApp::ShowTipOfTheDay() {
    TipDialog dlg(frame_, *settings_, ResourcePath("Korvitips.txt"));
    (void)RunDialog(dlg);
}

void KorviApp::ShowWelcome() {
    const bool dontShow = settings_->ReadInt("KORVI", "ShowWiz", 1) == 0;
    WelcomeDialog dlg(frame_, dontShow);
    // The dialog's result is offset by 10000; a choice that is neither Open nor Record does
    // nothing more.
    const int choice = RunDialog(dlg) - 10000;
    // The check box is remembered whichever button ended the dialog.
    platform::Remember(*settings_, "KORVI", "ShowWiz", dlg.DontShowAgain() ? 0 : 1);
    if (choice == kWelcomeOpen) {
        frame_->OpenSource();
        // The hint appears only when a source was actually opened.
        if (frame_->ActiveView())
            Prompts().Message("Now use the Noise Reduction Filters under the Filter Menu to start Audio Restoration",
                              "Restore", platform::Icon::Information);
    } else if (choice == kWelcomeRecord) {
        frame_->Dispatch(commands::kCmdRecordFile, frame_->ActiveView());
    }
}

void KorviApp::ShowHelp(bool search) {
    // The help window is made on first use and kept for later calls.
    if (!help_) help_ = std::make_unique<HelpWindow>();
    (void)(search ? help_->ShowSearch() : help_->ShowContents());
}

void KorviApp::StartUpCompanions(bool splash, bool openedFile) {
    if (splash) ShowSplash(frame_);
    // A new user is welcomed; one who has turned that off gets a tip instead,
    // unless tips are turned off too. Neither when a file was opened at once.
    if (openedFile) return;
    // Queued with CallAfter so the dialog appears once the event loop runs rather than inside
    // start-up.
    if (settings_->ReadInt("KORVI", "ShowWiz", 1) != 0) {
        CallAfter([this] { ShowWelcome(); });
    } else if (settings_->ReadInt("Tip", "StartUp", 0) == 0) {
        CallAfter([this] { ShowTipOfTheDay(); });
    }
}

}  // namespace korvi::gui

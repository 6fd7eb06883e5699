// The desktop program's application object: settings, the document host, the
// document manager and the main frame.
#pragma once
#include <memory>
#include <string>
#include <wx/app.h>

#include "document/document.h"
#include "engine/run_state.h"
#include "platform/app_settings.h"
#include "platform/settings.h"

class wxDocManager;
class wxTimer;

namespace korvi::edits {
class ScopedEditHost;
}

namespace korvi::gui {

class CMainFrame;
class KorviDocument;

class KorviApp : public wxApp {
public:
    KorviApp();
    ~KorviApp() override;
    bool OnInit() override;
    int OnExit() override;
    // Memory running out in an event handler stops that command with a message.
    void HandleEvent(wxEvtHandler* handler, wxEventFunction func, wxEvent& event) const override;
    bool OnExceptionInMainLoop() override;

    platform::Settings& Settings() { return *settings_; }
    document::DocumentHost& Host() { return *host_; }
    engine::Services& Services() { return *services_; }
    const platform::AppSettings& Options() const { return options_; }
    CMainFrame* Frame() { return frame_; }
    wxDocManager* Docs() { return docs_; }

    // Opens a file as the source of a new document window.
    bool OpenDocument(const std::string& path);
    KorviDocument* FindDocument(const document::CMirelDoc& model);

    // A command or an open is running. Its reads pump the window's events,
    // so nothing else may start inside it; Escape or Stop cancel it.
    bool Running() const { return running_ > 0; }
    void CancelRunning();
    class RunningScope {
    public:
        RunningScope();
        ~RunningScope();
        RunningScope(const RunningScope&) = delete;
        RunningScope& operator=(const RunningScope&) = delete;
    };

    // The main window's own commands (their dialogs in shell_dialogs.h).
    void ShowPreferences();
    void ShowDeviceSelection();
    void DeleteFiles();
    void ShowTipOfTheDay();
    // The welcome box; Record and Open File go on to their commands.
    void ShowWelcome();
    void ShowHelp(bool search);
    class HelpWindow* Help() { return help_.get(); }
    // Reads the settings again and hands them to everything that keeps a copy.
    void ApplySettings();

private:
    // Splash, welcome box or tip at start-up, as the settings say.
    void StartUpCompanions(bool splash, bool openedFile);
    void RunOpenBenchmark(const std::string& path);
    void Pump();
    void PumpOnce();
    void WaitForPaint(const class WaveCanvas& canvas, unsigned long paints);
    std::unique_ptr<platform::Settings> settings_;
    std::unique_ptr<document::DocumentHost> host_;
    std::unique_ptr<engine::Services> services_;
    platform::AppSettings options_;
    wxDocManager* docs_ = nullptr;
    CMainFrame* frame_ = nullptr;
    std::unique_ptr<wxTimer> quitTimer_;
    std::unique_ptr<edits::ScopedEditHost> editHost_;
    std::unique_ptr<class HelpWindow> help_;
    int running_ = 0;
};

KorviApp& App();

}  // namespace korvi::gui

wxDECLARE_APP(korvi::gui::KorviApp);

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

namespace korvi::gui {

class CMainFrame;
class KorviDocument;

class KorviApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;

    platform::Settings& Settings() { return *settings_; }
    document::DocumentHost& Host() { return *host_; }
    engine::Services& Services() { return *services_; }
    const platform::AppSettings& Options() const { return options_; }
    CMainFrame* Frame() { return frame_; }
    wxDocManager* Docs() { return docs_; }

    // Opens a file as the source of a new document window.
    bool OpenDocument(const std::string& path);
    KorviDocument* FindDocument(const document::CMirelDoc& model);

private:
    std::unique_ptr<platform::Settings> settings_;
    std::unique_ptr<document::DocumentHost> host_;
    std::unique_ptr<engine::Services> services_;
    platform::AppSettings options_;
    wxDocManager* docs_ = nullptr;
    CMainFrame* frame_ = nullptr;
};

KorviApp& App();

}  // namespace korvi::gui

wxDECLARE_APP(korvi::gui::KorviApp);

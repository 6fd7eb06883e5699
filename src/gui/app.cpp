#include "gui/app.h"

#include <wx/cmdline.h>
#include <wx/docview.h>
#include <wx/timer.h>

#include "audio/playback.h"
#include "document/clipboard.h"
#include "gui/doc_view.h"
#include "gui/main_frame.h"
#include "gui/wx_platform.h"
#include "platform/temp_name.h"

namespace korvi::gui {

KorviApp& App() { return wxGetApp(); }

bool KorviApp::OnInit() {
    long quitAfterMs = 0;
    std::string startFile;
    for (int i = 1; i < argc; ++i) {
        const wxString a = argv[i];
        // For automated checks: close the window by itself after a delay.
        if (a == "--quit-after-ms" && i + 1 < argc) {
            argv[++i].ToLong(&quitAfterMs);
        } else if (!a.StartsWith("-")) {
            startFile = std::string(a.utf8_str());
        }
    }

    (void)platform::EnsureDirectory(platform::ConfigDirectory());
    settings_ = std::make_unique<platform::Settings>();
    options_ = platform::AppSettings::Load(*settings_);
    // The default place for temporary files is ours to create; a configured
    // one that is missing gets the warning below instead.
    if (options_.tempPath == platform::CacheDirectory()) (void)platform::EnsureDirectory(options_.tempPath);
    platform::SetTempDirectory(options_.tempPath);

    host_ = std::make_unique<document::DocumentHost>(document::DocumentHost{
        Prompts(), *settings_, [this](const std::string& path) { return OpenDocument(path); },
        [this](document::CMirelDoc& model) {
            // Close Source runs inside the document's own command: the window
            // goes once that handler has returned.
            if (KorviDocument* doc = FindDocument(model)) {
                doc->ApproveClose();
                CallAfter([this, doc] {
                    if (docs_->GetDocuments().Member(doc)) docs_->CloseDocument(doc, true);
                });
            }
        },
        [this](const std::string& path) {
            if (frame_) frame_->AddRecentFile(path);
        },
        [this](const std::vector<std::string>&) {
            if (frame_) frame_->SetStatusText("The play list editor is not available yet");
        }});
    services_ = std::make_unique<engine::Services>(engine::Services{Loop(), Prompts(), *settings_});

    // Tests install a virtual device before starting the program.
    if (!audio::Backend()) audio::InstallPortAudio();
    audio::LoadAudioSettings(*settings_);

    docs_ = new wxDocManager;
    new wxDocTemplate(docs_, "Wave File", "*.wav", "", "wav", "Korvi Document", "Korvi View",
                      CLASSINFO(KorviDocument), CLASSINFO(KorviView));

    frame_ = new CMainFrame(docs_);
    SetTopWindow(frame_);
    frame_->Show();

    if (!options_.TempDirectoryExists())
        Prompts().Message(platform::kTempDirMissingMessage, "Error", platform::Icon::Error);
    if (!startFile.empty()) OpenDocument(startFile);

    if (quitAfterMs > 0) {
        auto* timer = new wxTimer(frame_);
        frame_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { frame_->Close(); });
        timer->StartOnce(static_cast<int>(quitAfterMs));
    }
    return true;
}

int KorviApp::OnExit() {
    audio::StopOutput();
    delete docs_;
    docs_ = nullptr;
    return wxApp::OnExit();
}

bool KorviApp::OpenDocument(const std::string& path) {
    wxDocument* doc = docs_->CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT);
    if (!doc) return false;
    if (frame_) frame_->AddRecentFile(path);
    return true;
}

KorviDocument* KorviApp::FindDocument(const document::CMirelDoc& model) {
    for (wxDocument* d : docs_->GetDocumentsVector()) {
        auto* doc = dynamic_cast<KorviDocument*>(d);
        if (doc && &doc->Model() == &model) return doc;
    }
    return nullptr;
}

}  // namespace korvi::gui

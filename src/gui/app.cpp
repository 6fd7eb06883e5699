#include "gui/app.h"

#include <wx/cmdline.h>
#include <wx/docview.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "audio/playback.h"
#include "document/clipboard.h"
#include "edits/file_ops.h"
#include "gui/doc_view.h"
#include "gui/main_frame.h"
#include "gui/wx_platform.h"
#include "platform/temp_name.h"
#include "wavefile/block_stream.h"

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
    // Long edits pump the window between blocks and show the busy cursor.
    editHost_ = std::make_unique<edits::ScopedEditHost>(edits::EditHost{&Loop(), [](bool busy) {
        if (busy) {
            wxBeginBusyCursor();
        } else {
            wxEndBusyCursor();
        }
    }});
    document::SetClipboard(&WxClipboard());

    // Tests install a virtual device before starting the program.
    if (!audio::Backend()) audio::InstallPortAudio();
    audio::LoadAudioSettings(*settings_);

    docs_ = new wxDocManager;
    new wxDocTemplate(docs_, "Wave File", "*.wav", "", "wav", "Korvi Document", "Korvi View",
                      CLASSINFO(KorviDocument), CLASSINFO(KorviView));

    frame_ = new CMainFrame(docs_);
    SetTopWindow(frame_);
    frame_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (Running() && e.GetKeyCode() == WXK_ESCAPE) {
            CancelRunning();
        } else {
            e.Skip();
        }
    });
    frame_->Show();

    if (!options_.TempDirectoryExists())
        Prompts().Message(platform::kTempDirMissingMessage, "Error", platform::Icon::Error);
    if (!startFile.empty()) OpenDocument(startFile);

    if (quitAfterMs > 0) {
        quitTimer_ = std::make_unique<wxTimer>(frame_);
        frame_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { frame_->Close(); }, quitTimer_->GetId());
        quitTimer_->StartOnce(static_cast<int>(quitAfterMs));
    }
    return true;
}

KorviApp::KorviApp() = default;
KorviApp::~KorviApp() = default;

int KorviApp::OnExit() {
    quitTimer_.reset();
    audio::StopOutput();
    editHost_.reset();
    document::SetClipboard(nullptr);
    delete docs_;
    docs_ = nullptr;
    return wxApp::OnExit();
}

KorviApp::RunningScope::RunningScope() {
    if (App().running_++ == 0) SummaryCancel() = false;
}
KorviApp::RunningScope::~RunningScope() { --App().running_; }

void KorviApp::CancelRunning() {
    if (!Running()) return;
    (void)wavefile::RequestCancel();
    SummaryCancel() = true;
}

bool KorviApp::OpenDocument(const std::string& path) {
    RunningScope running;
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

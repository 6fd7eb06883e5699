#include "gui/app.h"

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <new>
#include <wx/cmdline.h>
#include <wx/docview.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "audio/playback.h"
#include "document/clipboard.h"
#include "edits/file_ops.h"
#include "gui/command_ids.h"
#include "gui/doc_view.h"
#include "gui/format_commands.h"
#include "gui/main_frame.h"
#include "gui/playlist_window.h"
#include "gui/shell_dialogs.h"
#include "gui/run_operation.h"
#include "operations/operation_table.h"
#include "gui/wx_platform.h"
#include "platform/temp_name.h"
#include "wavefile/edit_intent.h"
#include "wavefile/block_stream.h"
#include "wavefile/summary.h"

namespace korvi::gui {

KorviApp& App() { return wxGetApp(); }

namespace {
// Said when memory ran out in a command: a constant, as little more can be
// allocated then. wxSafeShowMessage needs no memory of its own to speak of.
void ReportOutOfMemory() {
    wxSafeShowMessage("Korvi", "Out of memory. The command was stopped; files it had not yet changed are as they were.");
}
}  // namespace

void KorviApp::HandleEvent(wxEvtHandler* handler, wxEventFunction func, wxEvent& event) const {
    try {
        wxApp::HandleEvent(handler, func, event);
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory();
    }
}

bool KorviApp::OnExceptionInMainLoop() {
    // One that got past the handlers (a timer, an idle event): the same
    // message, and the program goes on; anything else ends it as before.
    try {
        throw;
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory();
        return true;
    } catch (...) {
        return wxApp::OnExceptionInMainLoop();
    }
}

bool KorviApp::OnInit() {
    long quitAfterMs = 0;
    bool benchOpen = false;
    bool splash = true;
    std::string startFile;
    for (int i = 1; i < argc; ++i) {
        const wxString a = argv[i];
        // For automated checks: close the window by itself after a delay.
        if (a == "--quit-after-ms" && i + 1 < argc) {
            argv[++i].ToLong(&quitAfterMs);
        } else if (a == "--bench-open") {
            benchOpen = true;
        } else if (a == "--no-splash") {
            splash = false;
        } else if (!a.StartsWith("-")) {
            startFile = std::string(a.utf8_str());
        }
    }

    // Past a file-size limit a write fails like a full disk, with a message,
    // instead of the process being killed.
    std::signal(SIGXFSZ, SIG_IGN);
    (void)platform::EnsureDirectory(platform::ConfigDirectory());
    settings_ = std::make_unique<platform::Settings>();
    options_ = platform::AppSettings::Load(*settings_);
    // The default place for temporary files is ours to create; a configured
    // one that is missing gets the warning below instead.
    if (options_.tempPath == platform::CacheDirectory()) (void)platform::EnsureDirectory(options_.tempPath);
    ApplySettings();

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
        [this](const std::vector<std::string>& pieces) {
            // The chopped pieces start a new play list.
            CallAfter([this, pieces] { PlaylistWindow::Open(frame_, pieces); });
        }});
    services_ = std::make_unique<engine::Services>(engine::Services{Loop(), Prompts(), *settings_});
    operations::RegisterProgramOperations();
    InstallProgressWindow();
    // Long edits pump the window between blocks and show the busy cursor.
    editHost_ = std::make_unique<edits::ScopedEditHost>(edits::EditHost{&Loop(), [](bool busy) {
        if (busy) {
            wxBeginBusyCursor();
        } else {
            wxEndBusyCursor();
        }
    }});
    document::SetClipboard(&WxClipboard());
    // A file whose last edit was interrupted is repaired when it is opened; say so in a window.
    wavefile::SetRecoveryNotice([this](const std::string&, const std::string& text) {
        Prompts().Message(text, "Korvi", platform::Icon::Warning);
    });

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
    if (benchOpen && !startFile.empty()) {
        // Inside the running loop, so the window really paints.
        CallAfter([this, startFile] { RunOpenBenchmark(startFile); });
        return true;
    }
    if (!startFile.empty()) OpenDocument(startFile);
    // An automated run (a quit timer) wants no windows of its own in the way.
    if (quitAfterMs <= 0) StartUpCompanions(splash, !startFile.empty());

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
    // Other formats open as a 16-bit working copy; the history keeps the original.
    const auto source = SourceToOpen(path);
    if (!source) return false;
    wxDocument* doc = docs_->CreateDocument(wxString::FromUTF8(*source), wxDOC_SILENT);
    if (!doc) {
        if (*source != path) ReleaseWorkingCopies(nullptr);
        return false;
    }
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

namespace {
// Bytes this process has read through system calls so far.
uint64_t BytesReadByProcess() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}
double MsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}
}  // namespace

// Opens the file as a user would, then reports on stdout how long it took
// until the waveform was first painted, and how a repaint after a zoom
// inside the file behaves; then quits.
void KorviApp::RunOpenBenchmark(const std::string& path) {
    frame_->SetSize(0, 0, 1920, 1080);
    Pump();
    const auto start = std::chrono::steady_clock::now();
    if (!OpenDocument(path)) {
        std::printf("open failed\n");
        frame_->Close(true);
        return;
    }
    auto* view = frame_->ActiveView();
    if (!view || !view->Canvas()) {
        frame_->Close(true);
        return;
    }
    WaveCanvas& canvas = *view->Canvas();
    // The first paint that ends after the document is loaded.
    const unsigned long paints = canvas.Paints();
    canvas.Refresh();
    canvas.Update();
    WaitForPaint(canvas, paints);
    const double openMs = MsSince(start);
    auto& pane = view->Model().m_source;
    std::printf("open to first painted waveform: %.1f ms (%u data bytes, %.0f s, pane %d pixels wide)\n", openMs,
                pane.DataLength(), pane.DataLength() / (pane.Rate() * 2.0 * pane.Channels()), pane.Frame().Width());

    // A zoom to the middle half of the file, then a full repaint of the pane.
    const uint32_t len = pane.DataLength();
    pane.SetSelection(len / 4 / 4 * 4, len / 4 * 3 / 4 * 4);
    uint64_t readBefore = BytesReadByProcess();
    unsigned long summariesBefore = pane.SummaryReads();
    auto t = std::chrono::steady_clock::now();
    wxCommandEvent zoom(wxEVT_MENU, ToWxId(commands::kCmdZoomIn));
    zoom.SetEventObject(frame_);
    frame_->GetEventHandler()->ProcessEvent(zoom);
    const double zoomMs = MsSince(t);
    const uint64_t zoomRead = BytesReadByProcess() - readBefore;
    const unsigned long zoomSummaries = pane.SummaryReads() - summariesBefore;
    summariesBefore = pane.SummaryReads();
    readBefore = BytesReadByProcess();
    constexpr int kRepaints = 10;
    double paintMs = 0, slowestMs = 0;
    const double handlerBefore = canvas.PaintSeconds();
    for (int i = 0; i < kRepaints; ++i) {
        t = std::chrono::steady_clock::now();
        const unsigned long before = canvas.Paints();
        canvas.Redraw();
        canvas.Update();
        WaitForPaint(canvas, before);
        const double ms = MsSince(t);
        paintMs += ms / kRepaints;
        slowestMs = std::max(slowestMs, ms);
    }
    const uint64_t paintRead = BytesReadByProcess() - readBefore;
    const unsigned long paintSummaries = pane.SummaryReads() - summariesBefore;
    // Process bytes include the X connection and /proc itself; the summary
    // count is the pane's own reads of the file.
    // Drawing both panes into the cached picture, without putting it on screen.
    constexpr int kRenders = 20;
    t = std::chrono::steady_clock::now();
    for (int i = 0; i < kRenders; ++i) {
        canvas.MarkStale();
        (void)canvas.Picture();
    }
    const double renderMs = MsSince(t) / kRenders;
    std::printf("zoom command: %.1f ms, %lu summary reads of the file, %llu bytes read by the process\n", zoomMs,
                zoomSummaries, static_cast<unsigned long long>(zoomRead));
    std::printf("full-width repaint after the zoom: %.2f ms (mean of %d, slowest %.2f ms), %lu summary reads of "
                "the file, %llu bytes read by the process\n",
                paintMs, kRepaints, slowestMs, paintSummaries, static_cast<unsigned long long>(paintRead));
    std::printf("  of which in the paint handler: %.2f ms\n",
                (canvas.PaintSeconds() - handlerBefore) * 1000.0 / kRepaints);
    std::printf("drawing both panes into the picture: %.2f ms (mean of %d)\n", renderMs, kRenders);

    // Back to the whole file, then a zoom inside what its summary read (the
    // first display-limit bytes): served from memory.
    wxCommandEvent zoomOut(wxEVT_MENU, ToWxId(commands::kCmdZoomOut));
    zoomOut.SetEventObject(frame_);
    frame_->GetEventHandler()->ProcessEvent(zoomOut);
    pane.SetSelection(400000, 2400000);
    summariesBefore = pane.SummaryReads();
    readBefore = BytesReadByProcess();
    t = std::chrono::steady_clock::now();
    frame_->GetEventHandler()->ProcessEvent(zoom);
    const double innerMs = MsSince(t);
    std::printf("zoom inside what the whole-file summary read: %.1f ms, %lu summary reads of the file, %llu bytes "
                "read by the process\n",
                innerMs, pane.SummaryReads() - summariesBefore,
                static_cast<unsigned long long>(BytesReadByProcess() - readBefore));
    std::fflush(stdout);
    CallAfter([this] { frame_->Close(true); });
}

void KorviApp::WaitForPaint(const WaveCanvas& canvas, unsigned long paints) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (canvas.Paints() == paints && std::chrono::steady_clock::now() < until) PumpOnce();
}

void KorviApp::PumpOnce() {
    if (auto* loop = wxEventLoopBase::GetActive()) {
        while (loop->Pending()) loop->Dispatch();
    }
    ProcessPendingEvents();
}

void KorviApp::Pump() {
    for (int i = 0; i < 20; ++i) {
        PumpOnce();
        wxMilliSleep(10);
    }
}

}  // namespace korvi::gui

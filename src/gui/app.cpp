// The desktop program's application object and main window.
#include <wx/wx.h>

namespace {

class MainFrame : public wxFrame {
public:
    MainFrame() : wxFrame(nullptr, wxID_ANY, "Korvi", wxDefaultPosition, wxSize(900, 600)) {
        auto* file = new wxMenu;
        file->Append(wxID_EXIT, "E&xit");
        auto* bar = new wxMenuBar;
        bar->Append(file, "&File");
        SetMenuBar(bar);
        CreateStatusBar();
        SetStatusText("Ready");
        Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
    }
};

class KorviApp : public wxApp {
public:
    bool OnInit() override {
        long quitAfterMs = 0;
        for (int i = 1; i < argc; ++i) {
            wxString a = argv[i];
            // For automated checks: close the window by itself after a delay.
            if (a == "--quit-after-ms" && i + 1 < argc) argv[++i].ToLong(&quitAfterMs);
        }
        auto* frame = new MainFrame;
        frame->Show();
        if (quitAfterMs > 0) {
            auto* timer = new wxTimer(frame);
            frame->Bind(wxEVT_TIMER, [frame](wxTimerEvent&) { frame->Close(); });
            timer->StartOnce(static_cast<int>(quitAfterMs));
        }
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP(KorviApp);

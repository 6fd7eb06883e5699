// What the GUI test files share: the one running program, its event pump,
// commands sent as menu events, screenshots and the test fixture.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/uiaction.h>

#include "audio/virtual_device.h"
#include "audio/wave_device.h"
#include "gui/app.h"
#include "gui/command_ids.h"
#include "gui/dialogs.h"
#include "gui/doc_view.h"
#include "gui/main_frame.h"
#include "platform/prompter.h"
#include "support/test_support.h"

namespace korvi::gui {

namespace fs = std::filesystem;

// Shared by every test: the one running program.
struct Session {
    std::string root;        // scratch directory
    std::string tempDir;     // the program's temporary files
    std::string shots;       // screenshots for a person to look at
    platform::ScriptedPrompter prompter;
    audio::VirtualBackend backend;
    std::vector<platform::ScriptedPrompter::Record> startupRecords;
};
extern Session* gSession;

inline void Pump(int ms = 50) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    auto* loop = wxEventLoopBase::GetActive();
    do {
        wxTheApp->ProcessPendingEvents();
        if (loop) loop->DispatchTimeout(5);
        wxTheApp->ProcessIdle();
    } while (std::chrono::steady_clock::now() < until);
}

// Pumps until done() holds or ms have passed; whether it held. Simulated
// input reaches a loaded machine late: wait for its effect, not for a time.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        Pump(20);
    }
    return true;
}

inline CMainFrame& Frame() { return *App().Frame(); }

inline void Command(int id) {
    wxCommandEvent e(wxEVT_MENU, ToWxId(id));
    e.SetEventObject(&Frame());
    Frame().GetEventHandler()->ProcessEvent(e);
    Pump(30);
}

inline void Screenshot(const std::string& name) {
    Pump(300);
    const std::string cmd = "import -window root " + test::ShellQuote(gSession->shots + "/" + name) + " 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "screenshot %s failed (not fatal)\n", name.c_str());
}

inline std::vector<uint8_t> Bytes(const std::string& path) { return test::ReadAll(path); }

// PortAudio for the tests that go through the sound server: one for the
// whole program, as in the program itself (closing it unloads the sound
// server's plugins, and what they keep would be reported as leaked).
inline audio::AudioBackend* RealAudio() {
    static audio::AudioBackend* backend = audio::MakePortAudioBackend().release();
    return backend;
}

class Gui : public ::testing::Test {
protected:
    void SetUp() override {
        prompter().Clear();
        prompter().SetDefaultAnswer(platform::Answer::No);
        dir = gSession->root + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Whatever a test left open goes without questions.
        prompter().SetDefaultAnswer(platform::Answer::No);
        App().Docs()->CloseDocuments(true);
        Pump(100);
        SetDialogDriver(nullptr);
    }
    platform::ScriptedPrompter& prompter() { return gSession->prompter; }
    std::string File(const std::string& name) const { return dir + "/" + name; }

    // Opens a file through Open Source, as a user would.
    KorviView& OpenSource(const std::string& path) {
        prompter().QueuePath(path);
        Command(commands::kCmdOpenSource);
        Pump(200);
        KorviView* v = Frame().ActiveView();
        EXPECT_NE(nullptr, v);
        return *v;
    }
    // Drags with the left button from (x1, y) to (x2, y2) inside the canvas.
    void Drag(WaveCanvas& canvas, int x1, int x2, int y, bool shift = false, int y2 = -1) {
        wxUIActionSimulator sim;
        const wxPoint a = canvas.ClientToScreen(wxPoint(x1, y));
        const wxPoint b = canvas.ClientToScreen(wxPoint(x2, y2 < 0 ? y : y2));
        sim.MouseMove(a);
        Pump(50);
        if (shift) {
            sim.KeyDown(WXK_SHIFT);
            Pump(50);
        }
        sim.MouseDown();
        Pump(50);
        for (int i = 1; i <= 5; ++i) {
            sim.MouseMove(a + (b - a) * i / 5);
            Pump(20);
        }
        sim.MouseUp();
        if (shift) sim.KeyUp(WXK_SHIFT);
        Pump(100);
    }
    std::string dir;
};

}  // namespace korvi::gui

// The desktop program started for real under an X server, without its main
// loop: commands go in as menu events, mouse drags through the input
// simulator, every question through a scripted prompter, sound to a virtual
// device. Results are checked on disk and in the models.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/dnd.h>
#include <wx/docview.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "audio/playback.h"
#include "audio/virtual_device.h"
#include "document/document.h"
#include "engine/audio_state.h"
#include "gui/app.h"
#include "gui/command_ids.h"
#include "gui/dialogs.h"
#include "gui/doc_view.h"
#include "gui/main_frame.h"
#include "gui/wx_platform.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "platform/temp_name.h"
#include "support/test_support.h"
#include "gui_support.h"

wxIMPLEMENT_APP_NO_MAIN(korvi::gui::KorviApp);

namespace korvi::gui {
namespace {

using commands::CommandId;
namespace fs = std::filesystem;

}  // namespace
Session* gSession = nullptr;
namespace {

TEST_F(Gui, StartUpWarnsOfAMissingTemporaryDirectoryAndTheFrameShowsNoDocument) {
    const auto& records = gSession->startupRecords;
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(platform::kTempDirMissingMessage, records[0].text);
    EXPECT_EQ("Error", records[0].caption);
    EXPECT_EQ("Korvi", Frame().GetTitle());
    // Without a document the information panes are blank.
    for (int i = 1; i < 5; ++i) EXPECT_EQ("", Frame().GetStatusBar()->GetStatusText(i)) << i;
    // The menu bar without a document has no Edit menu.
    EXPECT_EQ(wxNOT_FOUND, Frame().GetMenuBar()->FindMenu("Edit"));
}

TEST_F(Gui, ViewMenuTogglesTheBarsWithCheckMarks) {
    const struct {
        int command;
        commands::Toolbar bar;
    } cases[] = {{commands::kCmdViewFileToolbar, commands::Toolbar::File},
                 {commands::kCmdViewFilterToolbar, commands::Toolbar::Filter},
                 {commands::kCmdViewPlayToolbar, commands::Toolbar::Play}};
    for (const auto& c : cases) {
        EXPECT_TRUE(Frame().ToolbarShown(c.bar));
        Command(c.command);
        EXPECT_FALSE(Frame().ToolbarShown(c.bar));
        Frame().UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_FALSE(Frame().GetMenuBar()->IsChecked(ToWxId(c.command)));
        Command(c.command);
        EXPECT_TRUE(Frame().ToolbarShown(c.bar));
        Frame().UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_TRUE(Frame().GetMenuBar()->IsChecked(ToWxId(c.command)));
    }
    Command(commands::kCmdViewStatusBar);
    EXPECT_FALSE(Frame().GetStatusBar()->IsShown());
    Command(commands::kCmdViewStatusBar);
    EXPECT_TRUE(Frame().GetStatusBar()->IsShown());
}

TEST_F(Gui, EditingAStereoFileWithTheMouseAndCommands) {
    const auto samples = test::Noise(2 * 22050, 7, 12000);  // half a second of stereo
    test::WriteWave(File("side-a.wav"), 2, 44100, samples);
    const auto original = Bytes(File("side-a.wav"));
    KorviView& v = OpenSource(File("side-a.wav"));
    EXPECT_EQ("side-a.wav - Korvi", Frame().GetTitle());
    EXPECT_EQ(File("side-a.wav"), App().Settings().ReadString("KORVI", "LastPath", ""));
    EXPECT_EQ(File("side-a.wav"), Frame().RecentFiles().front());
    EXPECT_EQ("Stereo", Frame().GetStatusBar()->GetStatusText(1));

    // A drag over the source frame selects what lies under it.
    auto& pane = v.Model().m_source;
    const auto& f = pane.Frame();
    const int x1 = f.left + f.Width() / 5, x2 = f.left + f.Width() / 2;
    Drag(*v.Canvas(), x1, x2, (f.top + f.bottom) / 2);
    EXPECT_EQ(pane.PositionOf(x1), pane.SelStart());
    EXPECT_EQ(pane.PositionOf(x2), pane.SelEnd());
    const uint32_t a = pane.SelStart(), b = pane.SelEnd();
    ASSERT_LT(a + 1000, b);

    // Copy, paste at the selection, undo: the file is as it was.
    Command(commands::kCmdCopy);
    pane.SetSelection(400, 400);
    Command(commands::kCmdPasteInsert);
    EXPECT_EQ(original.size() + (b - a), Bytes(File("side-a.wav")).size());
    Frame().UpdateShell();
    wxMenuItem* undo = Frame().GetMenuBar()->FindItem(ToWxId(commands::kCmdUndo));
    ASSERT_NE(nullptr, undo);
    ASSERT_EQ(1u, undo->GetSubMenu()->GetMenuItemCount());
    EXPECT_EQ(ToWxId(commands::kCmdUndoEntry), undo->GetSubMenu()->FindItemByPosition(0)->GetId());
    {
        // The Edit menu opened from the keyboard, its "Undo " list unfolded.
        wxUIActionSimulator sim;
        v.Canvas()->SetFocus();
        Pump(50);
        sim.Char('e', wxMOD_ALT);
        Pump(300);
        sim.Char(WXK_RIGHT);
        Screenshot("undo-menu.png");
        sim.Char(WXK_ESCAPE);
        Pump(100);
        sim.Char(WXK_ESCAPE);
        Pump(200);
    }
    Command(commands::kCmdUndoEntry);
    EXPECT_EQ(original, Bytes(File("side-a.wav")));

    // Three markers, then chop into four pieces that together are the file.
    for (uint32_t at : {20000u, 40000u, 60000u}) {
        pane.SetSelection(at, at + 4);
        Command(commands::kCmdAddMarker);
    }
    ASSERT_EQ(3u, pane.Markers().size());
    pane.SetSelection(a, b);
    v.Canvas()->Redraw();
    Screenshot("main-window.png");

    prompter().SetDefaultAnswer(platform::Answer::Yes);  // keep the original file
    prompter().QueueAnswer(platform::Answer::Yes);
    prompter().QueueAnswer(platform::Answer::No);  // no play list
    Command(commands::kCmdChopFile);
    prompter().SetDefaultAnswer(platform::Answer::No);
    std::vector<std::string> pieces;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != "side-a.wav") pieces.push_back(e.path().string());
    std::sort(pieces.begin(), pieces.end());
    ASSERT_EQ(4u, pieces.size());
    std::vector<int16_t> joined;
    for (const auto& p : pieces) {
        const auto part = test::ParseWave(p);
        EXPECT_EQ(2, part.channels);
        joined.insert(joined.end(), part.samples.begin(), part.samples.end());
    }
    EXPECT_EQ(samples, joined);
}

TEST_F(Gui, MarkersDragDoubleClickAndZoomBoxWithTheMouse) {
    test::WriteWave(File("marks.wav"), 1, 8000, test::Noise(8000, 5, 8000));
    KorviView& v = OpenSource(File("marks.wav"));
    auto& pane = v.Model().m_source;
    const auto& f = pane.Frame();
    const int y = (f.top + f.bottom) / 2;
    for (uint32_t at : {4000u, 12000u}) {
        pane.SetSelection(at, at);
        Command(commands::kCmdAddMarker);
    }
    pane.SetSelection(0, 16000);
    v.Canvas()->Redraw();
    Pump(50);

    // A double click between the markers selects what lies between them.
    wxUIActionSimulator sim;
    sim.MouseMove(v.Canvas()->ClientToScreen(wxPoint(pane.PixelOf(8000), y)));
    Pump(50);
    sim.MouseDblClick();
    Pump(150);
    EXPECT_EQ(4000u, pane.SelStart());
    EXPECT_EQ(12000u, pane.SelEnd());

    // The first marker dragged to the middle lands where the mouse let go.
    pane.SetSelection(0, 16000);
    v.Canvas()->Redraw();
    Pump(50);
    const int to = pane.PixelOf(8000);
    Drag(*v.Canvas(), pane.PixelOf(4000), to, y);
    ASSERT_EQ(2u, pane.Markers().size());
    EXPECT_EQ(pane.PositionOf(to), pane.Markers()[0].position);
    EXPECT_EQ(12000u, pane.Markers()[1].position);

    // A box drawn with Shift zooms into its span.
    const int x1 = f.left + f.Width() / 4, x2 = f.left + f.Width() * 3 / 4;
    const uint32_t from = pane.PositionOf(x1), until = pane.PositionOf(x2);
    Drag(*v.Canvas(), x1, x2, f.top + f.Height() / 4, true, f.top + f.Height() * 3 / 4);
    EXPECT_EQ(from, pane.ViewStart());
    // The view end shrinks to whole summary windows: 2048 of h values each.
    const uint32_t h = (until - from) / (2 * 2048);
    EXPECT_EQ(from + 2048 * h * 2, pane.ViewEnd());
    Command(commands::kCmdZoomOut);
    EXPECT_EQ(0u, pane.ViewStart());
}

TEST_F(Gui, AFileThatIsNoWaveFileOpensNoWindow) {
    test::WriteAll(File("notes.wav"), std::vector<uint8_t>(200, 'x'));
    prompter().QueuePath(File("notes.wav"));
    Command(commands::kCmdOpenSource);
    Pump(200);
    EXPECT_FALSE(prompter().Messages().empty());
    EXPECT_EQ(nullptr, Frame().ActiveView());
    EXPECT_EQ(0u, App().Docs()->GetDocumentsVector().size());
    EXPECT_EQ("Korvi", Frame().GetTitle());
}

TEST_F(Gui, KeysRunTheirCommandOnce) {
    test::WriteWave(File("keys.wav"), 1, 8000, test::Ramp(8000, -4000, 1));
    const auto original = Bytes(File("keys.wav"));
    KorviView& v = OpenSource(File("keys.wav"));
    auto& pane = v.Model().m_source;
    pane.SetSelection(1000, 3000);
    v.Canvas()->SetFocus();
    Pump(100);
    wxUIActionSimulator sim;
    // A key that ran twice would cut twice as much.
    sim.Char('x', wxMOD_CONTROL);
    Pump(200);
    EXPECT_EQ(original.size() - 2000, Bytes(File("keys.wav")).size());
    EXPECT_EQ(1, v.Doc().Model().m_undo.Count());
    sim.Char('z', wxMOD_CONTROL);
    Pump(200);
    EXPECT_EQ(original, Bytes(File("keys.wav")));
}

TEST_F(Gui, PlayPlaysTheSelectionOfTheActiveFile) {
    const auto samples = test::Noise(8000, 3, 9000);
    test::WriteWave(File("play.wav"), 1, 8000, samples);
    KorviView& v = OpenSource(File("play.wav"));
    v.Model().m_source.SetSelection(4000, 12000);
    Command(commands::kCmdPlay);
    for (int i = 0; i < 100 && engine::gAudioState != engine::kAudioStopped; ++i) Pump(20);
    EXPECT_EQ(engine::kAudioStopped, static_cast<int>(engine::gAudioState));
    auto played = gSession->backend.LastOutput();
    ASSERT_NE(nullptr, played);
    const auto file = Bytes(File("play.wav"));
    // The data chunk starts after the 44-byte header of the fixture.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 44 + 4000, file.begin() + 44 + 12000), played->Bytes());
}

TEST_F(Gui, DroppedFilesOpenAsSourcesAndComeBackFromTheRecentList) {
    test::WriteWave(File("one.wav"), 1, 8000, test::Ramp(800));
    test::WriteWave(File("two.wav"), 2, 8000, test::Ramp(800));
    auto* target = dynamic_cast<wxFileDropTarget*>(Frame().GetDropTarget());
    ASSERT_NE(nullptr, target);
    wxArrayString files;
    files.Add(File("one.wav"));
    files.Add(File("two.wav"));
    EXPECT_TRUE(target->OnDropFiles(10, 10, files));
    Pump(300);
    std::vector<std::string> open;
    for (wxDocument* d : App().Docs()->GetDocumentsVector())
        open.push_back(static_cast<KorviDocument*>(d)->Model().GetPathName());
    EXPECT_EQ((std::vector<std::string>{File("one.wav"), File("two.wav")}), open);
    const auto recent = Frame().RecentFiles();
    ASSERT_LE(2u, recent.size());
    EXPECT_EQ(File("two.wav"), recent[0]);
    EXPECT_EQ(File("one.wav"), recent[1]);
    EXPECT_EQ(File("two.wav"), App().Settings().ReadString("Recent File List", "File1", ""));

    App().Docs()->CloseDocuments(true);
    Pump(100);
    ASSERT_EQ(0u, App().Docs()->GetDocumentsVector().size());
    wxCommandEvent e(wxEVT_MENU, wxID_FILE1 + 1);
    Frame().GetEventHandler()->ProcessEvent(e);
    Pump(200);
    ASSERT_NE(nullptr, Frame().ActiveView());
    EXPECT_EQ(File("one.wav"), Frame().ActiveView()->Doc().Model().GetPathName());
}

TEST_F(Gui, DestinationsAreSavedUnderANewNameOrOnCloseOrThrownAway) {
    const auto samples = test::Ramp(4000, -2000, 1);
    test::WriteWave(File("take.wav"), 1, 8000, samples);
    const auto processed = test::Ramp(4000, 100, 3);
    // What a filter run leaves behind: a modified temporary destination.
    auto process = [&](KorviView& v) {
        auto& doc = v.Doc().Model();
        ASSERT_TRUE(doc.EnsureDestination());
        test::WriteWave(doc.GetDestPath(), 1, 8000, processed);
        doc.SetModifiedFlag(true);
        doc.UpdateAllViews();
        Pump(50);
        return;
    };

    KorviView& v = OpenSource(File("take.wav"));
    process(v);
    const std::string temp = v.Doc().Model().GetDestPath();
    ASSERT_TRUE(v.Model().m_dest.HasFile());
    prompter().QueuePath(File("cleaned.wav"));
    Command(commands::kCmdSaveDestinationAs);
    EXPECT_EQ(processed, test::ParseWave(File("cleaned.wav")).samples);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(File("cleaned.wav"), v.Doc().Model().GetDestPath());

    // A second run, then Close Source: Yes and a name keep it.
    Command(commands::kCmdCloseDestination);
    process(v);
    prompter().Clear();
    prompter().QueueAnswer(platform::Answer::Yes);
    prompter().QueuePath(File("kept.wav"));
    Command(commands::kCmdCloseSource);
    Pump(200);
    ASSERT_FALSE(prompter().Questions().empty());
    EXPECT_EQ("Save File", prompter().Questions()[0].caption);
    EXPECT_EQ(processed, test::ParseWave(File("kept.wav")).samples);
    EXPECT_EQ(nullptr, Frame().ActiveView());
    EXPECT_EQ("Korvi", Frame().GetTitle());

    // Once more: Exit asks, and Cancel keeps the program and the window.
    KorviView& w = OpenSource(File("take.wav"));
    process(w);
    const std::string dropped = w.Doc().Model().GetDestPath();
    prompter().Clear();
    prompter().QueueAnswer(platform::Answer::Cancel);
    Command(commands::kCmdExit);
    Pump(100);
    ASSERT_EQ(1u, prompter().Questions().size());
    EXPECT_EQ(&w, Frame().ActiveView());
    EXPECT_TRUE(fs::exists(dropped));

    // And No throws the processed file away.
    prompter().Clear();
    prompter().QueueAnswer(platform::Answer::No);
    Command(commands::kCmdCloseSource);
    Pump(200);
    EXPECT_EQ(1u, prompter().Questions().size());
    EXPECT_FALSE(fs::exists(dropped));
    EXPECT_EQ(nullptr, Frame().ActiveView());
    EXPECT_EQ(samples, test::ParseWave(File("take.wav")).samples);
}

TEST_F(Gui, PanesAreDrawnInTheirColours) {
    test::WriteWave(File("quiet.wav"), 1, 8000, std::vector<int16_t>(8000, 0));
    KorviView& v = OpenSource(File("quiet.wav"));
    auto& pane = v.Model().m_source;
    pane.SetSelection(4000, 8000);  // the second quarter of the file
    v.Canvas()->Redraw();
    const wxBitmap& picture = v.Canvas()->Picture();
    wxMemoryDC dc;
    dc.SelectObjectAsSource(picture);
    const auto& f = pane.Frame();
    const int y = f.top + f.Height() / 8;  // clear of the waveform, the grid and the texts
    auto colourAt = [&](int x, int yy) {
        wxColour c;
        dc.GetPixel(x, yy, &c);
        return c;
    };
    // Active pane: the settings' default background and highlight.
    EXPECT_EQ(wxColour(255, 255, 0), colourAt(f.left + f.Width() * 3 / 8 + 3, y));
    EXPECT_EQ(wxColour(255, 255, 192), colourAt(f.left + f.Width() * 3 / 4 + 3, y));
    // Silence is the line across the middle.
    EXPECT_EQ(wxColour(0, 0, 0), colourAt(f.left + f.Width() * 3 / 4 + 3, (f.top + f.bottom) / 2));
    // The destination pane without a file is grey.
    const auto& d = v.Model().m_dest.Frame();
    EXPECT_EQ(wxColour(192, 192, 192), colourAt((d.left + d.right) / 2 + 3, d.top + d.Height() / 8));
}

TEST_F(Gui, FileInfoAndPasteMixDialogs) {
    test::WriteWave(File("mix.wav"), 2, 44100, test::Ramp(44100 * 2, 0, 1));
    KorviView& v = OpenSource(File("mix.wav"));
    auto& pane = v.Model().m_source;

    std::string shownTitle;
    SetDialogDriver([&](wxDialog& d) {
        shownTitle = std::string(d.GetTitle().utf8_str());
        Screenshot("file-info.png");
        return wxID_OK;
    });
    Command(commands::kCmdFileInfo);
    EXPECT_EQ("File Information", shownTitle);

    // Paste Mix with both levels at -6.0 dB halves (near enough) both signals.
    pane.SetSelection(0, 400);
    Command(commands::kCmdCopy);
    const auto before = test::ParseWave(File("mix.wav")).samples;
    SetDialogDriver([&](wxDialog& d) {
        shownTitle = std::string(d.GetTitle().utf8_str());
        static_cast<PasteMixDialog&>(d).SetLevels(-60, -60);
        Screenshot("paste-mix.png");
        return wxID_OK;
    });
    pane.SetSelection(0, 400);
    Command(commands::kCmdPasteMix);
    EXPECT_EQ("Paste Mix Levels", shownTitle);
    const auto after = test::ParseWave(File("mix.wav")).samples;
    ASSERT_EQ(before.size(), after.size());
    const double gain = std::pow(10.0, -6.0 / 20.0);
    for (size_t i = 0; i < 200; i += 37) {
        const double expected = 2 * before[i] * gain;
        EXPECT_NEAR(expected, after[i], 2.0) << i;
    }
    EXPECT_EQ(before[300], after[300]);

    // Cancel leaves the file alone.
    SetDialogDriver([](wxDialog&) { return wxID_CANCEL; });
    Command(commands::kCmdPasteMix);
    EXPECT_EQ(after, test::ParseWave(File("mix.wav")).samples);
}

TEST_F(Gui, ALongEditShowsTheBusyCursorAndEscapeCancelsIt) {
    // 24 MB: many transfer blocks, so the edit pumps the window many times.
    test::WriteWave(File("long.wav"), 2, 44100, test::Noise(12'000'000, 11, 8000));
    const auto original = Bytes(File("long.wav"));
    KorviView& v = OpenSource(File("long.wav"));
    auto& pane = v.Model().m_source;
    Command(commands::kCmdSelectAll);
    Command(commands::kCmdCopy);
    // The copy is announced on the desktop's clipboard, not only inside the program.
    ASSERT_TRUE(wxTheClipboard->Open());
    EXPECT_TRUE(wxTheClipboard->IsSupported(wxDataFormat("audio/x-wav")));
    wxTheClipboard->Close();

    pane.SetSelection(4000, 4000);
    v.Canvas()->SetFocus();
    Pump(100);
    bool busyDuringEdit = false, pumpedDuringEdit = false;
    wxTheApp->CallAfter([&] {
        // Runs from the edit's own pump: the user sees the busy cursor and presses Escape.
        pumpedDuringEdit = App().Running();
        busyDuringEdit = wxIsBusy();
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    Command(commands::kCmdPasteInsert);
    EXPECT_TRUE(pumpedDuringEdit);
    EXPECT_TRUE(busyDuringEdit);
    EXPECT_FALSE(wxIsBusy());
    EXPECT_EQ(original, Bytes(File("long.wav")));

    // The window still takes commands afterwards.
    pane.SetSelection(0, 0);
    Command(commands::kCmdSelectAll);
    EXPECT_EQ(pane.DataLength(), pane.SelEnd());
    EXPECT_FALSE(App().Running());
}

}  // namespace
}  // namespace korvi::gui

int main(int argc, char** argv) {
    using namespace korvi;
    namespace fs = std::filesystem;
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
        std::printf("no X display: skipped\n");
        return 77;
    }
    gui::Session session;
    gui::gSession = &session;
    test::TempDir scratch;
    session.root = scratch.Path();
    session.tempDir = session.root + "/temp";
    session.shots = std::string(KORVI_BINARY_DIR) + "/screenshots";
    fs::create_directories(session.shots);
    fs::create_directories(session.root + "/config");
    setenv("KORVI_CONFIG_DIR", (session.root + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (session.root + "/cache").c_str(), 1);
    // A machine busy with sanitizers can leave more than the toolkit's usual
    // fraction of a second between the two clicks of a simulated double click.
    fs::create_directories(session.root + "/xdg/gtk-3.0");
    std::ofstream(session.root + "/xdg/gtk-3.0/settings.ini") << "[Settings]\ngtk-double-click-time=2000\n";
    setenv("XDG_CONFIG_HOME", (session.root + "/xdg").c_str(), 1);
    // A configured temporary directory that is missing at start-up. Written
    // as plain text: the settings class would start the toolkit's base before
    // the program does, and the program's own start-up would then not be the
    // one that ends it.
    std::ofstream(session.root + "/config/korvi.ini") << "[korvipaths]\nTempPath=" << session.tempDir << "/\n";
    audio::InstallAudio(&session.backend);
    gui::SetPromptOverride(&session.prompter);

    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::printf("the toolkit could not start on this display: skipped\n");
        return 77;
    }
    int failures = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        if (!wxTheApp->CallOnInit()) {
            std::printf("the program did not start\n");
            failures = 1;
        } else {
            session.startupRecords = session.prompter.Records();
            // Tells the test script that the GUI tests really ran on a display.
            if (FILE* ran = std::fopen((std::string(KORVI_BINARY_DIR) + "/gui_display.ran").c_str(), "w")) std::fclose(ran);
            // The tests below need a temporary directory that works.
            fs::create_directories(session.tempDir);
            gui::Pump(300);
            const int rc = RUN_ALL_TESTS();
            failures = static_cast<int>(::testing::UnitTest::GetInstance()->failed_test_count());
            if (rc != 0 && failures == 0) failures = 1;
            gui::App().Frame()->Close(true);
            gui::Pump(200);
        }
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    gui::SetPromptOverride(nullptr);
    return failures;
}

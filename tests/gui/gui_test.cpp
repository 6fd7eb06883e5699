// The desktop program started for real under an X server, without its main
// loop: commands go in as menu events, mouse drags through the input
// simulator, every question through a scripted prompter, sound to a virtual
// device. Results are checked on disk and in the models.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/html/helpctrl.h>
#include <wx/textctrl.h>
#include <wx/choice.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/dnd.h>
#include <wx/docmdi.h>
#include <wx/docview.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "audio/playback.h"
#include "audio/recorder.h"
#include "audio/wave_device.h"
#include "audio/sound_server.h"
#include "audio/virtual_device.h"
#include "document/document.h"
#include "engine/audio_state.h"
#include "gui/app.h"
#include "gui/command_ids.h"
#include "gui/dialogs.h"
#include "gui/doc_view.h"
#include "gui/main_frame.h"
#include "platform/tip_file.h"
#include "platform/preferences_model.h"
#include "gui/playlist_window.h"
#include "gui/record_window.h"
#include "gui/shell_dialogs.h"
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
    // A machine loaded by sanitizers can stretch the two clicks past the
    // toolkit's double-click time; a user would click again, and so do we.
    // The window in front first: the simulated mouse goes to whatever is on top.
    v.GetFrame()->Raise();
    Pump(200);
    wxUIActionSimulator sim;
    for (int attempt = 0; attempt < 6 && pane.SelStart() != 4000; ++attempt) {
        sim.MouseMove(v.Canvas()->ClientToScreen(wxPoint(pane.PixelOf(8000), y)));
        Pump(100);
        sim.MouseDblClick();
        PumpUntil([&] { return pane.SelStart() == 4000; }, 600);
    }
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

TEST_F(Gui, WheelScrollsCtrlWheelZoomsAboutThePointerAndTheContextMenuPlaysFromTheClick) {
    test::WriteWave(File("wheel.wav"), 1, 8000, test::Noise(16000, 7, 9000));
    KorviView& v = OpenSource(File("wheel.wav"));
    auto& pane = v.Model().m_source;
    const auto& f = pane.Frame();
    const int y = (f.top + f.bottom) / 2;
    auto send = [&](wxEventType type, int x, int rotation, bool control) {
        wxMouseEvent e(type);
        e.m_x = x;
        e.m_y = y;
        e.m_wheelRotation = rotation;
        e.m_wheelDelta = 120;
        e.m_controlDown = control;
        e.SetEventObject(v.Canvas());
        v.Canvas()->GetEventHandler()->ProcessEvent(e);
        Pump(30);
    };
    const double bytesPerPixel = 32000.0 / f.Width();

    // Ctrl+wheel towards the user zooms into a quarter of the view about the pointer.
    const int x = f.left + f.Width() * 3 / 4;
    send(wxEVT_MOUSEWHEEL, x, 120, true);
    EXPECT_NEAR(32000.0 * 5 / 8, pane.ViewStart(), 2 * bytesPerPixel);
    EXPECT_NEAR(32000.0 / 4, pane.ViewEnd() - pane.ViewStart(), 2 * bytesPerPixel + 4096);
    // The wheel alone scrolls by a tenth of the view (from a whole frame).
    const uint32_t start = pane.ViewStart(), width = pane.ViewEnd() - pane.ViewStart();
    send(wxEVT_MOUSEWHEEL, x, -120, false);
    EXPECT_EQ((start + width / 10) & ~1u, pane.ViewStart());
    // Ctrl+wheel away from the user goes back to the whole file.
    send(wxEVT_MOUSEWHEEL, x, -120, true);
    EXPECT_EQ(0u, pane.ViewStart());
    EXPECT_EQ(32000u, pane.ViewEnd());

    // A right click remembers where it was; "Play from here" plays from there.
    // The context menu opens in a loop of its own: Escape closes it.
    wxTheApp->CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
    send(wxEVT_RIGHT_UP, x, 0, false);
    const uint32_t here = pane.RightClickPosition();
    EXPECT_NEAR(32000.0 * 3 / 4, here, 2 * bytesPerPixel);
    Command(commands::kCmdPlayFromHere);
    for (int i = 0; i < 100 && engine::gAudioState != engine::kAudioStopped; ++i) Pump(20);
    auto played = gSession->backend.LastOutput();
    ASSERT_NE(nullptr, played);
    const auto file = Bytes(File("wheel.wav"));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 44 + (here & ~1u), file.end()), played->Bytes());
}

TEST_F(Gui, FilesThatAreNoWaveFilesOpenNoWindowWhetherOpenedOrDropped) {
    test::WriteAll(File("notes.wav"), std::vector<uint8_t>(200, 'x'));
    auto whole = test::CanonicalWave(1, 8000, test::Ramp(800));
    test::WriteAll(File("cut.wav"), std::vector<uint8_t>(whole.begin(), whole.begin() + 30));
    auto deep = whole;
    deep[34] = 24;  // bits per sample
    deep[32] = 3;   // block align
    test::WriteAll(File("deep.wav"), deep);
    // A coding neither the wave layer nor the importer knows.
    auto odd = whole;
    odd[20] = 0x34;
    odd[21] = 0x12;
    test::WriteAll(File("odd.wav"), odd);
    ASSERT_EQ(0, ::mkfifo(File("pipe.wav").c_str(), 0600));
    for (const char* name : {"notes.wav", "cut.wav", "odd.wav", "pipe.wav"}) {
        for (bool drop : {false, true}) {
            SCOPED_TRACE(testing::Message() << name << (drop ? " dropped" : " opened"));
            prompter().Clear();
            if (drop) {
                wxArrayString files;
                files.Add(File(name));
                dynamic_cast<wxFileDropTarget*>(Frame().GetDropTarget())->OnDropFiles(10, 10, files);
            } else {
                prompter().QueuePath(File(name));
                Command(commands::kCmdOpenSource);
            }
            Pump(200);
            EXPECT_FALSE(prompter().Messages().empty());
            EXPECT_EQ(nullptr, Frame().ActiveView());
            EXPECT_EQ(0u, App().Docs()->GetDocumentsVector().size());
            EXPECT_EQ("Korvi", Frame().GetTitle());
        }
    }
    EXPECT_EQ(std::vector<uint8_t>(200, 'x'), Bytes(File("notes.wav")));
    // A 24-bit file opens, as a 16-bit working copy, and the user is told.
    for (bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "deep.wav dropped" : "deep.wav opened");
        prompter().Clear();
        if (drop) {
            wxArrayString files;
            files.Add(File("deep.wav"));
            dynamic_cast<wxFileDropTarget*>(Frame().GetDropTarget())->OnDropFiles(10, 10, files);
        } else {
            prompter().QueuePath(File("deep.wav"));
            Command(commands::kCmdOpenSource);
        }
        Pump(200);
        ASSERT_NE(nullptr, Frame().ActiveView());
        EXPECT_EQ(16, test::ParseWave(Frame().ActiveView()->Doc().Model().GetPathName()).bits);
        ASSERT_FALSE(prompter().Messages().empty());
        EXPECT_EQ("Import", prompter().Messages().back().caption);
        App().Docs()->CloseDocuments(true);
        Pump(100);
    }
    EXPECT_EQ(deep, Bytes(File("deep.wav")));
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
    PumpUntil([&] { return Bytes(File("keys.wav")).size() != original.size(); });
    Pump(200);  // time for a second cut, if the key ran twice
    EXPECT_EQ(original.size() - 2000, Bytes(File("keys.wav")).size());
    EXPECT_EQ(1, v.Doc().Model().m_undo.Count());
    sim.Char('z', wxMOD_CONTROL);
    PumpUntil([&] { return Bytes(File("keys.wav")) == original; });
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

    // Looped, the selection plays again each time the device closes, until switched off.
    const size_t opened = gSession->backend.Outputs().size();
    Command(commands::kCmdPlayLooped);
    for (int i = 0; i < 100 && gSession->backend.Outputs().size() < opened + 3; ++i) Pump(20);
    EXPECT_GE(gSession->backend.Outputs().size(), opened + 3);
    Command(commands::kCmdPlayLooped);
    EXPECT_EQ(0, v.Doc().Model().m_bLoopPlay);
    Pump(100);
    EXPECT_EQ(engine::kAudioStopped, static_cast<int>(engine::gAudioState));
    const size_t after = gSession->backend.Outputs().size();
    Pump(200);
    EXPECT_EQ(after, gSession->backend.Outputs().size());
}

TEST_F(Gui, SpacePlaysThroughTheRealSoundDeviceAndThePlayLineFollows) {
    KORVI_REQUIRE_SOUND_SERVER();
    test::SoundServerLock lock;
    audio::InstallAudio(RealAudio());
    struct Restore {
        ~Restore() {
            audio::StopOutput();
            audio::InstallAudio(&gSession->backend);
        }
    } restore;
    if (audio::CountOutputDevices() == 0) GTEST_SKIP() << "the sound server answers but PortAudio lists no devices";
    // Two seconds of stereo at 44.1 kHz: long enough to see the position move
    // on a machine slowed by sanitizers.
    test::WriteWave(File("tone.wav"), 2, 44100, test::Noise(2 * 88200, 4, 3000));
    KorviView& v = OpenSource(File("tone.wav"));
    v.Canvas()->SetFocus();
    Pump(50);
    wxUIActionSimulator().Char(' ');
    bool played = false;
    uint64_t position = 0;
    bool moved = false;
    for (int i = 0; i < 500 && !(played && engine::gAudioState == engine::kAudioStopped); ++i) {
        Pump(20);
        played |= engine::gAudioState == engine::kAudioPlaying;
        const uint64_t p = audio::GetPlayPosition();
        moved |= played && p > position && position > 0;
        position = p;
    }
    EXPECT_TRUE(played);
    EXPECT_TRUE(moved);
    EXPECT_EQ(engine::kAudioStopped, static_cast<int>(engine::gAudioState));
    EXPECT_TRUE(prompter().Messages().empty());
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
    ASSERT_TRUE(pane.AddMarker(2000));  // an eighth of the way in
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
    // A marker: its red line above, its red pentagon over the bottom (above its label).
    const int mx = pane.PixelOf(2000);
    EXPECT_EQ(*wxRED, colourAt(mx, y));
    EXPECT_EQ(*wxRED, colourAt(mx, f.bottom - 16));
    EXPECT_EQ(wxColour(255, 255, 192), colourAt(mx + 12, f.bottom - 16));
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
        // Runs from the edit's own pump: the user sees the busy cursor, clicks
        // and turns the wheel over the pane (which must not move what the edit
        // works on), and presses Escape.
        pumpedDuringEdit = App().Running();
        busyDuringEdit = wxIsBusy();
        const auto& f = pane.Frame();
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOUSEWHEEL}) {
            wxMouseEvent mouse(type);
            mouse.m_x = (f.left + f.right) / 2;
            mouse.m_y = (f.top + f.bottom) / 2;
            mouse.m_wheelRotation = -120;
            mouse.m_wheelDelta = 120;
            mouse.SetEventObject(v.Canvas());
            v.Canvas()->GetEventHandler()->ProcessEvent(mouse);
        }
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    const uint32_t viewStart = pane.ViewStart(), viewEnd = pane.ViewEnd();
    Command(commands::kCmdPasteInsert);
    EXPECT_EQ(4000u, pane.SelStart());
    EXPECT_EQ(4000u, pane.SelEnd());
    EXPECT_EQ(viewStart, pane.ViewStart());
    EXPECT_EQ(viewEnd, pane.ViewEnd());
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

// --- the main window's own dialogs ------------------------------------------------

// Points the program's own files at a folder of the test's for a while.
class ResourceDir {
public:
    explicit ResourceDir(const std::string& dir) { setenv("KORVI_RESOURCE_DIR", dir.c_str(), 1); }
    ~ResourceDir() { unsetenv("KORVI_RESOURCE_DIR"); }
};

TEST_F(Gui, PreferencesRefuseEachValueOutOfRangeAndANewColourRepaintsTheOpenView) {
    test::WriteWave(File("prefs.wav"), 1, 8000, std::vector<int16_t>(8000, 0));
    KorviView& v = OpenSource(File("prefs.wav"));
    const std::string ini = App().Settings().Path();
    const auto before = Bytes(ini);
    struct Bad {
        platform::PreferencesField field;
        const char* value;
        const char* message;
    };
    const Bad bad[] = {
        {platform::PreferencesField::DisplayLimit, "3001", "Please enter an integer between 0 and 3000."},
        {platform::PreferencesField::PreviewBuffers, "1", "Please enter an integer between 2 and 50."},
        {platform::PreferencesField::UndoLevels, "51", "Please enter an integer between 1 and 50."},
        {platform::PreferencesField::Nudge, "0", "Please enter an integer between 1 and 65535."},
        {platform::PreferencesField::Nudge, "many", "Please enter an integer."},
        {platform::PreferencesField::TempPath, "", "The temporary file path cannot be blank."},
    };
    std::vector<std::string> shown;
    SetDialogDriver([&](wxDialog& d) {
        auto& dlg = static_cast<PreferencesDialog&>(d);
        EXPECT_EQ("Preferences", d.GetTitle());
        Screenshot("preferences.png");
        for (const Bad& b : bad) {
            wxTextCtrl* field = dlg.NumberField(b.field);
            const wxString good = field->GetValue();
            field->SetValue(b.value);
            prompter().Clear();
            EXPECT_FALSE(dlg.TryOk()) << b.value;
            shown.push_back(prompter().Messages().empty() ? "" : prompter().Messages()[0].text);
            field->SetValue(good);
        }
        return wxID_CANCEL;
    });
    Command(commands::kCmdPreferences);
    ASSERT_EQ(std::size(bad), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(bad[i].message, shown[i]);
    EXPECT_EQ(before, Bytes(ini));

    // A new background colour: stored, and the open view repaints with it.
    SetDialogDriver([&](wxDialog& d) {
        auto& dlg = static_cast<PreferencesDialog&>(d);
        dlg.SetColours(platform::Colour(200, 220, 255), platform::Colour(0, 200, 0));
        dlg.NumberField(platform::PreferencesField::Nudge)->SetValue("400");
        return dlg.TryOk() ? wxID_OK : wxID_CANCEL;
    });
    Command(commands::kCmdPreferences);
    EXPECT_EQ(200, App().Settings().ReadInt("KORVI", "BkColorR", 0));
    EXPECT_EQ(400, App().Settings().ReadInt("KORVI", "Nudge", 0));
    EXPECT_EQ(400u, App().Options().nudge);
    const wxBitmap& picture = v.Canvas()->Picture();
    wxMemoryDC dc;
    dc.SelectObjectAsSource(picture);
    wxColour c;
    const auto& f = v.Model().m_source.Frame();
    dc.GetPixel(f.left + f.Width() / 2 + 3, f.top + f.Height() / 8, &c);
    EXPECT_EQ(wxColour(0, 200, 0), c);  // the whole file is selected: the highlight
    dc.SelectObject(wxNullBitmap);
    // Back to the colours the other tests expect.
    SetDialogDriver([&](wxDialog& d) {
        auto& dlg = static_cast<PreferencesDialog&>(d);
        dlg.SetColours(platform::Colour(255, 255, 192), platform::Colour(255, 255, 0));
        return dlg.TryOk() ? wxID_OK : wxID_CANCEL;
    });
    Command(commands::kCmdPreferences);
}

TEST_F(Gui, TipOfTheDayStepsThroughTheTipsFileAndWraps) {
    fs::create_directories(File("res"));
    std::ofstream(File("res/Korvitips.txt")) << "; our tips\nFirst tip\n\tnot a tip\nSecond tip\n";
    ResourceDir resources(File("res"));
    std::vector<std::string> seen;
    bool nextEnabled = false, shot = false;
    SetDialogDriver([&](wxDialog& d) {
        auto& tip = static_cast<TipDialog&>(d);
        for (int i = 0; i < 3; ++i) {
            seen.push_back(tip.Tips().Text());
            if (!std::exchange(shot, true)) Screenshot("tip-of-the-day.png");
            tip.NextTip();
        }
        nextEnabled = tip.Tips().NextEnabled();
        return wxID_CANCEL;
    });
    Command(commands::kCmdTipOfTheDay);
    EXPECT_EQ((std::vector<std::string>{"First tip", "Second tip", "First tip"}), seen);
    EXPECT_TRUE(nextEnabled);
    // The next opening goes on with the tip after the last one shown (the
    // driver's last Next showed "Second tip").
    seen.clear();
    Command(commands::kCmdTipOfTheDay);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ("First tip", seen[0]);

    // Without a tips file: the program's message as the tip, and no Next.
    fs::remove(File("res/Korvitips.txt"));
    seen.clear();
    Command(commands::kCmdTipOfTheDay);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(platform::kTipsMissingText, seen[0]);
    EXPECT_FALSE(nextEnabled);
}

TEST_F(Gui, DeviceSelectionWelcomeSplashHelpAndDeleteFiles) {
    // Audio I/O Selection lists the devices by name and keeps the choice.
    std::vector<std::string> inputs;  // the first list: the input devices
    SetDialogDriver([&](wxDialog& d) {
        EXPECT_EQ("Audio I/O Selection", d.GetTitle());
        for (wxWindow* w : d.GetChildren())
            if (auto* choice = dynamic_cast<wxChoice*>(w); choice && inputs.empty())
                for (unsigned i = 0; i < choice->GetCount(); ++i) inputs.emplace_back(choice->GetString(i).utf8_str());
        Screenshot("device-selection.png");
        return wxID_OK;
    });
    Command(commands::kCmdDeviceSelection);
    EXPECT_EQ(std::vector<std::string>{"Virtual Input"}, inputs);
    EXPECT_EQ(0, App().Settings().ReadInt("KORVI", "DevOut", -1));

    // The welcome box's Open File opens a file and points to the filters;
    // its check box is kept.
    test::WriteWave(File("first.wav"), 1, 8000, test::Ramp(800));
    SetDialogDriver([&](wxDialog& d) {
        EXPECT_EQ("Welcome", d.GetTitle());
        for (wxWindow* w : d.GetChildren())
            if (auto* box = dynamic_cast<wxCheckBox*>(w)) box->SetValue(true);
        return static_cast<int>(kWelcomeOpen) + 10000;
    });
    prompter().QueuePath(File("first.wav"));
    App().ShowWelcome();
    Pump(200);
    ASSERT_NE(nullptr, Frame().ActiveView());
    EXPECT_EQ(File("first.wav"), Frame().ActiveView()->Doc().Model().GetPathName());
    ASSERT_FALSE(prompter().Messages().empty());
    EXPECT_EQ("Restore", prompter().Messages().back().caption);
    EXPECT_EQ(0, App().Settings().ReadInt("KORVI", "ShowWiz", 1));
    SetDialogDriver(nullptr);

    // The splash shows over the window and goes at the first click.
    ShowSplash(&Frame());
    Pump(300);
    EXPECT_TRUE(SplashShowing());
    Screenshot("splash.png");
    wxUIActionSimulator sim;
    sim.MouseMove(Frame().GetScreenRect().GetPosition() + Frame().GetSize() / 2);
    Pump(50);
    sim.MouseClick();
    Pump(300);
    EXPECT_FALSE(SplashShowing());

    // The user guide opens at its contents; without it, a message.
    Command(commands::kCmdHelpContents);
    Pump(300);
    ASSERT_NE(nullptr, App().Help());
    ASSERT_NE(nullptr, App().Help()->Controller());
    wxFrame* help = App().Help()->Controller()->GetFrame();
    ASSERT_NE(nullptr, help);
    EXPECT_TRUE(help->IsShown());
    Screenshot("help.png");
    help->Close(true);
    Pump(100);
    {
        fs::create_directories(File("empty"));
        ResourceDir nothing(File("empty"));
        prompter().Clear();
        HelpWindow window;
        EXPECT_FALSE(window.ShowContents());
        ASSERT_EQ(1u, prompter().Messages().size());
        EXPECT_NE(std::string::npos, prompter().Messages()[0].text.find("user guide"));
    }

    // Delete Files: asks, then deletes; the file open in a window stays.
    test::WriteWave(File("old.wav"), 1, 8000, test::Ramp(10));
    prompter().Clear();
    prompter().QueuePaths({File("old.wav")});
    prompter().QueueAnswer(platform::Answer::Yes);
    Command(commands::kCmdDeleteFiles);
    EXPECT_FALSE(fs::exists(File("old.wav")));
    prompter().QueuePaths({File("first.wav")});
    Command(commands::kCmdDeleteFiles);
    EXPECT_TRUE(fs::exists(File("first.wav")));
}

TEST_F(Gui, PlayListEditorAuditionsAndPlaysThroughItsFilesInOrderAndSavesTheList) {
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back(File("track" + std::to_string(i + 1) + ".wav"));
        test::WriteWave(files.back(), 2, 8000, test::Noise(2000 * (i + 1), 20 + i));
    }
    prompter().QueuePath(File("side-a.wls"));
    Command(commands::kCmdOpenPlaylist);
    PlaylistWindow* w = PlaylistWindow::Current();
    ASSERT_NE(nullptr, w);
    prompter().QueuePaths(files);
    auto click = [&](wxWindow* button) {
        wxCommandEvent e(wxEVT_BUTTON, button->GetId());
        e.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(e);
    };
    // "Add Files" is the first button beside the list.
    for (wxWindow* child : w->GetChildren())
        if (auto* b = dynamic_cast<wxButton*>(child); b && b->GetLabel() == "Add Files") click(b);
    ASSERT_EQ(3u, w->List()->GetCount());
    EXPECT_EQ(files[2], std::string(w->List()->GetString(2).utf8_str()));
    EXPECT_EQ("Audition", w->AuditionButton()->GetLabel());
    EXPECT_EQ("Play List", w->PlayListButton()->GetLabel());

    // Audition without a selection asks for one; with one it plays that file.
    prompter().Clear();
    click(w->AuditionButton());
    ASSERT_EQ(1u, prompter().Messages().size());
    EXPECT_EQ("Select a file to audition", prompter().Messages()[0].text);
    const size_t before = gSession->backend.Outputs().size();
    w->Editor().Select(1);
    click(w->AuditionButton());
    EXPECT_EQ("Stop", w->AuditionButton()->GetLabel());
    for (int i = 0; i < 100 && engine::gAudioState != engine::kAudioStopped; ++i) Pump(20);
    Pump(50);
    EXPECT_EQ("Audition", w->AuditionButton()->GetLabel());

    // Play List from the first file: each in turn, then the button says Play List again.
    w->Editor().Select(0);
    click(w->PlayListButton());
    EXPECT_EQ("Stop List", w->PlayListButton()->GetLabel());
    Screenshot("playlist.png");
    for (int i = 0; i < 200 && w->Player().PlayIndex() >= 0; ++i) Pump(20);
    EXPECT_EQ("Play List", w->PlayListButton()->GetLabel());
    const auto outputs = gSession->backend.Outputs();
    ASSERT_EQ(before + 4, outputs.size());
    for (int i = 0; i < 3; ++i) {
        const auto bytes = Bytes(files[static_cast<size_t>(i)]);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 44, bytes.end()), outputs[before + 1 + i]->Bytes()) << i;
    }

    // Save writes the list; Close then asks nothing.
    EXPECT_TRUE(w->SaveList());
    std::vector<document::PlaylistEntry> saved;
    ASSERT_EQ(document::PlaylistRead::Ok, document::ReadPlaylistFile(File("side-a.wls"), saved));
    ASSERT_EQ(3u, saved.size());
    EXPECT_EQ(files[0], saved[0].path);
    EXPECT_EQ(375, saved[2].ms);  // 3000 frames at 8 kHz

    // Export hands the list on as an album: the name given is the album's and
    // its folder's, the extension the format; each file is a numbered track.
    prompter().Clear();
    prompter().QueuePath(File("Evening.flac"));
    prompter().QueueText(std::string("The Quartet"));
    ASSERT_TRUE(w->ExportButton()->IsEnabled());
    click(w->ExportButton());
    for (int i = 0; i < 3; ++i) {
        const std::string track = File("Evening/0" + std::to_string(i + 1) + " track" + std::to_string(i + 1) + ".flac");
        ASSERT_EQ(0, test::RunCommand("flac -s -d -f -o " + File("back.wav") + " " + test::ShellQuote(track) + " 2>&1"));
        EXPECT_EQ(test::ParseWave(files[static_cast<size_t>(i)]).samples, test::ParseWave(File("back.wav")).samples);
        std::string tags;
        ASSERT_EQ(0, test::RunCommand("metaflac --export-tags-to=- " + test::ShellQuote(track), &tags));
        for (const std::string& want : {"title=track" + std::to_string(i + 1), std::string("album=Evening"),
                                       std::string("artist=The Quartet"), "tracknumber=" + std::to_string(i + 1)})
            EXPECT_NE(std::string::npos, tags.find(want)) << want << " in " << tags;
    }
    ASSERT_EQ(1u, prompter().Messages().size());
    EXPECT_EQ("3 tracks were exported to " + File("Evening"), prompter().Messages()[0].text);

    prompter().Clear();
    EXPECT_TRUE(w->CloseList());
    Pump(50);
    EXPECT_TRUE(prompter().Questions().empty());
    EXPECT_EQ(nullptr, PlaylistWindow::Current());
}

TEST_F(Gui, RecordFileRecordsReRecordsAppendingSavesAndOpensTheTake) {
    // The virtual input plays a ramp; each device opening starts it again.
    // Delivered at the pace of a real device, so a take has a length.
    gSession->backend.Config().signal = [](uint64_t i) { return static_cast<int16_t>(i % 20000); };
    gSession->backend.Config().pace = audio::Pace::RealTime;
    struct Restore {
        ~Restore() {
            gSession->backend.Config().signal = nullptr;
            gSession->backend.Config().pace = audio::Pace::AtOnce;
        }
    } restore;
    Command(commands::kCmdRecordFile);
    RecordWindow* w = RecordWindow::Current();
    ASSERT_NE(nullptr, w);
    EXPECT_EQ("Record File", w->GetTitle());
    Frame().UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(Frame().GetMenuBar()->IsChecked(ToWxId(commands::kCmdRecordFile)));

    auto takeFor = [&](int ms) {
        w->Press(RecordWindow::kRecord);
        EXPECT_EQ("Stop", w->ButtonOf(RecordWindow::kRecord)->GetLabel());
        EXPECT_EQ(engine::kAudioRecording, static_cast<int>(engine::gAudioState));
        // A few buffers at least, however slowly a loaded machine delivers them.
        EXPECT_TRUE(PumpUntil([] {
            auto input = gSession->backend.LastInput();
            return input && !input->closed && input->Bytes().size() >= 3 * 8192;
        }));
        Pump(ms);
    };
    takeFor(300);
    Screenshot("record.png");
    w->Press(RecordWindow::kStop);
    EXPECT_EQ("Re-Record", w->ButtonOf(RecordWindow::kRecord)->GetLabel());
    EXPECT_TRUE(w->ButtonOf(RecordWindow::kSave)->IsShown());
    const std::string temp = w->Model().TempName();
    const size_t first = test::ParseWave(temp).samples.size();
    ASSERT_GT(first, 0u);
    takeFor(200);
    w->Press(RecordWindow::kStop);
    const auto take = test::ParseWave(temp);
    ASSERT_TRUE(take.ok);
    ASSERT_GT(take.samples.size(), first);
    // Both takes are the device's signal from its start, one after the other.
    for (size_t i = 0; i < take.samples.size(); i += 997) {
        const size_t at = i < first ? i : i - first;
        ASSERT_EQ(static_cast<int16_t>(at % 20000), take.samples[i]) << i;
    }

    prompter().QueuePath(File("take.wav"));
    w->Press(RecordWindow::kSave);
    Pump(300);
    EXPECT_EQ(nullptr, RecordWindow::Current());
    EXPECT_FALSE(fs::exists(temp));
    ASSERT_NE(nullptr, Frame().ActiveView());
    EXPECT_EQ(File("take.wav"), Frame().ActiveView()->Doc().Model().GetPathName());
    EXPECT_EQ(take.samples, test::ParseWave(File("take.wav")).samples);
}

TEST_F(Gui, RecordFileTakesWhatPlaysIntoTheSoundServer) {
    KORVI_REQUIRE_SOUND_SERVER();
    test::SoundServerLock lock;
    audio::InstallAudio(RealAudio());
    struct Restore {
        ~Restore() {
            audio::StopRecording();
            audio::InstallAudio(&gSession->backend);
        }
    } restore;
    if (audio::CountInputDevices() == 0) GTEST_SKIP() << "the sound server answers but PortAudio lists no inputs";
    Command(commands::kCmdRecordFile);
    RecordWindow* w = RecordWindow::Current();
    ASSERT_NE(nullptr, w);
    // A 1 kHz tone into the null sink, whose monitor is what we record.
    const std::string tone = File("tone.wav");
    ASSERT_EQ(0, test::RunCommand("sox -n -r 44100 -c 2 -b 16 " + test::ShellQuote(tone) +
                                  " synth 3 sine 1000 vol 0.5 2>/dev/null"));
    w->Press(RecordWindow::kRecord);
    const int player = test::RunCommand("(paplay " + test::ShellQuote(tone) + " >/dev/null 2>&1 &)");
    EXPECT_EQ(0, player);
    Pump(2000);
    w->Press(RecordWindow::kStop);
    const auto take = test::ParseWave(w->Model().TempName());
    ASSERT_TRUE(take.ok);
    // The loudest half second of the take holds the tone.
    double best = 0;
    const size_t window = 44100;  // half a second of stereo
    for (size_t start = 0; start + window <= take.samples.size(); start += window / 2) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i) sum += double(take.samples[i]) * take.samples[i];
        best = std::max(best, std::sqrt(sum / window));
    }
    EXPECT_GT(best, 2000.0);  // a 0.5 sine is about 11,600 RMS; silence is 0
    prompter().QueueAnswer(platform::Answer::Yes);  // discard the take
    w->Press(RecordWindow::kClose);
    Pump(100);
    EXPECT_EQ(nullptr, RecordWindow::Current());
}


TEST_F(Gui, OtherFormatsOpenAsWorkingCopiesAndTheDestinationExportsWithTagsAndACueSheet) {
    // A 24-bit FLAC at 48 kHz, made by SoX: the wave layer refuses it, so a
    // 16-bit working copy is opened in its place and the user told so.
    const std::string flac = File("concert.flac");
    ASSERT_EQ(0, test::RunCommand("sox -D -n -r 48000 -b 24 -c 2 " + flac + " synth 1 sine 440 vol 0.5 2>&1"));
    ASSERT_EQ(0, test::RunCommand("sox -D " + flac + " -b 16 " + File("ref.wav") + " 2>&1"));
    KorviView& v = OpenSource(flac);
    const std::string copy = v.Doc().Model().GetPathName();
    EXPECT_EQ(gSession->tempDir + "/concert.wav", copy);
    const auto imported = test::ParseWave(copy);
    const auto reference = test::ParseWave(File("ref.wav"));
    EXPECT_EQ(16, imported.bits);
    EXPECT_EQ(48000u, imported.rate);
    ASSERT_EQ(reference.samples.size(), imported.samples.size());
    int worst = 0;
    for (size_t i = 0; i < imported.samples.size(); ++i)
        worst = std::max(worst, std::abs(imported.samples[i] - reference.samples[i]));
    EXPECT_LE(worst, 1);
    const auto messages = prompter().Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ("Import", messages.back().caption);
    EXPECT_NE(std::string::npos, messages.back().text.find("Signed 24 bit PCM")) << messages.back().text;
    EXPECT_NE(std::string::npos, messages.back().text.find(copy)) << messages.back().text;

    // The destination, exported as FLAC with the tags typed in.
    auto& doc = v.Doc().Model();
    ASSERT_TRUE(doc.EnsureDestination());
    const auto processed = test::Noise(2 * 4800, 3, 9000);
    test::WriteWave(doc.GetDestPath(), 2, 48000, processed);
    doc.UpdateAllViews();
    Pump(50);
    prompter().QueuePath(File("out.flac"));
    for (const char* text : {"Encore", "The Band", "Live", "7"}) prompter().QueueText(std::string(text));
    Command(commands::kCmdExportDestination);
    ASSERT_EQ(0, test::RunCommand("flac -s -d -o " + File("back.wav") + " " + File("out.flac") + " 2>&1"));
    EXPECT_EQ(processed, test::ParseWave(File("back.wav")).samples);
    std::string tags;
    ASSERT_EQ(0, test::RunCommand("metaflac --export-tags-to=- " + File("out.flac"), &tags));
    for (const char* want : {"title=Encore", "artist=The Band", "album=Live", "tracknumber=7"})
        EXPECT_NE(std::string::npos, tags.find(want)) << want << " in " << tags;

    // Markers of the destination go into the file it is saved as, where other
    // programs see them as cue points, and come back when it opens as a source.
    v.Model().m_dest.AddMarker(4 * 1200);
    v.Model().m_dest.AddMarker(4 * 3000);
    prompter().QueuePath(File("kept.wav"));
    Command(commands::kCmdSaveDestinationAs);
    ASSERT_EQ(File("kept.wav"), doc.GetDestPath());
    SF_INFO sfinfo{};
    SNDFILE* sf = sf_open(File("kept.wav").c_str(), SFM_READ, &sfinfo);
    ASSERT_NE(nullptr, sf);
    SF_CUES cues{};
    EXPECT_EQ(SF_TRUE, sf_command(sf, SFC_GET_CUE, &cues, sizeof cues));
    sf_close(sf);
    ASSERT_EQ(2u, cues.cue_count);
    EXPECT_EQ(1200u, cues.cue_points[0].sample_offset);
    EXPECT_EQ(3000u, cues.cue_points[1].sample_offset);
    EXPECT_EQ(processed, test::ParseWave(File("kept.wav")).samples);
    KorviView& kept = OpenSource(File("kept.wav"));
    ASSERT_NE(&v, &kept);
    const auto& keptMarkers = kept.Model().m_source.Markers();
    ASSERT_EQ(2u, keptMarkers.size());
    EXPECT_EQ(4u * 1200, keptMarkers[0].position);
    EXPECT_EQ(4u * 3000, keptMarkers[1].position);
    App().Docs()->CloseDocument(&kept.Doc(), true);
    Pump(100);
    static_cast<wxDocMDIChildFrame*>(v.GetFrame())->Activate();
    Pump(100);
    ASSERT_EQ(&v, Frame().ActiveView());

    // The source pane's markers, as a CUE sheet beside its file.
    v.Model().m_bSourceActive = 1;
    auto& pane = v.Model().ActivePane();
    pane.AddMarker(48000 * 4 / 4);        // 0.25 s
    pane.AddMarker(48000 * 4 * 3 / 5);    // 0.6 s
    Command(commands::kCmdWriteCueSheet);
    std::string breaks;
    ASSERT_EQ(0, test::RunCommand("cuebreakpoints " + gSession->tempDir + "/concert.cue", &breaks));
    EXPECT_EQ("0:00.18\n0:00.45\n", breaks);  // 0.25 s and 0.6 s in 1/75 s frames
    // Read back, the markers sit at the starts of those CD frames.
    pane.ClearMarkers();
    prompter().QueuePath(gSession->tempDir + "/concert.cue");
    Command(commands::kCmdReadCueSheet);
    ASSERT_EQ(2u, pane.Markers().size());
    EXPECT_EQ(18u * 640 * 4, pane.Markers()[0].position);  // 640 sample frames a CD frame at 48 kHz
    EXPECT_EQ(45u * 640 * 4, pane.Markers()[1].position);

    // Resample: a copy at 44.1 kHz opens as a source of its own.
    prompter().QueueText(std::string("44100"));
    Command(commands::kCmdResample);
    Pump(200);
    KorviView* r = Frame().ActiveView();
    ASSERT_NE(nullptr, r);
    ASSERT_NE(&v, r);
    const auto resampled = test::ParseWave(r->Doc().Model().GetPathName());
    EXPECT_EQ(44100u, resampled.rate);
    EXPECT_NEAR(2.0 * 44100, static_cast<double>(resampled.samples.size()), 2);
    Screenshot("formats_resampled.png");

    // Working copies go with their windows: the resampled one as it was made
    // without a question, the imported one, changed in place, when the user agrees.
    const std::string resampledCopy = r->Doc().Model().GetPathName();
    prompter().Clear();
    App().Docs()->CloseDocument(&r->Doc(), true);
    Pump(100);
    EXPECT_FALSE(fs::exists(resampledCopy));
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_TRUE(prompter().Questions().empty());
    fs::last_write_time(copy, fs::last_write_time(copy) + std::chrono::seconds(2));
    prompter().QueueAnswer(platform::Answer::Yes);
    App().Docs()->CloseDocument(&v.Doc(), true);
    Pump(100);
    EXPECT_FALSE(fs::exists(copy));
    const auto asked = prompter().Questions();
    ASSERT_FALSE(asked.empty());
    EXPECT_NE(std::string::npos, asked.back().text.find(copy)) << asked.back().text;
    EXPECT_TRUE(fs::exists(File("kept.wav")));
    EXPECT_TRUE(fs::exists(flac));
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
    // No welcome box or tip at start-up: they would wait for an answer.
    std::ofstream(session.root + "/config/korvi.ini") << "[korvipaths]\nTempPath=" << session.tempDir
                                                      << "/\n[KORVI]\nShowWiz=0\n[Tip]\nStartUp=1\n";
    audio::InstallAudio(&session.backend);
    gui::SetPromptOverride(&session.prompter);

    int wxArgc = 2;
    char noSplash[] = "--no-splash";
    char* wxArgv[] = {argv[0], noSplash, nullptr};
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

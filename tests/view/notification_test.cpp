// What panes and views tell their listeners: selection and marker changes
// with the file they belong to, and settings the window draws with.
#include <gtest/gtest.h>

#include <functional>

#include "document/document.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "platform/temp_name.h"
#include "support/test_support.h"
#include "view/wave_view.h"

namespace korvi::view {
namespace {

using document::DocumentChange;
// Bits of DocumentChange::what for a selection change and a markers change.
constexpr unsigned kSel = DocumentChange::kSelection, kMarks = DocumentChange::kMarkers;

TEST(PaneChanges, EachChangeIsToldOnceAndNonChangesNotAtAll) {
    test::TempDir dir;
    platform::ScriptedPrompter prompter;
    test::WriteWave(dir.File("p.wav"), 1, 44100, test::Noise(50000, 4));
    CWavePane pane;
    pane.SetFrame({0, 0, 1000, 200});
    std::vector<DocumentChange> heard;
    // Subscribed before Load, so the load's own selection change is heard; sub is held until the
    // test ends.
    auto sub = pane.Subscribe([&](const DocumentChange& c) { heard.push_back(c); });
    ASSERT_TRUE(pane.Load(prompter, dir.File("p.wav"), true));  // 0..1 becomes the whole file
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].what, kSel);
    // 50000 mono 16-bit samples are 100000 data bytes, so the whole-file selection ends at 100000.
    EXPECT_EQ(heard[0].end, 100000u);

    struct Case {
        const char* name;
        std::function<void()> act;
        unsigned what;  // 0: nothing told
        uint32_t start, end;
    };
    // The cases act in order on one pane, each starting from what the previous one left. Moving
    // the start to 5000, past the end at 3000, reports the ordered pair 3000..5000. An end of
    // 200000 is cut to the 100000 data bytes. Marker cases still report the unchanged selection.
    // Selecting around 9000 gives 8000 up to the file's end, bounded by the marker moved to 8000.
    const Case cases[] = {
        {"select", [&] { pane.SetSelection(1000, 3000); }, kSel, 1000, 3000},
        {"same selection", [&] { pane.SetSelection(1000, 3000); }, 0, 0, 0},
        {"start past end", [&] { pane.SetSelStart(5000); }, kSel, 3000, 5000},
        {"clamped to the data", [&] { pane.SetSelEnd(200000); }, kSel, 5000, 100000},
        {"add a marker", [&] { pane.AddMarker(4000); }, kMarks, 5000, 100000},
        {"move it", [&] { pane.MoveMarker(0, 8000); }, kMarks, 5000, 100000},
        {"move it nowhere", [&] { pane.MoveMarker(0, 8000); }, 0, 0, 0},
        {"select around it", [&] { pane.SelectAround(pane.PixelOf(9000)); }, kSel, 8000, 100000},
        {"markers to selection", [&] { pane.SetMarkersToSelection(); }, kMarks, 8000, 100000},
        {"clear markers", [&] { pane.ClearMarkers(); }, kMarks, 8000, 100000},
        {"clear again", [&] { pane.ClearMarkers(); }, 0, 0, 0},
        {"reset", [&] { pane.Reset(); }, kSel, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        c.act();
        // what 0 means the action must reach no listener at all.
        if (c.what == 0) {
            EXPECT_TRUE(heard.empty());
            continue;
        }
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].what, c.what);
        // A pane outside any view tags its changes with File::Both.
        EXPECT_EQ(heard[0].file, DocumentChange::File::Both);
        EXPECT_EQ(heard[0].start, c.start);
        EXPECT_EQ(heard[0].end, c.end);
    }
    // A pane reset keeps its listeners.
    heard.clear();
    // The subscription made before Reset still hears the reload.
    ASSERT_TRUE(pane.Load(prompter, dir.File("p.wav"), true));
    EXPECT_EQ(heard.size(), 1u);
    // The file shrank behind the pane's back: the next refresh clamps the selection.
    test::WriteWave(dir.File("p.wav"), 1, 44100, test::Noise(10000, 4));
    heard.clear();
    // 10000 samples are 20000 bytes, so a selection ending at 100000 is cut to 20000 and reported
    // once.
    pane.Refresh(prompter);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].what, kSel);
    EXPECT_EQ(heard[0].end, 20000u);
}

class ViewFixture : public ::testing::Test {
protected:
    // Temporary files go to the scratch directory; s.wav is mono and d.wav stereo, 20000 samples
    // each.
    ViewFixture() {
        platform::SetTempDirectory(dir.Path());
        test::WriteWave(dir.File("s.wav"), 1, 44100, test::Noise(20000, 1));
        test::WriteWave(dir.File("d.wav"), 2, 44100, test::Noise(20000, 2));
        EXPECT_TRUE(doc.OnOpenDocument(dir.File("s.wav")));
    }
    // Members are built in declaration order: dir before settings names a file in it, and host
    // before doc is built on it.
    test::TempDir dir;
    platform::ScriptedPrompter prompter;
    platform::IniFile settings{dir.File("korvi.ini")};
    document::DocumentHost host{prompter, settings, nullptr, nullptr, nullptr, nullptr};
    document::CMirelDoc doc{host};
};

TEST_F(ViewFixture, PaneChangesNameTheFileOfThePane) {
    CWaveView view(doc, prompter, settings);
    ASSERT_TRUE(view.OnInitialUpdate());
    // The queued path answers the document's prompt for a destination file.
    prompter.QueuePath(dir.File("d.wav"));
    doc.OnOpenDestination();
    std::vector<DocumentChange> heard;
    auto sub = view.OnPaneChanged([&](const DocumentChange& c) { heard.push_back(c); });
    view.m_source.SetSelection(100, 200);
    view.m_dest.AddMarker(300);
    // Each pane tags its change with its role: the source's selection first, then the
    // destination's marker.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].file, DocumentChange::File::Source);
    EXPECT_EQ(heard[0].what, kSel);
    EXPECT_EQ(heard[1].file, DocumentChange::File::Destination);
    EXPECT_EQ(heard[1].what, kMarks);
}

TEST_F(ViewFixture, OpenWindowsFollowTheSettingsAsTheyAreWritten) {
    CWaveView view(doc, prompter, settings);
    const ViewSettings defaults;
    EXPECT_EQ(view.Settings(), defaults);
    EXPECT_EQ(defaults.background, (Colour{255, 255, 192}));
    EXPECT_EQ(defaults.highlight, (Colour{255, 255, 0}));
    EXPECT_EQ(defaults.nudge, 100);
    int told = 0;
    auto sub = view.OnSettingsChanged([&] { ++told; });
    // The settings dialog writes through its own object for the same file.
    platform::IniFile dialog(settings.Path());
    // Each write through a second IniFile on the same path notifies the view once, three writes in
    // all.
    EXPECT_TRUE(dialog.WriteInt("KORVI", "BkColorG", 10));
    EXPECT_TRUE(dialog.WriteInt("KORVI", "Nudge", 2352));
    EXPECT_TRUE(dialog.WriteInt("KORVI", "ShowDestPeak", 0));
    EXPECT_EQ(told, 3);
    // BkColorG 10 replaces only the green part of the default background.
    EXPECT_EQ(view.Settings().background, (Colour{255, 10, 192}));
    EXPECT_EQ(view.Settings().nudge, 2352);
    // ShowDestPeak 0 turns off showDest only; showSource keeps its default.
    EXPECT_FALSE(view.Settings().showDest);
    EXPECT_TRUE(view.Settings().showSource);
    // Nothing the view draws with: nothing to tell.
    EXPECT_TRUE(dialog.WriteString("KORVI", "LastPath", "/x"));
    // Rewriting Nudge with the value it already holds, writing a key the view does not use, and
    // writing another file all leave told at 3.
    EXPECT_TRUE(dialog.WriteInt("KORVI", "Nudge", 2352));
    platform::IniFile other(dir.File("other.ini"));
    EXPECT_TRUE(other.WriteInt("KORVI", "FgColorR", 1));
    EXPECT_EQ(told, 3);
    // Deleting a key counts as a change and brings back the default background.
    EXPECT_TRUE(dialog.DeleteKey("KORVI", "BkColorG"));
    EXPECT_EQ(told, 4);
    EXPECT_EQ(view.Settings().background, defaults.background);
}

}  // namespace
}  // namespace korvi::view

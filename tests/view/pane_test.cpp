#include "view/wave_pane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "document/document.h"
#include "platform/event_loop.h"
#include "platform/temp_name.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "support/test_support.h"
#include "view/wave_view.h"
#include "wavefile/summary.h"

namespace korvi::view {
namespace {

using platform::ScriptedPrompter;

class Pane : public ::testing::Test {
protected:
    // A file of `bytes` data bytes loaded into the pane, frame 1024 pixels wide from x = 100.
    void Load(uint32_t bytes, int channels = 1) {
        test::WriteWave(dir.File("p.wav"), channels, 44100, test::Noise(bytes / 2, 3));
        pane.SetFrame({100, 10, 1124, 210});
        ASSERT_TRUE(pane.Load(prompter, dir.File("p.wav"), true));
    }
    test::TempDir dir;
    ScriptedPrompter prompter;
    CWavePane pane;
};

TEST_F(Pane, LoadSelectsAndSummarisesTheWholeFile) {
    Load(200000, 2);
    EXPECT_EQ("Stereo, 44.1kHz", pane.InfoText());
    EXPECT_EQ(0u, pane.SelStart());
    EXPECT_EQ(200000u, pane.SelEnd());
    EXPECT_EQ(4097u, pane.Summary().size());
    // The whole file is shown to its end: 100,000 values in windows of
    // 100000 / 4096 = 24.4, rounded up to 25, give 4000 values to draw.
    EXPECT_EQ(200000u, pane.ViewEnd());
    EXPECT_EQ(4000u, pane.DrawCount());
    EXPECT_TRUE(pane.WholeSummaryValid());
    // Half a second of stereo: 44,100 values in windows of 11 (10.8 rounded up),
    // 4009 whole ones and a partial last one.
    Load(88200, 2);
    EXPECT_EQ(88200u, pane.ViewEnd());
    EXPECT_EQ(4010u, pane.DrawCount());
    EXPECT_NE(0, pane.Summary()[4009]);
    EXPECT_EQ(0, pane.Summary()[4010]);
    EXPECT_EQ("Mono, 11.0kHz", PaneInfoText(1, 11025));
    EXPECT_FALSE(pane.Load(prompter, dir.File("missing.wav"), true));
    EXPECT_EQ("File Error", prompter.Messages().back().caption);
}

TEST_F(Pane, WholeFileSummaryIsReusedOnlyWhenItCoversTheFile) {
    Load(4096 * 2 * 10);  // windows divide the file exactly
    EXPECT_TRUE(pane.WholeSummaryValid());
    auto whole = pane.Summary();
    // Change the file behind the pane's back: an unforced refresh of the whole view reuses the cache...
    test::WriteWave(dir.File("p.wav"), 1, 44100, std::vector<int16_t>(40960, 9));
    pane.Refresh(prompter, 0, pane.DataLength(), false);
    EXPECT_EQ(whole, pane.Summary());
    // ...a forced one reads the file.
    pane.Refresh(prompter, 0, pane.DataLength(), true);
    EXPECT_EQ(9, pane.Summary()[0]);
    // Without the show flag nothing is read and the summary is empty.
    ASSERT_TRUE(pane.Load(prompter, dir.File("p.wav"), false));
    pane.Refresh(prompter, 100, 0, true);
    EXPECT_EQ(81920u, pane.ViewEnd());
    for (auto v : pane.Summary()) ASSERT_EQ(0, v);
}

TEST_F(Pane, ViewsInsideWhatTheWholeSummaryReadAreNotReadAgain) {
    // Each view summarised from the kept bytes must equal a summary read from the file.
    auto expectAsRead = [&](uint32_t s, uint32_t e) {
        SCOPED_TRACE(testing::Message() << "view " << s << ".." << e);
        const unsigned long reads = pane.SummaryReads();
        pane.Refresh(prompter, s, e, false);
        EXPECT_EQ(reads, pane.SummaryReads());
        std::vector<int16_t> direct(pane.Summary().size(), 0);
        uint32_t bytes = 0, rate = 0, vs = s, ve = e;
        int channels = 0;
        ASSERT_EQ(0, wavefile::GetWaveInfo(&prompter, dir.File("p.wav"), bytes, channels, rate, direct.data(),
                                           static_cast<int>(direct.size()) - 1, vs, ve));
        EXPECT_EQ(direct, pane.Summary());
        EXPECT_EQ(vs, pane.ViewStart());
        EXPECT_EQ(ve, pane.ViewEnd());
    };
    for (int channels : {1, 2}) {
        const unsigned long before = pane.SummaryReads();
        Load(200000, channels);
        EXPECT_EQ(before + 1, pane.SummaryReads());
        for (auto [s, e] : {std::pair<uint32_t, uint32_t>{1000, 150000}, {0, 40000}, {80000, 200000}, {123, 4567},
                            {0, 0}, {199990, 200000}})
            expectAsRead(s, e);
    }

    // A display limit cuts the whole-file summary short: views inside what it
    // read need nothing more, views past it are read.
    const uint32_t limit = wavefile::gDisplayLimitBytes;
    wavefile::gDisplayLimitBytes = 50000;
    Load(400000);
    const unsigned long reads = pane.SummaryReads();
    expectAsRead(1000, 40000);
    pane.Refresh(prompter, 100000, 150000, false);
    EXPECT_EQ(reads + 1, pane.SummaryReads());
    wavefile::gDisplayLimitBytes = limit;

    // After the file changed under a view (an edit refreshes with force),
    // going back to the whole file reads it again.
    Load(200000);
    test::WriteWave(dir.File("p.wav"), 1, 44100, std::vector<int16_t>(100000, 9));
    pane.Refresh(prompter, 1000, 5000, true);
    pane.Refresh(prompter, 0, pane.DataLength(), false);
    EXPECT_EQ(9, pane.Summary()[0]);
    EXPECT_EQ(9, pane.Summary()[pane.DrawCount() - 1]);
}

TEST_F(Pane, PositionsAndPixels) {
    Load(100000);
    pane.SetView(1000, 11240);  // 10240 bytes over 1024 pixels: 10 bytes a pixel
    struct Case { uint32_t p; int x; };
    for (Case c : {Case{1000, 100}, Case{1004, 100}, Case{1005, 101}, Case{11240, 1124}, Case{11241, 1124},
                   Case{999, 100}, Case{4000, 400}}) {
        EXPECT_EQ(c.x, pane.PixelOf(c.p)) << c.p;
    }
    struct Back { int x; uint32_t p; };
    for (Back b : {Back{99, 1000}, Back{100, 1000}, Back{101, 1010}, Back{1124, 11240}, Back{1125, 11240},
                   Back{399, 3990}}) {
        EXPECT_EQ(b.p, pane.PositionOf(b.x)) << b.x;
    }
    pane.SetSelection(4000, 4005);
    EXPECT_EQ(std::make_pair(400, 402), pane.SelectionPixels());
    pane.SetSelection(200000, 300000);
    EXPECT_EQ(100000u, pane.SelStart());  // clamped to the data
}

TEST_F(Pane, StrokesOrJoinedLine) {
    // A stereo view of 200,000 bytes in 1024 pixels draws strokes (1024 < 1562); 60,000 bytes a line.
    Load(400000, 2);
    pane.SetView(0, 200000);
    EXPECT_FALSE(pane.DrawsJoinedLine());
    pane.SetView(0, 60000);
    EXPECT_TRUE(pane.DrawsJoinedLine());
    EXPECT_EQ(4096u, pane.DrawCount());
    pane.SetView(0, 100);
    EXPECT_EQ(50u, pane.DrawCount());
}

TEST_F(Pane, ZoomHistoryKeepsFiveViews) {
    Load(4096 * 2 * 100);
    std::vector<std::pair<uint32_t, uint32_t>> views;
    for (int i = 0; i < 5; ++i) {
        views.push_back({pane.ViewStart(), pane.ViewEnd()});
        pane.SetSelection(pane.ViewStart() + 8192, pane.ViewEnd() - 8192);
        pane.ZoomIn(prompter);
        EXPECT_EQ(pane.SelStart(), pane.ViewStart());
    }
    EXPECT_EQ(5u, pane.ZoomHistory().size());
    // A sixth zoom replaces the newest saved view.
    const auto fifth = std::make_pair(pane.ViewStart(), pane.ViewEnd());
    pane.SetSelection(pane.ViewStart() + 8192, pane.ViewEnd() - 8192);
    pane.ZoomIn(prompter);
    EXPECT_EQ(5u, pane.ZoomHistory().size());
    views[4] = fifth;
    for (int i = 4; i >= 0; --i) {
        pane.ZoomOut(prompter);
        EXPECT_EQ(views[static_cast<size_t>(i)].first, pane.ViewStart()) << i;
        EXPECT_EQ(views[static_cast<size_t>(i)].second, pane.ViewEnd()) << i;
    }
    pane.SetView(5000, 9000);
    pane.ZoomOut(prompter);  // history empty: the whole file
    EXPECT_EQ(0u, pane.ViewStart());
    EXPECT_EQ(pane.DataLength(), pane.ViewEnd());
    EXPECT_EQ(1, pane.VerticalZoom());
}

TEST_F(Pane, ZoomBox) {
    Load(102400);  // 100 bytes a pixel; the windows divide the file exactly
    EXPECT_EQ(102400u, pane.ViewEnd());
    pane.SetRightClickPosition(500);
    pane.ZoomIn(prompter, Rect{200, 60, 300, 110});
    EXPECT_EQ(10000u, pane.SelStart());
    EXPECT_EQ(20000u, pane.SelEnd());
    EXPECT_EQ(10000u, pane.ViewStart());
    EXPECT_EQ(18192u, pane.ViewEnd());  // whole windows of 2 values
    EXPECT_EQ(4, pane.VerticalZoom());   // 200 x 1 / 50
    EXPECT_EQ(-25, pane.VerticalOffset());  // 25 + 60 - 100 - 10
    EXPECT_EQ(0u, pane.RightClickPosition());
}

TEST_F(Pane, Scrolling) {
    // Widths that are whole windows of the summary, so views keep their width.
    Load(204800);
    pane.Refresh(prompter, 81920, 122880, true);
    pane.Scroll(prompter, ScrollCode::LineRight);
    EXPECT_EQ(86016u, pane.ViewStart());
    EXPECT_EQ(126976u, pane.ViewEnd());
    pane.Scroll(prompter, ScrollCode::PageRight);
    pane.Scroll(prompter, ScrollCode::PageRight);
    EXPECT_EQ(163840u, pane.ViewStart());  // page right at the end keeps [length - width, length)
    EXPECT_EQ(204800u, pane.ViewEnd());
    // The thumb at 95 %: where the width no longer fits the view ends at the
    // data's end and keeps it; a page left then moves by that width, 10240.
    pane.Scroll(prompter, ScrollCode::Thumb, 9500);
    EXPECT_EQ(194560u, pane.ViewStart());
    EXPECT_EQ(204800u, pane.ViewEnd());
    pane.Scroll(prompter, ScrollCode::PageLeft);
    EXPECT_EQ(184320u, pane.ViewStart());
    pane.Rewind(prompter);
    EXPECT_EQ(0u, pane.ViewStart());
    EXPECT_EQ(8192u, pane.ViewEnd());
    EXPECT_EQ(0, pane.ScrollThumb());
    pane.FastForward(prompter);
    EXPECT_EQ(196608u, pane.ViewStart());
    EXPECT_EQ(9600, pane.ScrollThumb());

    for (int i = 0; i < 40; ++i) pane.ScrollOffset(VScrollCode::PageDown);
    EXPECT_EQ(32000, pane.VerticalOffset());
    pane.ScrollOffset(VScrollCode::LineUp);
    EXPECT_EQ(31000, pane.VerticalOffset());
    pane.ScrollZoom(VScrollCode::LineUp);
    EXPECT_EQ(1, pane.VerticalZoom());
    for (int i = 0; i < 20; ++i) pane.ScrollZoom(VScrollCode::LineDown);
    EXPECT_EQ(10, pane.VerticalZoom());
    pane.ScrollZoom(VScrollCode::Thumb, 100);
    EXPECT_EQ(100, pane.VerticalZoom());
}

TEST_F(Pane, MouseGrabsMarkersFirstAndSwapsDraggedEdges) {
    Load(102400);  // 100 bytes a pixel, frame from x = 100
    pane.SetSelection(20000, 40000);         // pixels 300 and 500
    pane.AddMarker(20500);                   // pixel 305
    // Within 8 pixels of both a marker and the selection start: the marker.
    auto t = pane.HitTest(302, false);
    EXPECT_EQ(DragTarget::Marker, t.kind);
    EXPECT_EQ(0, t.marker);
    EXPECT_EQ(DragTarget::SelStart, pane.HitTest(296, false).kind);
    EXPECT_EQ(DragTarget::SelEnd, pane.HitTest(507, false).kind);
    EXPECT_EQ(DragTarget::Band, pane.HitTest(400, false).kind);
    EXPECT_EQ(DragTarget::ZoomBox, pane.HitTest(400, true).kind);
    // Dragging the start past the end: the old end becomes the start.
    pane.FinishDrag({DragTarget::SelStart, -1}, 600);
    EXPECT_EQ(40000u, pane.SelStart());
    EXPECT_EQ(50000u, pane.SelEnd());
    pane.FinishDrag({DragTarget::SelEnd, -1}, 150);
    EXPECT_EQ(5000u, pane.SelStart());
    EXPECT_EQ(40000u, pane.SelEnd());
    pane.AddMarker(30000);
    pane.FinishDrag({DragTarget::Marker, 0}, 650);  // the marker at 20500 moves past the other
    EXPECT_EQ(30000u, pane.Markers()[0].position);
    EXPECT_EQ(55000u, pane.Markers()[1].position);
    pane.SelectBand(450, 250);
    EXPECT_EQ(15000u, pane.SelStart());
    EXPECT_EQ(35000u, pane.SelEnd());
    pane.SelectAround(400);
    EXPECT_EQ(0u, pane.SelStart());
    EXPECT_EQ(30000u, pane.SelEnd());
    pane.ClearMarkers();
    pane.SelectAround(400);
    EXPECT_EQ(0u, pane.SelStart());
    EXPECT_EQ(102400u, pane.SelEnd());
}

TEST(PaneText, Times) {
    EXPECT_EQ("00:00:01.500", PaneTimeText(264600, 2, 88200 / 2));
    EXPECT_EQ("01:05:00.250", PaneTimeText(62404000, 1, 8000));
}

// A pane whose summaries pump the window's events: a cancel handled there
// leaves the file loaded with an incomplete picture, read again next time.
TEST_F(Pane, ACancelledSummaryIsIncompleteAndReadAgain) {
    platform::QueueEventLoop loop;
    bool cancel = false;
    const wavefile::SummaryPump pump{&loop, &cancel};
    pane.SetSummaryPump(&pump);
    pane.Reset();  // the pump stays with the pane
    loop.Post([&] { cancel = true; });
    test::WriteWave(dir.File("p.wav"), 1, 44100, test::Noise(100000, 3));
    pane.SetFrame({100, 10, 1124, 210});
    ASSERT_TRUE(pane.Load(prompter, dir.File("p.wav"), true));
    EXPECT_TRUE(pane.SummaryCancelled());
    EXPECT_FALSE(pane.WholeSummaryValid());
    EXPECT_EQ(pane.InfoText(), "Mono, 44.1kHz");
    EXPECT_EQ(pane.DataLength(), 200000u);
    EXPECT_TRUE(std::all_of(pane.Summary().begin(), pane.Summary().end(), [](int16_t v) { return v == 0; }));
    EXPECT_TRUE(prompter.Records().empty());

    cancel = false;
    pane.Refresh(prompter, 0, pane.DataLength(), false);  // not forced: nothing valid to reuse
    EXPECT_FALSE(pane.SummaryCancelled());
    CWavePane plain;
    plain.SetFrame({100, 10, 1124, 210});
    ASSERT_TRUE(plain.Load(prompter, dir.File("p.wav"), true));
    EXPECT_EQ(pane.Summary(), plain.Summary());
    EXPECT_EQ(pane.ViewEnd(), plain.ViewEnd());
    EXPECT_EQ(pane.WholeSummaryValid(), plain.WholeSummaryValid());
}

// --- the two panes together ------------------------------------------------------

TEST(WaveView, DestinationFollowsTheSourceInSyncMode) {
    test::TempDir dir;
    ScriptedPrompter prompter;
    platform::IniFile settings(dir.File("korvi.ini"));
    platform::SetTempDirectory(dir.Path());
    document::DocumentHost host{prompter, settings, nullptr, nullptr, nullptr, nullptr};
    test::WriteWave(dir.File("mono.wav"), 1, 44100, test::Noise(100000, 1));
    test::WriteWave(dir.File("stereo.wav"), 2, 44100, test::Noise(200000, 2));
    document::CMirelDoc doc(host);
    ASSERT_TRUE(doc.OnOpenDocument(dir.File("mono.wav")));
    CWaveView view(doc, prompter, settings);
    std::vector<std::string> status;
    view.status = [&](const std::string& s) { status.push_back(s); };
    ASSERT_TRUE(view.OnInitialUpdate());
    EXPECT_EQ((std::vector<std::string>{"Please wait, building peak waveform display...", "Ready"}), status);
    prompter.QueuePath(dir.File("stereo.wav"));
    doc.OnOpenDestination();
    ASSERT_TRUE(view.m_dest.HasFile());
    view.m_source.SetSelection(20000, 60000);
    view.ZoomIn();
    EXPECT_EQ(20000u, view.m_source.ViewStart());
    EXPECT_EQ(56864u, view.m_source.ViewEnd());  // whole windows of 9 values
    // Twice the channels: twice the bytes.
    EXPECT_EQ(40000u, view.m_dest.ViewStart());
    EXPECT_EQ(113728u, view.m_dest.ViewEnd());
    doc.OnSyncFiles();
    view.ZoomOut();
    EXPECT_EQ(40000u, view.m_dest.ViewStart());
    // A destination that cannot be read is dropped by the document.
    test::WriteAll(dir.File("junk.wav"), {1, 2, 3, 4});
    prompter.QueuePath(dir.File("junk.wav"));
    doc.OnOpenDestination();
    EXPECT_EQ("", doc.GetDestPath());
    EXPECT_FALSE(view.m_dest.HasFile());
}

}  // namespace
}  // namespace korvi::view

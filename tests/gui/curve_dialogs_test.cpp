// The dialogs around the curve editor in the running program: points dragged
// with the mouse, the drawn curve checked pixel by pixel, and OK or Run
// compared byte for byte with korvi-batch given the same values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <wx/bitmap.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "effects/change_speed.h"
#include "engine/audio_state.h"
#include "engine/run_state.h"
#include "gui/curve_dialogs.h"
#include "dialog_support.h"

namespace korvi::gui {
namespace {

using namespace commands;

// The control drawn into a bitmap, as its paint handler draws it.
wxImage Render(const CurveEditorControl& c) {
    const wxSize size = c.GetClientSize();
    wxBitmap bitmap(size);
    wxMemoryDC dc(bitmap);
    c.Draw(dc, size);
    dc.SelectObject(wxNullBitmap);
    static int n = 0;
    bitmap.SaveFile(wxString::Format("/tmp/x/render%d.png", n++), wxBITMAP_TYPE_PNG);
    return bitmap.ConvertToImage();
}
// A line passes within a pixel of (x, y).
bool DarkNear(const wxImage& img, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= img.GetWidth() || py >= img.GetHeight()) continue;
            if (img.GetRed(px, py) < 110 && img.GetGreen(px, py) < 110 && img.GetBlue(px, py) < 110) return true;
        }
    return false;
}
bool White(const wxImage& img, int x, int y) {
    return img.GetRed(x, y) > 240 && img.GetGreen(x, y) > 240 && img.GetBlue(x, y) > 240;
}
bool Green(const wxImage& img, int x, int y) {
    return img.GetRed(x, y) < 60 && img.GetGreen(x, y) > 200 && img.GetBlue(x, y) < 60;
}

// Where a value is drawn and what a pixel means, worked out here from the
// area and the range: left + width * x / 1000, bottom - height * (y - low) /
// (high - low), and back the smallest value drawn at a pixel.
struct Axes {
    graphs::PixelRect a;
    int low, high;
    int Px(int x) const { return a.left + a.Width() * x / 1000; }
    int Py(int y) const { return a.bottom - static_cast<int>(static_cast<long long>(a.Height()) * (y - low) / (high - low)); }
    int X(int px) const {
        const long long k = std::clamp(px, a.left, a.right) - a.left;
        return static_cast<int>((k * 1000 + a.Width() - 1) / a.Width());
    }
    int Y(int py) const {
        const long long k = a.bottom - std::clamp(py, a.top, a.bottom);
        return low + static_cast<int>((k * (high - low) + a.Height() - 1) / a.Height());
    }
};

// The Bezier of the points' pixels at a quarter of its way: weights 27, 27,
// 9 and 1 over 64 (clear of the dotted middle line).
wxPoint BezierQuarter(const Axes& ax, const graphs::CurvePoints& p) {
    auto at = [](int a, int b, int c, int d) { return static_cast<int>(std::lround((27.0 * a + 27.0 * b + 9.0 * c + d) / 64)); };
    return {at(ax.Px(p[0].x), ax.Px(p[1].x), ax.Px(p[2].x), ax.Px(p[3].x)),
            at(ax.Py(p[0].y), ax.Py(p[1].y), ax.Py(p[2].y), ax.Py(p[3].y))};
}

std::string DB(int hundredths) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", hundredths / 100.0);
    return text;
}

class CurveDialogs : public DialogTest {
protected:
    // Presses the left button at from, moves in steps to to, releases.
    void Drag(CurveEditorControl& c, wxPoint from, wxPoint to) {
        c.GetParent()->Raise();
        Pump(100);
        wxUIActionSimulator sim;
        const wxPoint a = c.ClientToScreen(from), b = c.ClientToScreen(to);
        sim.MouseMove(a);
        Pump(50);
        sim.MouseDown();
        EXPECT_TRUE(PumpUntil([&] { return c.Dragging() >= 0; })) << "no point grabbed at " << from.x << "," << from.y;
        for (int i = 1; i <= 5; ++i) {
            sim.MouseMove(a + (b - a) * i / 5);
            Pump(20);
        }
        Pump(100);
        sim.MouseUp();
        EXPECT_TRUE(PumpUntil([&] { return c.Dragging() < 0; }));
        Pump(50);
    }
};

TEST_F(CurveDialogs, GainChangeCurveDraggedOnTheGraphAppliesWhatKorviBatchApplies) {
    const auto samples = test::Noise(4000, 3, 12000);
    test::WriteWave(File("fade.wav"), 1, 8000, samples);
    test::WriteWave(File("batch.wav"), 1, 8000, samples);
    const auto original = Bytes(File("fade.wav"));
    OpenSource(File("fade.wav"));
    Command(kCmdSelectAll);
    int start = 0, stop = 0;
    graphs::CurvePoints points{};
    bool shown = false;
    SetDialogDriver([&](wxDialog& dialog) {
        auto& d = dynamic_cast<FadeDialog&>(dialog);
        shown = true;
        EXPECT_EQ("Gain Change", d.GetTitle());
        EXPECT_TRUE(d.StartLevel().Edit()->IsEnabled());
        Select(d.GainRange(), 2);  // +/-10 dB
        Type(d.StartLevel(), "-2.50");
        Type(d.StopLevel(), "1.00");
        EXPECT_EQ(" -2.50", d.StartLevel().Edit()->GetValue());
        // Curve: the inner points on the line between the levels, integer arithmetic.
        Choose(d.ShapeRadio(2));
        EXPECT_EQ((graphs::CurvePoint{250, -250 + 350 / 4}), d.Model().Points()[1]);
        EXPECT_EQ((graphs::CurvePoint{750, -250 + 3 * 350 / 4}), d.Model().Points()[2]);
        Pump(200);

        CurveEditorControl& g = *d.Graph();
        const Axes ax{g.Area(), -1000, 1000};
        const wxPoint to2(ax.a.left + ax.a.Width() * 6 / 10, ax.a.top + ax.a.Height() / 4);
        Drag(g, {ax.Px(250), ax.Py(-250 + 350 / 4)}, to2);
        EXPECT_EQ((graphs::CurvePoint{ax.X(to2.x), ax.Y(to2.y)}), d.Model().Points()[1]);
        // The end point keeps its x and sets the stop level, which its pair shows.
        const wxPoint to4(ax.a.right + 40, ax.a.top + ax.a.Height() * 3 / 4);
        Drag(g, {ax.Px(1000), ax.Py(100)}, to4);
        EXPECT_EQ((graphs::CurvePoint{1000, ax.Y(to4.y)}), d.Model().Points()[3]);
        EXPECT_EQ(ax.Y(to4.y), d.Model().StopLevel());
        EXPECT_EQ(ax.Y(to4.y), d.StopLevel().Value());

        // The drawn curve passes through the Bezier's middle; the markers are green.
        points = d.Model().Points();
        const wxImage img = Render(g);
        const wxPoint mid = BezierQuarter(ax, points);
        EXPECT_TRUE(DarkNear(img, mid.x, mid.y)) << mid.x << "," << mid.y;
        EXPECT_TRUE(Green(img, ax.Px(1000) - 3, ax.Py(points[3].y)));
        EXPECT_TRUE(Green(img, ax.Px(points[1].x), ax.Py(points[1].y)));
        start = d.Model().StartLevel();
        stop = d.Model().StopLevel();
        d.SetReturnCode(wxID_NONE);
        d.OnOk();
        return d.GetReturnCode();
    });
    Command(kCmdGainChange);
    ASSERT_TRUE(shown);
    std::string log;
    ASSERT_EQ(0, test::RunBatch("edit --yes gain " + test::ShellQuote(File("batch.wav")) + " 0 0 " + DB(start) + " " +
                                    DB(stop) + " 11 " + DB(points[1].y) + " " + DB(points[2].y),
                                test::BatchSetting{}, &log))
        << log;
    EXPECT_NE(original, Bytes(File("fade.wav")));
    EXPECT_EQ(Bytes(File("batch.wav")), Bytes(File("fade.wav")));
}

TEST_F(CurveDialogs, FadeInOpensWithItsLevelsFixedAndDrawsTheExponentialRise) {
    test::WriteWave(File("in.wav"), 1, 8000, test::Noise(2000, 4, 12000));
    const auto before = Bytes(File("in.wav"));
    OpenSource(File("in.wav"));
    Command(kCmdSelectAll);
    bool shown = false;
    SetDialogDriver([&](wxDialog& dialog) {
        auto& d = dynamic_cast<FadeDialog&>(dialog);
        shown = true;
        EXPECT_EQ("Fade In", d.GetTitle());
        for (SliderEditPair* pair : {&d.StartLevel(), &d.StopLevel()}) {
            EXPECT_FALSE(pair->Edit()->IsEnabled());
            EXPECT_FALSE(pair->Slider()->IsEnabled());
        }
        EXPECT_EQ("-100.00", d.StartLevel().Edit()->GetValue());
        EXPECT_EQ(-10000, d.Model().StartLevel());
        EXPECT_EQ(0, d.Model().StopLevel());
        // In +/-10 dB the ends are held to it, then shown at their levels
        // again once the range reaches them.
        Select(d.GainRange(), 2);
        EXPECT_EQ(-1000, d.Model().Points()[0].y);
        Select(d.GainRange(), 0);  // +20/-100 dB
        EXPECT_EQ(-10000, d.Model().Points()[0].y);
        Choose(d.ShapeRadio(1));  // Logarithmic
        Pump(200);
        const Axes ax{d.Graph()->Area(), -10000, 2000};
        const wxImage img = Render(*d.Graph());
        // Sampled every 10 of 1000 across: its last sample before the end
        // point, and the end point's marker.
        const double y990 = -10000 + 10000 * std::exp(10 * 990 / 1000.0) / std::exp(10.0);
        EXPECT_TRUE(DarkNear(img, ax.Px(990), ax.Py(static_cast<int>(y990))));
        EXPECT_TRUE(Green(img, ax.Px(1000) - 3, ax.Py(0)));
        EXPECT_TRUE(Green(img, ax.Px(0) + 3, ax.Py(-10000) - 1));
        // At 40 % it is still near the bottom, not on a straight line.
        EXPECT_TRUE(White(img, ax.Px(400), ax.Py(-6000)));
        EXPECT_TRUE(DarkNear(img, ax.Px(400), ax.Py(static_cast<int>(-10000 + 10000 * std::exp(-6.0)))));
        Screenshot("fade-in.png");
        // The radios set the levels and their controls as the commands do.
        Choose(d.FadeTypeRadio(1));
        EXPECT_EQ(0, d.Model().StartLevel());
        EXPECT_EQ(-10000, d.Model().StopLevel());
        EXPECT_FALSE(d.StopLevel().Edit()->IsEnabled());
        // A preset brings its fade type back with the title and the controls.
        prompter().QueueText("Out");
        Click(d.FindWindow(kIdSavePreset));
        Choose(d.FadeTypeRadio(2));
        EXPECT_TRUE(d.StopLevel().Edit()->IsEnabled());
        SelectPreset(d, "Default");
        EXPECT_EQ("Gain Change", d.GetTitle());
        EXPECT_TRUE(d.StopLevel().Edit()->IsEnabled());
        SelectPreset(d, "Out");
        EXPECT_EQ("Fade Out", d.GetTitle());
        EXPECT_FALSE(d.StopLevel().Edit()->IsEnabled());
        EXPECT_EQ("-100.00", d.StopLevel().Edit()->GetValue());
        EXPECT_TRUE(d.ShapeRadio(1)->GetValue());
        return wxID_CANCEL;
    });
    Command(kCmdFadeIn);
    ASSERT_TRUE(shown);
    EXPECT_EQ(before, Bytes(File("in.wav")));
}

TEST_F(CurveDialogs, ChangeSpeedCurveDraggedInTheEditorRunsAsKorviBatchAndFollowsThePreview) {
    test::WriteWave(File("speed.wav"), 1, 8000, test::Noise(6000, 5, 15000));
    KorviView& v = OpenSource(File("speed.wav"));
    Command(kCmdChangeSpeed);
    auto* d = dynamic_cast<ChangeSpeedDialog*>(EffectDialog::Find(kCmdChangeSpeed));
    ASSERT_NE(nullptr, d);
    EXPECT_EQ("Change Speed", d->GetTitle());
    Select(d->PitchRange(), 1);  // +/-10 %
    Type(d->Starting(), "5.00");
    Type(d->Ending(), "-3.00");
    Choose(d->ShapeRadio(0));
    ASSERT_EQ(500, d->Model().Starting());
    ASSERT_EQ(-300, d->Model().Ending());
    Pump(200);
    CurveEditorControl& e = *d->Editor();
    const Axes ax{e.Area(), -1000, 1000};

    // The style buttons switch the drawn curve: the straight line's middle,
    // then the Bezier's, which lies apart from it.
    graphs::CurvePoints p = d->Model().EditorPoints();
    const wxPoint bezierQuarter = BezierQuarter(ax, p);
    // The straight line at the same column.
    const wxPoint lineAtQuarter(bezierQuarter.x, ax.Py(500) + (ax.Py(-300) - ax.Py(500)) * (bezierQuarter.x - ax.Px(0)) /
                                                               (ax.Px(1000) - ax.Px(0)));
    ASSERT_GT(std::abs(lineAtQuarter.y - bezierQuarter.y), 3);
    wxImage img = Render(e);
    EXPECT_TRUE(DarkNear(img, lineAtQuarter.x, lineAtQuarter.y));
    EXPECT_FALSE(DarkNear(img, bezierQuarter.x, bezierQuarter.y));
    Choose(d->ShapeRadio(1));
    img = Render(e);
    EXPECT_TRUE(DarkNear(img, bezierQuarter.x, bezierQuarter.y));
    EXPECT_FALSE(DarkNear(img, lineAtQuarter.x, lineAtQuarter.y));

    // An inner handle moves freely inside; an end point sets Ending.
    const wxPoint to2(ax.a.left + ax.a.Width() * 4 / 10, ax.a.top + ax.a.Height() / 5);
    Drag(e, {ax.Px(p[1].x), ax.Py(p[1].y)}, to2);
    EXPECT_EQ(ax.Y(to2.y), d->Model().Inner(0).y);
    EXPECT_EQ(ax.X(to2.x), d->Model().Inner(0).x);
    const wxPoint to4(ax.a.right - 30, ax.a.top + ax.a.Height() * 2 / 3);
    Drag(e, {ax.Px(1000), ax.Py(-300)}, to4);
    EXPECT_EQ(ax.Y(to4.y), d->Model().Ending());
    EXPECT_EQ(ax.Y(to4.y), d->Ending().Value());
    EXPECT_EQ(500, d->Model().Starting());
    p = d->Model().EditorPoints();
    img = Render(e);
    const wxPoint mid = BezierQuarter(ax, p);
    EXPECT_TRUE(DarkNear(img, mid.x, mid.y));
    EXPECT_TRUE(Green(img, ax.Px(p[1].x), ax.Py(p[1].y)));
    Screenshot("change-speed.png");

    // Run: the bytes korvi-batch writes with the same values, then the
    // warning that sync mode now lines up no more.
    prompter().Clear();
    Click(d->FindWindow(wxID_OK));
    Pump(200);
    const auto inner0 = d->Model().Inner(0), inner1 = d->Model().Inner(1);
    const std::string values = "500," + std::to_string(d->Model().Ending()) + ",1," + std::to_string(inner0.x) + "," +
                               std::to_string(inner0.y) + "," + std::to_string(inner1.x) + "," +
                               std::to_string(inner1.y) + ",1";
    const std::string out = File("batch-speed.wav");
    std::string log;
    ASSERT_EQ(0, test::RunBatch("apply change-speed --values " + values + " --yes " + test::ShellQuote(File("speed.wav")) +
                                    " " + test::ShellQuote(out),
                                test::BatchSetting{}, &log))
        << log;
    const std::string dest = v.Doc().Model().GetDestPath();
    ASSERT_FALSE(dest.empty());
    EXPECT_EQ(Bytes(out), Bytes(dest));
    ASSERT_EQ(1u, prompter().Messages().size());
    EXPECT_EQ(effects::kSyncLengthWarning, prompter().Messages()[0].text);

    // A looping preview hears Starting moved at once.
    ASSERT_TRUE(App().Settings().WriteInt("KORVI", "LoopPreview", 1));
    auto& backend = gSession->backend;
    backend.Config().pace = audio::Pace::Manual;
    int heard = 0;
    bool stopped = false;
    ticker_ = std::make_unique<wxTimer>();
    ticker_->Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (stopped || engine::gAudioState != engine::kAudioPlaying || !backend.LastOutput()) return;
        backend.Consume(4096);
        const auto played = backend.LastOutput()->Bytes().size();
        if (!heard && played >= 4 * 8192) {
            Type(d->Starting(), "8.00");
            heard = engine::P(1);
        } else if (heard && played >= 8 * 8192) {
            stopped = true;
            EXPECT_FALSE(d->CloseButton());  // only stops the preview
        }
    });
    ticker_->Start(2);
    Click(d->FindWindow(kIdPreview));
    ticker_->Stop();
    EXPECT_EQ(800, heard);
    EXPECT_EQ(engine::kAudioStopped, engine::gAudioState);

    // Run pressed while the file plays only stops it: nothing to warn about.
    prompter().Clear();
    Command(kCmdPlay);
    ASSERT_TRUE(PumpUntil([] { return engine::gAudioState == engine::kAudioPlaying; }));
    Click(d->FindWindow(wxID_OK));
    Pump(100);
    EXPECT_EQ(engine::kAudioStopped, engine::gAudioState);
    EXPECT_TRUE(prompter().Messages().empty());
}

}  // namespace
}  // namespace korvi::gui

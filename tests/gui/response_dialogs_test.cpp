// The paragraphic equalizer's graph dragged with the mouse, and the spectrum
// analyzer fed by playback: model values against values worked out from the
// pixels, runs against korvi-batch, and the drawings read back pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <wx/timer.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/radiobox.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "engine/audio_state.h"
#include "gui/paragraphic_dialog.h"
#include "gui/response_graph_control.h"
#include "gui/spectrum_window.h"
#include "dialog_support.h"
#include "platform/settings.h"

namespace korvi::gui {
namespace {

using namespace commands;

// The window drawn into a bitmap of its size, as its paint handler draws it.
wxImage Render(ResponseGraphControl& graph) {
    const wxSize size = graph.GetClientSize();
    wxBitmap bitmap(size);
    {
        wxMemoryDC dc(bitmap);
        graph.Draw(dc);
    }
    return bitmap.ConvertToImage();
}

wxColour At(const wxImage& image, int x, int y) {
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// The trace's colour, or a blend of it with the black plot where a steep
// segment is smoothed; never the grey grid.
bool Yellow(const wxColour& c) {
    return c.Red() > 80 && c.Green() > 80 && c.Blue() < 40 && std::abs(c.Red() - c.Green()) < 40;
}

std::vector<int16_t> Tone(size_t frames, double hz, uint32_t rate, double amplitude) {
    std::vector<int16_t> v(frames);
    for (size_t i = 0; i < frames; ++i) v[i] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * hz * i / rate));
    return v;
}

std::string List(const std::vector<double>& values) {
    std::string s;
    char item[40];
    for (double v : values) {
        std::snprintf(item, sizeof item, "%.17g", v);
        s += (s.empty() ? "" : ",") + std::string(item);
    }
    return s;
}

class ResponseDialogs : public DialogTest {
protected:
    void TearDown() override {
        if (ticker_) ticker_->Stop();
        audio::StopOutput();
        if (auto* w = SpectrumWindow::Current()) w->CloseWindow();
        DialogTest::TearDown();
    }
    ParagraphicDialog& OpenParagraphic() {
        Command(kCmdParagraphicEq);
        auto* d = dynamic_cast<ParagraphicDialog*>(EffectDialog::Find(kCmdParagraphicEq));
        if (!d) throw std::runtime_error("no Paragraphic Equalizer");
        return *d;
    }
    std::vector<uint8_t> Batch(const std::string& args, const std::string& source) {
        return BatchApply("paragraphic-eq " + args, source);
    }
    // Presses at a window's pixel, moves in steps to another and lets go.
    void DragOn(wxWindow& w, wxPoint from, wxPoint to) {
        wxUIActionSimulator sim;
        sim.MouseMove(w.ClientToScreen(from));
        Pump(50);
        sim.MouseDown();
        Pump(50);
        for (int i = 1; i <= 6; ++i) {
            sim.MouseMove(w.ClientToScreen(from + (to - from) * i / 6));
            Pump(20);
        }
        sim.MouseUp();
        Pump(100);
    }
};

TEST_F(ResponseDialogs, DraggingAParagraphicNodeSetsItsBandAndTheRunIsKorviBatchs) {
    const uint32_t rate = 44100;
    test::WriteWave(File("take.wav"), 1, rate, test::Noise(30000, 7, 5000));
    KorviView& v = OpenSource(File("take.wav"));
    ParagraphicDialog& d = OpenParagraphic();
    EXPECT_EQ("Paragraphic Equalizer", d.GetTitle());
    // Opening: ten bands from 20 Hz in octaves, band 0 shown.
    EXPECT_EQ(10, d.FilterCount()->GetValue());
    EXPECT_EQ("20", d.FreqEdit()->GetValue());
    EXPECT_EQ("0.00", d.AmpEdit()->GetValue());
    EXPECT_EQ("  1.00", d.Octaves().Edit()->GetValue());
    EXPECT_EQ(rate, d.Rate());
    d.Raise();
    Pump(200);

    auto& graph = d.Graph();
    const auto& g = graph.Geometry();
    ASSERT_EQ(10, g.NodeCount());
    const graphs::PixelRect plot = g.Plot();
    const graphs::Point node = g.NodePixel(5);  // 640 Hz at 0 dB
    EXPECT_EQ(node.y, static_cast<int>(std::lround(plot.bottom - plot.Height() / 2.0)));
    const wxPoint to(node.x + 60, node.y - plot.Height() / 5);
    DragOn(graph, wxPoint(node.x, node.y), to);
    ASSERT_TRUE(PumpUntil([&] { return d.Model().SelectedBand() == 5 && graph.Dragging() < 0; }, 3000));

    // The pixel the pointer ended on, through the axes' own definitions.
    const double decades = std::log10(rate / 2.0) - 1;
    const double wantF = std::pow(10.0, 1 + (to.x - plot.left) * decades / plot.Width());
    const double wantDb = -20 + (plot.bottom - to.y) * 40.0 / plot.Height();
    const auto& band = d.Model().GetBand(5);
    EXPECT_NEAR(band.frequency, wantF, wantF * 1e-9);
    EXPECT_NEAR(20 * std::log10(band.amplitude), wantDb, 1e-9);
    EXPECT_GT(wantDb, 7.0);  // about a fifth of the height up from 0 dB
    EXPECT_EQ(wxString::Format("%d", static_cast<int>(wantF)), d.FreqEdit()->GetValue());
    EXPECT_EQ(wxString::Format("%.2f", wantDb), d.AmpEdit()->GetValue());
    EXPECT_EQ(to.x, g.NodePixel(5).x);
    EXPECT_EQ(to.y, g.NodePixel(5).y);

    // Drawn: the curve passes through the node's own pixel (blue over the
    // green square), which is otherwise filled; the other nodes are green.
    const wxImage image = Render(graph);
    EXPECT_EQ(wxColour(0, 0, 255), At(image, to.x, to.y));
    EXPECT_EQ(wxColour(0, 255, 0), At(image, to.x - 3, to.y - 3));
    const graphs::Point quiet = g.NodePixel(2);
    EXPECT_EQ(wxColour(0, 255, 0), At(image, quiet.x - 2, quiet.y - 2));
    EXPECT_EQ(wxColour(255, 255, 255), At(image, to.x, plot.top + 3));  // white plot above the peak
    Screenshot("paragraphic-equalizer.png");

    // Run: the bytes korvi-batch writes for the same bands.
    Click(d.FindWindow(wxID_OK));
    std::vector<double> amps, octaves, freqs;
    for (int i = 0; i < 10; ++i) {
        amps.push_back(d.Model().GetBand(i).amplitude);
        octaves.push_back(d.Model().GetBand(i).bandwidth);
        freqs.push_back(d.Model().GetBand(i).frequency);
    }
    const std::string bands =
        "--band-amp " + List(amps) + " --band-octaves " + List(octaves) + " --band-freq " + List(freqs);
    const auto dest = Bytes(v.Doc().Model().GetDestPath());
    EXPECT_EQ(Batch("--values 0,5,0,10 " + bands, File("take.wav")), dest);
    EXPECT_NE(Bytes(File("take.wav")), dest);

    // Saved as a preset the band data go with it ("%g", six digits): Reset
    // Levels, then the preset brings the band back, node and all, and its
    // run is the one korvi-batch makes of the preset.
    prompter().QueueText("Boost");
    Click(d.FindWindow(kIdSavePreset));
    Click(d.FindWindow(1466));
    EXPECT_EQ(1.0, d.Model().GetBand(5).amplitude);
    EXPECT_EQ(node.y, g.NodePixel(5).y);
    auto* combo = dynamic_cast<wxChoice*>(d.FindWindow(kIdPresetCombo));
    Select(combo, combo->FindString("Boost"));
    EXPECT_NEAR(d.Model().GetBand(5).frequency, wantF, wantF * 1e-5);
    EXPECT_EQ(to.y, g.NodePixel(5).y);
    Click(d.FindWindow(wxID_OK));
    EXPECT_EQ(Batch("--preset Boost", File("take.wav")), Bytes(v.Doc().Model().GetDestPath()));
    // Deleted, its band entries stay behind empty and "Default" is selected
    // (without an entry of its own it changes nothing).
    prompter().QueueAnswer(platform::Answer::Yes);
    Click(d.FindWindow(kIdDeletePreset));
    EXPECT_EQ("Default", combo->GetStringSelection());
    const platform::IniFile ini(Config() + "/KorviPresets.INI");
    EXPECT_FALSE(ini.HasKey("ParametricSet", "Boost"));
    EXPECT_TRUE(ini.HasKey("ParametricSet_freq", "Boost"));
    EXPECT_EQ("", ini.ReadString("ParametricSet_freq", "Boost", "x"));
    EXPECT_TRUE(prompter().Messages().empty());
}

// A node moved while a looping preview plays is heard within the queued
// buffers and one block: before it the flat bands leave the source as it is.
TEST_F(ResponseDialogs, ANodeMovedDuringALoopingPreviewIsHeardAtOnce) {
    const auto source = test::Noise(5 * 4096, 12, 8000);
    test::WriteWave(File("loop.wav"), 1, 44100, source);
    OpenSource(File("loop.wav"));
    ASSERT_TRUE(App().Settings().WriteInt("KORVI", "LoopPreview", 1));
    ParagraphicDialog& d = OpenParagraphic();
    uint64_t movedAt = 0;
    bool stopped = false;
    ManualPlayback([&](uint64_t played) {
        if (!movedAt && played >= 16 * 8192) {
            movedAt = played;
            d.Graph().onNodeDrag(5, 1000, 12);  // a drag step, as the graph reports it
        } else if (movedAt && played >= movedAt + 20 * 8192) {
            stopped = !d.CloseButton();  // only stops the preview
            return false;
        }
        return true;
    });
    Click(d.FindWindow(kIdPreview));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(1000.0, d.Model().GetBand(5).frequency);
    const auto bytes = gSession->backend.LastOutput()->Bytes();
    ASSERT_GT(bytes.size(), movedAt + 10 * 8192);
    auto at = [&](uint64_t i) { return static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)); };
    for (uint64_t i = 0; i < movedAt; i += 2)
        ASSERT_LE(std::abs(at(i) - source[(i / 2) % source.size()]), 1) << "byte " << i;
    size_t differ = 0;
    for (uint64_t i = movedAt + 8 * 8192; i + 1 < bytes.size(); i += 2)
        differ += std::abs(at(i) - source[(i / 2) % source.size()]) > 1;
    EXPECT_GT(differ, (bytes.size() - movedAt - 8 * 8192) / 4);
    ASSERT_TRUE(App().Settings().WriteInt("KORVI", "LoopPreview", 0));
}

TEST_F(ResponseDialogs, FewerFiltersTypedValuesTheOverloadLightAndTheActiveRate) {
    test::WriteWave(File("a.wav"), 1, 44100, test::Noise(20000, 1, 6000));
    test::WriteWave(File("b.wav"), 2, 16000, test::Noise(8000, 2, 3000));
    KorviView& v = OpenSource(File("a.wav"));
    ParagraphicDialog& d = OpenParagraphic();
    Command(kCmdSpectrumAnalyzer);
    SpectrumWindow* w = SpectrumWindow::Current();
    ASSERT_NE(nullptr, w);
    d.FilterCount()->SetValue(3);
    wxSpinEvent e(wxEVT_SPINCTRL, d.FilterCount()->GetId());
    e.SetEventObject(d.FilterCount());
    d.FilterCount()->GetEventHandler()->ProcessEvent(e);
    EXPECT_EQ(3, d.Model().FilterCount());
    EXPECT_EQ(3, d.Graph().Geometry().NodeCount());
    // The last node is the shelf, filled blue.
    const wxImage image = Render(d.Graph());
    const graphs::Point shelf = d.Graph().Geometry().NodePixel(2);
    EXPECT_EQ(wxColour(0, 0, 255), At(image, shelf.x - 2, shelf.y - 2));

    // The Freq spin steps the selected band's frequency by 1 Hz.
    d.FreqSpin()->SetValue(3);
    wxSpinEvent spin(wxEVT_SPIN, d.FreqSpin()->GetId());
    spin.SetEventObject(d.FreqSpin());
    d.FreqSpin()->GetEventHandler()->ProcessEvent(spin);
    EXPECT_EQ(23.0, d.Model().GetBand(0).frequency);
    EXPECT_EQ("23", d.FreqEdit()->GetValue());
    // Each step up of the Amp spin raises the band by 0.01 dB.
    d.AmpSpin()->SetValue(2);
    wxSpinEvent up(wxEVT_SPIN, d.AmpSpin()->GetId());
    up.SetEventObject(d.AmpSpin());
    d.AmpSpin()->GetEventHandler()->ProcessEvent(up);
    EXPECT_NEAR(std::pow(10.0, 0.02 * 0.05), d.Model().GetBand(0).amplitude, 1e-12);
    EXPECT_EQ("0.02", d.AmpEdit()->GetValue());

    // Typed text is only checked: out of range, Run says so and runs nothing.
    d.FreqEdit()->ChangeValue("30000");
    Click(d.FindWindow(wxID_OK));
    ASSERT_EQ(1u, prompter().Messages().size());
    EXPECT_EQ("Please enter an integer between 10 and 22000.", prompter().Messages()[0].text);
    EXPECT_TRUE(v.Doc().Model().GetDestPath().empty());
    EXPECT_EQ(23.0, d.Model().GetBand(0).frequency);

    // +20 dB of output gain clips: the light is red, and out two seconds later.
    d.FreqEdit()->ChangeValue("23");
    d.Gain().Edit()->SetValue("20");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, d.Gain().Edit()->GetId());
    enter.SetEventObject(d.Gain().Edit());
    d.Gain().Edit()->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(200, d.Model().GainTenths());
    const auto pressed = std::chrono::steady_clock::now();  // the lamp's timer starts after this
    Click(d.FindWindow(wxID_OK));
    EXPECT_FALSE(v.Doc().Model().GetDestPath().empty());
    // The lamp as it is on screen, with the dialog in front of the analyzer.
    d.Raise();
    auto lamp = [&] {
        wxColour c;
        wxClientDC dc(d.FindWindow(1343));
        dc.GetPixel(5, 5, &c);
        return c;
    };
    EXPECT_TRUE(PumpUntil([&] { return lamp() == wxColour(255, 0, 0); }, 1500)) << lamp().GetAsString();
    ASSERT_TRUE(PumpUntil([&] { return !d.Model().Overload().Lit(); }, 4000));
    EXPECT_GE(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(2000));
    EXPECT_TRUE(PumpUntil([&] { return lamp() == wxColour(128, 128, 128); }, 1500)) << lamp().GetAsString();

    // Another window in front: its rate sets the equalizer's frequency axis,
    // and the analyzer takes its rate and channels.
    OpenSource(File("b.wav"));
    ASSERT_TRUE(PumpUntil([&] { return d.Rate() == 16000; }, 2000)) << d.Rate();
    EXPECT_DOUBLE_EQ(8000, d.Graph().Geometry().FrequencyScale().hi);
    EXPECT_EQ(16000u, w->Analyzer().Rate());
    EXPECT_TRUE(w->Analyzer().Stereo());
    EXPECT_DOUBLE_EQ(8000, w->Plot().Geometry().FrequencyScale().hi);
}

TEST_F(ResponseDialogs, TheAnalyzerShowsAPlayingToneInItsBandAndKeepsItsSettings) {
    const uint32_t rate = 44100;
    const auto tone = Tone(3 * rate, 1000, rate, 16000);
    test::WriteWave(File("tone.wav"), 1, rate, tone);
    KorviView& v = OpenSource(File("tone.wav"));
    // Whatever an earlier run left: the analyzer's own defaults.
    (void)App().Settings().DeleteKey("Spectrum", "Range");
    (void)App().Settings().DeleteKey("Spectrum", "NumBands");
    Command(kCmdSpectrumAnalyzer);
    SpectrumWindow* w = SpectrumWindow::Current();
    ASSERT_NE(nullptr, w);
    EXPECT_EQ("Spectrum Analyzer", w->GetTitle());
    EXPECT_EQ(4, w->Bands()->GetSelection());  // 1024 until set otherwise
    EXPECT_TRUE(w->EnableBox()->GetValue());
    const int n = w->Analyzer().Bands();
    ASSERT_EQ(1024, n);

    // Playing in real time, so the picture is taken while the tone sounds.
    gSession->backend.Config().pace = audio::Pace::RealTime;
    v.Canvas()->SetFocus();
    Command(kCmdPlay);
    ASSERT_TRUE(PumpUntil([&] { return w->Analyses() >= 2; }, 8000));
    w->Raise();
    Screenshot("spectrum-analyzer.png");
    // A snapshot of this analysis before the next one comes.
    const auto points = w->Analyzer().Points();
    const int peakL = w->Analyzer().PeakLeft(), peakR = w->Analyzer().PeakRight();
    const wxImage image = Render(w->Plot());
    const graphs::PixelRect plot = w->Plot().Geometry().Plot();
    // The meter: green from the bottom to the peak's share, black above.
    const wxSize meterSize = w->Meter(0)->GetClientSize();
    auto meterPixel = [&](int y) {
        wxColour c;
        wxClientDC dc(w->Meter(0));
        dc.GetPixel(meterSize.x / 2, y, &c);
        return c;
    };
    // Read from the screen: a machine busy with sanitizers may paint late.
    w->Meter(0)->Refresh();
    EXPECT_TRUE(PumpUntil([&] { return meterPixel(meterSize.y - 2) == wxColour(0, 255, 0); }, 3000))
        << meterPixel(meterSize.y - 2).GetAsString();
    EXPECT_EQ(wxColour(0, 0, 0), meterPixel(2));
    Command(kCmdStop);

    // The strongest point: one of the two that hold the transform bin of 1 kHz.
    size_t peak = 0;
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].level > points[peak].level) peak = i;
    const int bin = static_cast<int>(std::lround(1000.0 * n / rate));
    EXPECT_GE(static_cast<int>(peak), 2 * bin - 1);
    EXPECT_LE(static_cast<int>(peak), 2 * bin);
    // A mono file shows one peak on both meters, no more than the tone's.
    EXPECT_EQ(peakL, peakR);
    EXPECT_LE(peakL, 16000);
    EXPECT_GT(peakL, 15900);

    // Drawn: the trace's highest pixel lies at that band's place on the log axis.
    const double decades = std::log10(rate / 2.0) - 1;
    auto xOf = [&](double f) { return plot.left + (std::log10(f) - 1) * plot.Width() / decades; };
    int bestX = -1, bestY = INT32_MAX;
    for (int x = plot.left + 1; x < plot.right; ++x)
        for (int y = plot.top + 1; y < plot.bottom && y < bestY; ++y)
            if (Yellow(At(image, x, y))) {
                bestX = x;
                bestY = y;
            }
    ASSERT_GE(bestX, 0);
    const double step = rate / (2.0 * n);
    EXPECT_GE(bestX, std::floor(xOf((2 * bin - 1) * step)) - 1);
    EXPECT_LE(bestX, std::ceil(xOf(2 * bin * step)) + 1);
    // Its height: the level on the -100..0 dB axis.
    EXPECT_EQ(-100.0, w->Analyzer().LevelAxis().min);
    const double level = points[peak].level;
    EXPECT_NEAR(bestY, plot.bottom - (level + 100) * plot.Height() / 100.0, 1.5);
    // Previews feed it too.
    const unsigned long before = w->Analyses();
    gSession->backend.Config().pace = audio::Pace::AtOnce;
    ASSERT_TRUE(App().Settings().WriteInt("KORVI", "LoopPreview", 0));
    ParagraphicDialog& eq = OpenParagraphic();
    Click(eq.FindWindow(kIdPreview));
    ASSERT_TRUE(PumpUntil([] { return engine::gAudioState == engine::kAudioStopped; }, 8000));
    EXPECT_GT(w->Analyses(), before);
    eq.CloseButton();

    // Settings go on close and come back on opening; a stored band count
    // past the list opens with 1024.
    Select(w->Bands(), 2);
    EXPECT_EQ(256, w->Analyzer().Bands());
    w->Range()->SetSelection(1);
    w->CloseWindow();
    Pump(50);
    EXPECT_EQ(nullptr, SpectrumWindow::Current());
    EXPECT_EQ(2, App().Settings().ReadInt("Spectrum", "NumBands", -1));
    EXPECT_EQ(1, App().Settings().ReadInt("Spectrum", "Range", -1));
    EXPECT_EQ(1, App().Settings().ReadInt("Spectrum", "Enabled", -1));
    Command(kCmdSpectrumAnalyzer);
    w = SpectrumWindow::Current();
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(2, w->Bands()->GetSelection());
    EXPECT_EQ(1, w->Range()->GetSelection());
    EXPECT_EQ(-40.0, w->Analyzer().LevelAxis().min);
    w->CloseWindow();
    Pump(50);
    ASSERT_TRUE(App().Settings().WriteInt("Spectrum", "NumBands", 9));
    Command(kCmdSpectrumAnalyzer);
    w = SpectrumWindow::Current();
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(4, w->Bands()->GetSelection());
    EXPECT_EQ(1024, w->Analyzer().Bands());
}

}  // namespace
}  // namespace korvi::gui

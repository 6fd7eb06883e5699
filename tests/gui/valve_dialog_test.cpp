// The Virtual Valve Amplifier in the running program: its two layouts, its
// run against korvi-batch's, its meter on the pixels and during a preview.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "engine/audio_state.h"
#include "engine/run_state.h"
#include "gui/valve_dialog.h"
#include "dialog_support.h"
#include "platform/settings.h"
#include "presets/preset_store.h"

namespace korvi::gui {
namespace {

using namespace commands;

std::vector<std::string> Overlaps(wxWindow& d) {
    std::vector<std::string> found;
    std::vector<wxWindow*> shown;
    for (wxWindow* w : d.GetChildren())
        if (w->IsShown()) shown.push_back(w);
    const wxRect client(d.GetClientSize());
    auto name = [](wxWindow* w) {
        return std::string(w->GetLabel().utf8_str()) + "#" + std::to_string(w->GetId());
    };
    for (size_t i = 0; i < shown.size(); ++i) {
        if (!client.Contains(shown[i]->GetRect())) found.push_back(name(shown[i]) + " outside");
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i]->GetRect().Intersects(shown[j]->GetRect()))
                found.push_back(name(shown[i]) + " over " + name(shown[j]));
    }
    return found;
}

class Valve : public DialogTest {
protected:
    static ValveDialog* Find() { return dynamic_cast<ValveDialog*>(EffectDialog::Find(kCmdValve)); }
    ValveDialog& Open() {
        Command(kCmdValve);
        ValveDialog* d = Find();
        if (!d) throw std::runtime_error("no valve dialog");
        Pump(100);
        return *d;
    }
    std::vector<uint8_t> Batch(const std::string& values, const std::string& source) {
        return BatchApply("valve --values " + values, source);
    }
};

TEST_F(Valve, SimpleAndAdvancedLayoutsAndARunAsKorviBatchRunsIt) {
    test::WriteWave(File("gtr.wav"), 2, 44100, test::Noise(2 * 30000, 21, 12000));
    KorviView& v = OpenSource(File("gtr.wav"));
    ASSERT_TRUE(App().Settings().WriteInt("TubeSound", "Advanced", 0));
    ValveDialog& d = Open();
    EXPECT_EQ("Virtual Valve Amplifier", d.GetTitle());

    // Simple: the model's hidden controls are hidden and its values forced.
    EXPECT_FALSE(d.Advanced()->GetValue());
    EXPECT_FALSE(d.OperatingPoint().Slider()->IsShown());
    EXPECT_FALSE(d.Detail().Label()->IsShown());
    EXPECT_FALSE(d.TubeLabel()->IsShown());
    EXPECT_FALSE(d.Spectrum(2)->IsShown());
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(d.Tube(i)->IsShown()) << i;
    EXPECT_TRUE(d.Mix().Slider()->IsShown());
    EXPECT_TRUE(d.Drive().Slider()->IsShown());
    EXPECT_TRUE(d.Meter().IsShown());
    EXPECT_EQ("75", d.Mix().Edit()->GetValue().Strip(wxString::both));
    EXPECT_EQ("50", d.Drive().Edit()->GetValue().Strip(wxString::both));
    EXPECT_EQ(1, d.Model().Tube());
    EXPECT_EQ(15, d.Model().Detail());
    EXPECT_EQ(std::vector<std::string>{}, Overlaps(d));
    const int simpleHeight = d.GetClientSize().y;
    Screenshot("valve-simple.png");
    // The labels are white on the dark panel, not on a light box of their own:
    // over the label's rectangle the dark pixels outnumber the light ones.
    {
        const wxRect r = d.Mix().Label()->GetRect();
        wxClientDC dc(&d);
        int dark = 0, white = 0;
        for (int y = r.y; y <= r.GetBottom(); ++y)
            for (int x = r.x; x <= r.GetRight(); ++x) {
                wxColour c;
                dc.GetPixel(x, y, &c);
                const int level = (c.Red() + c.Green() + c.Blue()) / 3;
                dark += level < 90;
                white += level > 220;
            }
        EXPECT_GT(dark, r.width * r.height / 2);
        EXPECT_GT(white, 5);
    }

    // Advanced: everything shown, the window taller, still nothing overlapping.
    Check(d.Advanced(), true);
    Pump(100);
    EXPECT_TRUE(d.OperatingPoint().Slider()->IsShown());
    EXPECT_TRUE(d.Detail().Label()->IsShown());
    EXPECT_TRUE(d.TubeLabel()->IsShown());
    EXPECT_TRUE(d.Spectrum(2)->IsShown());
    EXPECT_EQ("Triode (12AX7) ", d.Tube(0)->GetLabel());
    EXPECT_EQ("Transformer Class AB", d.Tube(7)->GetLabel());
    EXPECT_TRUE(d.Tube(1)->GetValue());
    EXPECT_GT(d.GetClientSize().y, simpleHeight);
    // The tube buttons and their heading come last, below the preset row.
    const wxWindow* presets = d.FindWindow(kIdPresetCombo);
    ASSERT_NE(nullptr, presets);
    EXPECT_GT(d.TubeLabel()->GetPosition().y, presets->GetRect().GetBottom());

    Type(d.Mix(), "60");
    Type(d.Detail(), "80");
    Type(d.OperatingPoint(), "-20");
    Type(d.Drive(), "90");
    Choose(d.Tube(3));
    Choose(d.Spectrum(1));
    EXPECT_EQ(std::vector<std::string>{}, Overlaps(d));
    Screenshot("valve-advanced.png");
    Click(d.FindWindow(wxID_OK));
    EXPECT_EQ(Batch("60,80,-20,90,3,1", File("gtr.wav")), Bytes(v.Doc().Model().GetDestPath()));

    // Tubes 5 and 7 have no operating point; "Full Range" has no detail.
    for (int tube : {5, 7, 2}) {
        Choose(d.Tube(tube));
        EXPECT_EQ(tube == 2, d.OperatingPoint().Edit()->IsShown()) << tube;
        EXPECT_EQ(std::vector<std::string>{}, Overlaps(d)) << tube;
    }
    Choose(d.Spectrum(2));
    EXPECT_FALSE(d.Detail().Edit()->IsShown());
    EXPECT_FALSE(d.Detail().Label()->IsShown());
    Choose(d.Spectrum(0));
    EXPECT_TRUE(d.Detail().Edit()->IsShown());

    // Back to simple: hidden again and forced; the window shrinks back.
    Choose(d.Spectrum(2));
    Check(d.Advanced(), false);
    Pump(100);
    EXPECT_FALSE(d.TubeLabel()->IsShown());
    EXPECT_FALSE(d.OperatingPoint().Edit()->IsShown());
    EXPECT_EQ((engine::RunParams{60, 15, 50, 90, 1, 1, 0, 0}), d.Model().RunParameters());
    EXPECT_TRUE(d.Spectrum(1)->GetValue());
    EXPECT_EQ(simpleHeight, d.GetClientSize().y);

    // Closing keeps the choice for the next opening.
    Check(d.Advanced(), true);
    EXPECT_TRUE(d.CloseButton());
    Pump(50);
    EXPECT_EQ(1, App().Settings().ReadInt("TubeSound", "Advanced", -1));
    ValveDialog& again = Open();
    EXPECT_TRUE(again.Advanced()->GetValue());
    EXPECT_TRUE(again.TubeLabel()->IsShown());
    Check(again.Advanced(), false);
    EXPECT_TRUE(again.CloseButton());
    Pump(50);
    EXPECT_EQ(0, App().Settings().ReadInt("TubeSound", "Advanced", -1));
}

// Presets of the section "TubeSoundSet": selecting one brings back all six
// values, and the controls shown follow its tube and spectrum.
TEST_F(Valve, APresetBringsBackItsTubeAndSpectrum) {
    test::WriteWave(File("p.wav"), 1, 8000, std::vector<int16_t>(800, 0));
    OpenSource(File("p.wav"));
    ASSERT_TRUE(App().Settings().WriteInt("TubeSound", "Advanced", 1));
    ValveDialog& d = Open();
    Type(d.Mix(), "40");
    Type(d.Drive(), "85");
    Choose(d.Tube(5));
    Choose(d.Spectrum(2));
    prompter().QueueText("Crunch");
    Click(d.FindWindow(kIdSavePreset));
    presets::PresetValues stored{};
    ASSERT_TRUE(presets::ReadPresetRecord(Config() + "/KorviPresets.INI", "TubeSoundSet", "Crunch", stored));
    EXPECT_EQ((presets::PresetValues{40, 25, 50, 85, 5, 2, 0, 0, 0, 0, 0}), stored);  // Detail as opened

    Choose(d.Tube(0));
    Choose(d.Spectrum(0));
    Type(d.Mix(), "90");
    EXPECT_TRUE(d.OperatingPoint().Edit()->IsShown());
    EXPECT_TRUE(d.Detail().Edit()->IsShown());
    auto* combo = dynamic_cast<wxChoice*>(d.FindWindow(kIdPresetCombo));
    ASSERT_NE(nullptr, combo);
    combo->SetSelection(combo->FindString("Crunch", true));
    wxCommandEvent e(wxEVT_CHOICE, combo->GetId());
    e.SetEventObject(combo);
    e.SetInt(combo->GetSelection());
    combo->GetEventHandler()->ProcessEvent(e);
    EXPECT_EQ("40", d.Mix().Edit()->GetValue().Strip(wxString::both));
    EXPECT_TRUE(d.Tube(5)->GetValue());
    EXPECT_TRUE(d.Spectrum(2)->GetValue());
    EXPECT_FALSE(d.OperatingPoint().Edit()->IsShown());
    EXPECT_FALSE(d.Detail().Edit()->IsShown());
    EXPECT_EQ(std::vector<std::string>{}, Overlaps(d));
}

// A 20 x 108 meter over -0.5 .. +0.5: the inner rectangle is columns 5..14,
// rows 5..102 (98 rows, bottom edge 103); +0.5 lies 73 rows up (row 30), -0.5
// 24 rows up (the bar's last row 78); the zero line is row 5 + 49 = 54.
TEST_F(Valve, MeterPixels) {
    test::WriteWave(File("quiet.wav"), 1, 8000, std::vector<int16_t>(800, 0));
    OpenSource(File("quiet.wav"));
    ValveDialog& d = Open();
    d.Meter().SetRange({-0.5, 0.5});
    wxBitmap bitmap(20, 108, 24);
    {
        wxMemoryDC dc(bitmap);
        d.Meter().Draw(dc, wxSize(20, 108));
    }
    const wxImage image = bitmap.ConvertToImage();
    auto at = [&](int x, int y) { return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)); };
    const wxColour amber(204, 153, 0), navy(0, 0, 128), white(255, 255, 255);
    for (int x : {5, 10, 14}) {
        EXPECT_EQ(amber, at(x, 30)) << x;
        EXPECT_EQ(amber, at(x, 53)) << x;
        EXPECT_EQ(amber, at(x, 78)) << x;
        EXPECT_EQ(navy, at(x, 29)) << x;
        EXPECT_EQ(navy, at(x, 79)) << x;
        EXPECT_EQ(white, at(x, 54)) << x;
    }
    EXPECT_EQ(navy, at(4, 54));   // the well's margin beside the bar and the line
    EXPECT_EQ(navy, at(15, 40));
    EXPECT_EQ(navy, at(2, 2));
    EXPECT_NE(navy, at(1, 1));    // the bezel outside the well
    EXPECT_NE(navy, at(18, 60));
}

// During a looping preview: Drive moved from 100 to 1 is heard within the
// queued buffers and one block, and the meter's bar shrinks with it.
TEST_F(Valve, APreviewHearsTheDriveAndTheMeterFollows) {
    // A 1 kHz tone at 10000; with Full Range and Mix 100 the output is the
    // curve's alone: near a copy of the input at Drive 1, hard clipped at 100.
    std::vector<int16_t> tone(8 * 4096);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 1000 * static_cast<double>(i) / 44100.0));
    test::WriteWave(File("tone.wav"), 1, 44100, tone);
    OpenSource(File("tone.wav"));
    ASSERT_TRUE(App().Settings().WriteInt("TubeSound", "Advanced", 1));
    ASSERT_TRUE(App().Settings().WriteInt("KORVI", "LoopPreview", 1));
    ValveDialog& d = Open();
    Type(d.Mix(), "100");
    Type(d.Drive(), "100");
    Choose(d.Tube(0));
    Choose(d.Spectrum(2));
    Type(d.OperatingPoint(), "0");

    uint64_t movedAt = 0;
    effects::ValveMeterRange before{}, after{};
    wxColour barBefore, barAfter;
    auto pixel = [&](int y) {
        wxClientDC dc(&d.Meter());
        wxColour c;
        dc.GetPixel(d.Meter().GetClientSize().x / 2, y, &c);
        return c;
    };
    ManualPlayback([&](uint64_t played) {
        if (!movedAt && played >= 12 * 8192) {
            Pump(100);
            before = d.Meter().Range();
            barBefore = pixel(7);  // near the top: reached only with the drive up
            Screenshot("valve-preview.png");
            movedAt = played;
            MoveThumb(d.Drive(), d.Drive().Model().PositionOf(1));
        } else if (movedAt && played >= movedAt + 24 * 8192) {
            Pump(100);
            after = d.Meter().Range();
            barAfter = pixel(7);
            Click(d.FindWindow(kIdPreview));  // a second Preview stops it
            return false;
        }
        return true;
    });
    Click(d.FindWindow(kIdPreview));
    EXPECT_EQ(engine::kAudioStopped, engine::gAudioState);
    EXPECT_EQ(1, d.Drive().Value());

    // The meter: p = 0, K = H x Drive x 0.1 / 32767 with H about the tone's
    // 10000: about +-3 (clipped to the whole bar) at 100, +-0.03 at 1.
    EXPECT_GT(before.high, 1.0);
    EXPECT_LT(before.low, -1.0);
    EXPECT_LT(after.high, 0.1);
    EXPECT_GT(after.low, -0.1);
    EXPECT_EQ(wxColour(204, 153, 0), barBefore);
    EXPECT_EQ(wxColour(0, 0, 128), barAfter);

    // The sound: per 4096-byte stretch, the largest distance from the tone.
    const auto bytes = gSession->backend.LastOutput()->Bytes();
    auto sampleAt = [&](uint64_t i) { return static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)); };
    auto distance = [&](uint64_t from) {
        int most = 0;
        for (uint64_t i = from; i < from + 4096 && i + 1 < bytes.size(); i += 2)
            most = std::max(most, std::abs(sampleAt(i) - tone[(i / 2) % tone.size()]));
        return most;
    };
    // Clipped at 100: far from the tone everywhere before the move.
    for (uint64_t at = 0; at + 4096 <= movedAt; at += 4096) ASSERT_GT(distance(at), 3000) << at;
    uint64_t heard = UINT64_MAX;
    for (uint64_t at = movedAt; at + 4096 <= bytes.size(); at += 4096)
        if (distance(at) < 1500) {
            heard = at;
            break;
        }
    ASSERT_NE(UINT64_MAX, heard);
    EXPECT_LE(heard - movedAt, 7 * 8192 + 8192);  // the queued buffers and the block being computed
}

}  // namespace
}  // namespace korvi::gui

#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio_state.h"
#include "support/kernel_run.h"
#include "restoration/mark_silence.h"

using namespace korvi;
using restoration::MarkerList;
using restoration::MarkSilenceModel;

namespace {

struct Segment {
    double seconds;
    bool loud;
};

// Loud parts: a 1 kHz tone of amplitude 10000 restarting at each segment.
std::vector<int16_t> Build(const std::vector<Segment>& parts, uint32_t rate, int channels = 1) {
    std::vector<int16_t> s;
    for (const auto& p : parts) {
        const auto n = static_cast<size_t>(std::lround(p.seconds * rate));
        for (size_t i = 0; i < n; ++i) {
            const auto v = p.loud ? static_cast<int16_t>(10000 * std::sin(2 * M_PI * 1000 * i / rate)) : int16_t{0};
            for (int c = 0; c < channels; ++c) s.push_back(c == 1 ? static_cast<int16_t>(v / 2) : v);
        }
    }
    return s;
}

struct Passage {
    int64_t start, end;  // frames
};

// The detector written out directly: high-pass, envelope, threshold.
std::vector<Passage> ReferencePassages(const std::vector<int16_t>& x, int channels, double fs, int db) {
    const double K = 1 / std::tan(1.5707963267949 * (1 - 2 * 30 / fs));
    const double D = K * K + 1.414213 * K + 1;
    const double b0 = 1 / D, b1 = -2 / D, b2 = 1 / D, a1 = (2 * K * K - 2) / D, a2 = (K * K - 1.414213 * K + 1) / D;
    const double Q = 1 / std::tan(3.1415926535898 * 1.5915494309189497 / fs);
    const double c0 = 1 / (1 + Q), d1 = (1 - Q) / (1 + Q);
    const int T = static_cast<int>(std::pow(10.0, db * 0.05) * 32767);
    double w1 = 0, w2 = 0, sp = 0;
    bool quiet = false;
    int64_t start = 0;
    std::vector<Passage> out;
    const int64_t frames = static_cast<int64_t>(x.size()) / channels;
    for (int64_t f = 0; f < frames; ++f) {
        const double m = channels == 2 ? (x[2 * f] + x[2 * f + 1]) / 2.0 + 0.01 : x[f] + 0.01;
        const double w = m - a1 * w1 - a2 * w2;
        const double y = b0 * w + b1 * w1 + b2 * w2;
        w2 = w1;
        w1 = w;
        const double s = std::fabs(y) - d1 * sp;
        const double e = c0 * (s + sp);
        sp = s;
        if (e < T) {
            if (!quiet) quiet = true, start = f;
        } else if (quiet) {
            quiet = false;
            out.push_back({start, f});
        }
    }
    return out;
}

std::vector<uint32_t> ReferenceMarkers(const std::vector<int16_t>& x, int channels, double fs, int db, int tenths) {
    const int64_t lmin = static_cast<int64_t>(tenths * fs * 0.1);
    std::vector<uint32_t> m;
    for (const auto& p : ReferencePassages(x, channels, fs, db)) {
        const int64_t len = p.end - p.start;
        if (len > lmin && m.size() < 100) m.push_back(static_cast<uint32_t>((p.end - len / 4) * 2 * channels));
    }
    return m;
}

std::vector<uint32_t> Scan(const std::vector<int16_t>& x, int channels, uint32_t rate, int db, int tenths,
                           int64_t start = 0, int64_t end = 0) {
    MarkSilenceModel model;
    auto r = test::RunKernel({.type = engine::kOpMarkSilence, .params = {db, tenths, 0, 0, 0, 0, 0, 0},
                              .channels = channels, .rate = rate, .samples = x, .start = start, .end = end,
                              .model = &model});
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(r.completed);
    return model.Markers().Positions();
}

}  // namespace

TEST(MarkSilence, MatchesDetector) {
    struct Case {
        std::vector<Segment> parts;
        int channels, db, tenths;
        uint32_t rate;
    };
    const Case cases[] = {
        {{{1, true}, {4, false}, {1, true}, {0.5, false}, {1, true}, {3.5, false}, {0.5, true}}, 1, -40, 30, 8000},
        {{{0.5, true}, {2, false}, {0.5, true}, {1, false}, {0.2, true}}, 2, -40, 5, 11025},
        {{{0.5, false}, {1, true}, {1.5, false}, {0.3, true}}, 1, -20, 10, 8000},  // starts quiet
        {{{1, true}, {2, false}, {1, true}}, 1, -100, 1, 8000},  // nothing is quieter than -100 dB
    };
    for (const auto& c : cases) {
        const auto x = Build(c.parts, c.rate, c.channels);
        const auto expected = ReferenceMarkers(x, c.channels, c.rate, c.db, c.tenths);
        EXPECT_EQ(Scan(x, c.channels, c.rate, c.db, c.tenths), expected) << "channels " << c.channels;
    }
    // The first case finds the 4 s and 3.5 s passages, not the half second.
    EXPECT_EQ(ReferenceMarkers(Build(cases[0].parts, 8000), 1, 8000, -40, 30).size(), 2u);
    EXPECT_TRUE(ReferenceMarkers(Build(cases[3].parts, 8000), 1, 8000, -100, 1).empty());
}

TEST(MarkSilence, MarkerThreeQuartersIntoTheSilence) {
    // A 10 s silence between loud parts, scanned from 1 s into the file:
    // positions are offsets in the file's data, not in the range.
    const uint32_t fs = 8000;
    const auto x = Build({{2, true}, {10, false}, {2, true}}, fs);
    const auto m = Scan(x, 1, fs, -40, 30, 2 * fs);
    ASSERT_EQ(m.size(), 1u);
    const double seconds = m[0] / 2.0 / fs - 2.0;  // after the silence began
    // 7.5 s, moved a little later by the envelope's slower detection of the start.
    EXPECT_GT(seconds, 7.5);
    EXPECT_LT(seconds, 7.7);
    EXPECT_EQ(m[0] % 2, 0u);
    EXPECT_EQ(m, ReferenceMarkers(x, 1, fs, -40, 30));
}

TEST(MarkSilence, PassageMustExceedTheMinimumLength) {
    // Length 1 at 8000 Hz: Lmin = 800 frames. Find the gap whose measured
    // passage is exactly 800 frames; it gets no marker, one frame more does.
    const uint32_t fs = 8000;
    auto build = [&](int gapFrames) { return Build({{0.5, true}, {gapFrames / 8000.0, false}, {0.5, true}}, fs); };
    auto measured = [&](int gap) {
        // The last passage: the first is the envelope's own rise at the file's start.
        auto p = ReferencePassages(build(gap), 1, fs, -40);
        return p.empty() ? 0 : static_cast<int>(p.back().end - p.back().start);
    };
    // The envelope takes about 0.3 s to fall below -40 dB after the tone.
    int gap = 8000;
    for (int i = 0; i < 5 && measured(gap) != 800; ++i) gap += 800 - measured(gap);
    ASSERT_EQ(measured(gap), 800);
    ASSERT_EQ(measured(gap + 1), 801);
    EXPECT_TRUE(Scan(build(gap), 1, fs, -40, 1).empty());
    EXPECT_EQ(Scan(build(gap + 1), 1, fs, -40, 1).size(), 1u);
}

TEST(MarkSilence, TrailingSilenceAndTheHundredMarkerLimit) {
    const uint32_t fs = 8000;
    EXPECT_TRUE(Scan(Build({{1, true}, {5, false}}, fs), 1, fs, -40, 30).empty());

    std::vector<Segment> parts;
    for (int i = 0; i < 150; ++i) parts.insert(parts.end(), {{0.1, true}, {0.6, false}});
    parts.push_back({0.1, true});
    const auto x = Build(parts, fs, 2);
    const auto all = ReferencePassages(x, 2, fs, -40);
    ASSERT_EQ(all.size(), 151u);  // the gaps and the envelope's rise at the start
    const auto m = Scan(x, 2, fs, -40, 1);
    ASSERT_EQ(m.size(), 100u);
    EXPECT_EQ(m, ReferenceMarkers(x, 2, fs, -40, 1));  // the first hundred found
}

TEST(MarkSilence, DialogRunQuestionAndSettings) {
    test::TempDir dir;
    const uint32_t fs = 8000;
    test::WriteWave(dir.File("s.wav"), 1, fs, Build({{1, true}, {4, false}, {1, true}}, fs));
    platform::QueueEventLoop loop;
    platform::ScriptedPrompter prompter;
    platform::IniFile ini(dir.File("korvi.ini"));
    engine::Services services{loop, prompter, ini};

    restoration::MarkSilenceSettings settings;
    settings.Load(ini);
    EXPECT_EQ(settings.thresholdDb, -40);
    EXPECT_EQ(settings.lengthTenths, 30);

    // No markers yet: no question.
    MarkerList markers;
    EXPECT_EQ(restoration::RunMarkSilence(services, settings, dir.File("s.wav"), 0, 0, 0, markers), 0);
    ASSERT_EQ(markers.Count(), 1u);
    EXPECT_TRUE(prompter.Questions().empty());
    const uint32_t found = markers.Positions()[0];

    // Existing markers: No keeps them (and they count toward the limit).
    for (uint32_t i = 0; i < 99; ++i) markers.Add(i * 2);
    ASSERT_EQ(markers.Count(), 100u);
    prompter.QueueAnswer(platform::Answer::No);
    restoration::RunMarkSilence(services, settings, dir.File("s.wav"), 0, 0, 0, markers);
    ASSERT_EQ(prompter.Questions().size(), 1u);
    EXPECT_EQ(prompter.Questions()[0].text,
              "This file already contains markers. Do you want to remove all existing markers before proceeding?");
    EXPECT_EQ(markers.Count(), 100u);

    // Yes clears them first.
    prompter.QueueAnswer(platform::Answer::Yes);
    settings.thresholdDb = -30;
    settings.lengthTenths = 12;
    restoration::RunMarkSilence(services, settings, dir.File("s.wav"), 0, 0, 0, markers);
    ASSERT_EQ(markers.Count(), 1u);
    EXPECT_NE(markers.Positions()[0], found);  // other settings, other marker
    EXPECT_EQ(ini.ReadInt("MarkSilence", "Thresh", 0), -30);
    EXPECT_EQ(ini.ReadInt("MarkSilence", "Length", 0), 12);

    // While audio plays the button only cancels.
    engine::gAudioState = engine::kAudioPlaying;
    wavefile::gStream.cancel = 0;
    MarkerList untouched;
    EXPECT_EQ(restoration::RunMarkSilence(services, settings, dir.File("s.wav"), 0, 0, 0, untouched), 1);
    engine::gAudioState = engine::kAudioStopped;
    EXPECT_EQ(wavefile::gStream.cancel, 1);
    EXPECT_TRUE(untouched.Empty());

    // Stored values outside the controls' ranges are held to them.
    EXPECT_TRUE(ini.WriteInt("MarkSilence", "Thresh", 20));
    EXPECT_TRUE(ini.WriteInt("MarkSilence", "Length", 0));
    settings.Load(ini);
    EXPECT_EQ(settings.thresholdDb, 0);
    EXPECT_EQ(settings.lengthTenths, 1);
}

TEST(MarkSilence, BatchPrintsMarkerPositions) {
    test::TempDir dir;
    const uint32_t fs = 8000;
    const auto x = Build({{1, true}, {4, false}, {1, true}, {2, false}, {1, true}}, fs, 2);
    test::WriteWave(dir.File("s.wav"), 2, fs, x);
    test::BatchSetting setting;
    setting.configDir = dir.Path();
    setting.discardStderr = true;
    std::string out;
    ASSERT_EQ(test::RunBatch("apply mark-silence --values -40,15 " + dir.File("s.wav"), setting, &out), 0);
    std::string expected;
    for (uint32_t p : ReferenceMarkers(x, 2, fs, -40, 15)) expected += std::to_string(p) + "\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
    // Nothing is written, so no destination is taken.
    EXPECT_EQ(test::RunBatch("apply mark-silence " + dir.File("s.wav") + " " + dir.File("d.wav"), setting), 2);
}

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>

#include "effects/change_speed.h"
#include "engine/preview.h"
#include "platform/file_system.h"
#include "engine/run_filter.h"
#include "support/kernel_run.h"

using namespace korvi;
using effects::ChangeSpeedModel;
using engine::RunParams;

namespace {

constexpr int kSpeed = 21;

// The phase rule evaluated step by step: the input time each output sample
// advances is given by rateAt(u) in seconds, u = frame index / frame count.
std::vector<int16_t> PhaseReference(const std::vector<int16_t>& in, int ch, double fs,
                                    const std::function<double(double)>& rateAt) {
    std::vector<int16_t> out;
    const size_t n = in.size() / static_cast<size_t>(ch);
    const double period = 1.0 / fs;
    double f = 0.0;
    std::vector<double> prev(static_cast<size_t>(ch), 0.0);
    for (size_t k = 0; k < n; ++k) {
        const double u = static_cast<double>(k) / static_cast<double>(n);
        while (f <= period) {
            for (int c = 0; c < ch; ++c) {
                const double cur = in[k * static_cast<size_t>(ch) + static_cast<size_t>(c)];
                out.push_back(static_cast<int16_t>(std::trunc(prev[static_cast<size_t>(c)] +
                                                              (f * fs) * (cur - prev[static_cast<size_t>(c)]))));
            }
            f = f + rateAt(u);
        }
        f = f - period;
        for (int c = 0; c < ch; ++c) prev[static_cast<size_t>(c)] = in[k * static_cast<size_t>(ch) + static_cast<size_t>(c)];
    }
    return out;
}

std::function<double(double)> Straight(double s0, double s1, double fs) {
    const double r0 = (1.0 + s0 * 0.0001) / fs, r1 = (1.0 + s1 * 0.0001) / fs;
    return [=](double u) { return r0 + (r1 - r0) * u; };
}

// Frames of an interleaved vector.
int16_t At(const std::vector<int16_t>& v, int ch, long frame, int c) {
    return frame < 0 ? 0 : v[static_cast<size_t>(frame * ch + c)];
}

class ChangeSpeedTest : public test::KernelRunTest {};

}  // namespace

// Constant speeds: the leading zero frame, then the range unchanged, every odd
// frame, or every frame preceded by the midpoint to its predecessor. Values
// may sit one step off the ideal where the phase in seconds rounds, so the
// ideal pattern is checked within one step and the phase rule exactly.
TEST_F(ChangeSpeedTest, ConstantSpeedsGiveTheirFramePatterns) {
    struct Case {
        int speed;
        int channels;
    };
    const double fs = 44100;
    for (const Case c : {Case{0, 1}, Case{0, 2}, Case{10000, 1}, Case{10000, 2}, Case{-5000, 1}, Case{-5000, 2}}) {
        SCOPED_TRACE("speed " + std::to_string(c.speed) + " channels " + std::to_string(c.channels));
        const long frames = 5000;  // more than one block in either layout
        const auto in = test::Noise(static_cast<size_t>(frames * c.channels), 7);
        const auto out = Run(kSpeed, c.channels, 44100, in, {c.speed, c.speed, 0, 250, 0, 750, 0, 0});
        ASSERT_EQ(last_.result, 0);
        const long outFrames = static_cast<long>(out.size()) / c.channels;
        for (int ch = 0; ch < c.channels; ++ch) EXPECT_EQ(out[static_cast<size_t>(ch)], 0);

        if (c.speed == 0) {
            ASSERT_EQ(outFrames, frames + 1);
            EXPECT_EQ(std::vector<int16_t>(out.begin() + c.channels, out.end()), in);
        } else if (c.speed == 10000) {
            ASSERT_EQ(outFrames, 1 + frames / 2);
            for (long j = 1; j < outFrames; ++j)
                for (int ch = 0; ch < c.channels; ++ch)
                    ASSERT_LE(std::abs(At(out, c.channels, j, ch) - At(in, c.channels, 2 * j - 1, ch)), 1) << j;
        } else {
            ASSERT_EQ(outFrames, 1 + 2 * frames);
            for (long k = 0; k < frames; ++k)
                for (int ch = 0; ch < c.channels; ++ch) {
                    const int prev = At(in, c.channels, k - 1, ch), cur = At(in, c.channels, k, ch);
                    const int mid = static_cast<int>(std::trunc(prev + 0.5 * (cur - prev)));
                    ASSERT_LE(std::abs(At(out, c.channels, 2 * k + 1, ch) - mid), 1) << k;
                    ASSERT_LE(std::abs(At(out, c.channels, 2 * k + 2, ch) - cur), 1) << k;
                }
        }
        EXPECT_EQ(out, PhaseReference(in, c.channels, fs, Straight(c.speed, c.speed, fs)));
    }
}

TEST_F(ChangeSpeedTest, RampAndCurveFollowTheirRateProfiles) {
    const double fs = 22050;
    const auto in = test::Noise(9000, 3);
    // A straight ramp from 50 % slower to 30 % faster.
    auto out = Run(kSpeed, 1, 22050, in, {-5000, 3000, 0, 250, 9000, 750, -4000, 0});
    EXPECT_EQ(out, PhaseReference(in, 1, fs, Straight(-5000, 3000, fs)));

    // A Bezier profile through the four heights; the drawn x positions play no part.
    auto rate = [&](double s) { return (1.0 + s * 0.0001) / fs; };
    const double p0 = rate(-2000), p1 = rate(9000), p2 = rate(-4000), p3 = rate(6000);
    auto bezier = [=](double u) {
        const double v = 1.0 - u;
        return v * v * v * p0 + 3.0 * u * v * v * p1 + 3.0 * u * u * v * p2 + u * u * u * p3;
    };
    out = Run(kSpeed, 1, 22050, in, {-2000, 6000, 1, 100, 9000, 900, -4000, 0});
    const auto ref = PhaseReference(in, 1, fs, bezier);
    ASSERT_EQ(out.size(), ref.size());
    int differing = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        ASSERT_LE(std::abs(out[i] - ref[i]), 1) << i;
        differing += out[i] != ref[i];
    }
    EXPECT_LT(differing, 5);  // only where the two ways of rounding the rate part

    // Equal heights: the curve is the straight line, bit for bit.
    const auto curved = Run(kSpeed, 2, 44100, in, {2500, 2500, 1, 300, 2500, 600, 2500, 0});
    const auto straight = Run(kSpeed, 2, 44100, in, {2500, 2500, 0, 300, 0, 600, 0, 0});
    EXPECT_EQ(curved, straight);
    EXPECT_EQ(curved, PhaseReference(in, 2, 44100, Straight(2500, 2500, 44100)));
}

// A live change of Starting and Ending takes effect at the next block and
// restarts the phase, so that block begins with its predecessor again.
TEST_F(ChangeSpeedTest, LiveChangeRestartsThePhaseAtTheNextBlock) {
    const auto in = test::Noise(3 * 4096, 11);
    int blocks = 0;
    std::function<void()> tick = [&] {
        if (++blocks == 2) engine::UpdateRunParameters({10000, 10000, 0, 250, 0, 750, 0, 0});
        else loop_.Post(tick);
    };
    loop_.Post(tick);
    const auto out = Run(kSpeed, 1, 44100, in, {0, 0, 0, 250, 0, 750, 0, 0});
    ASSERT_EQ(last_.result, 0);
    std::vector<int16_t> expect{0};
    expect.insert(expect.end(), in.begin(), in.begin() + 4096);
    expect.push_back(in[4095]);
    for (size_t k = 4097; k < in.size(); k += 2) expect.push_back(in[k]);
    ASSERT_EQ(out.size(), expect.size());
    for (size_t i = 0; i < out.size(); ++i) ASSERT_LE(std::abs(out[i] - expect[i]), 1) << i;
}

// In sync mode the re-timed range is written at its own place and the source
// after it follows unchanged; playback learns how many bytes the range became.
TEST_F(ChangeSpeedTest, SyncModeCopiesTheRestOfTheSourceAndReportsTheProducedBytes) {
    const auto src = test::Noise(2 * 3000, 5);
    const auto old = test::Noise(2 * 3500, 6);
    test::WriteWave(dir_.File("dest.wav"), 2, 44100, old);
    uint64_t reported = 0;
    std::optional<engine::PlaybackEndHookGuard> endHook(std::in_place, [&](uint64_t bytes) { reported = bytes; });
    test::KernelRun o;
    o.sync = true;
    o.start = 1000 * 4;
    o.end = 2000 * 4;
    o.destination = dir_.File("dest.wav");
    test::WriteWave(dir_.File("s.wav"), 2, 44100, src);
    o.source = dir_.File("s.wav");
    const auto out = Run(kSpeed, 2, 44100, {}, {10000, 10000, 0, 250, 0, 750, 0, 0}, o);
    endHook.reset();
    ASSERT_EQ(last_.result, 0);
    EXPECT_EQ(reported, 501u * 4u);

    std::vector<int16_t> expect(old.begin(), old.begin() + 2000);  // before the range: untouched
    expect.push_back(0);
    expect.push_back(0);
    for (int k = 1001; k < 2000; k += 2) {
        expect.push_back(src[static_cast<size_t>(2 * k)]);
        expect.push_back(src[static_cast<size_t>(2 * k + 1)]);
    }
    expect.insert(expect.end(), src.begin() + 4000, src.end());
    ASSERT_EQ(out.size(), expect.size());
    for (size_t i = 0; i < out.size(); ++i) ASSERT_LE(std::abs(out[i] - expect[i]), 1) << i;
}

// Speeds the dialog cannot produce, or a header claiming rate 0, must not
// stall the phase (a zero or negative rate would emit forever).
TEST_F(ChangeSpeedTest, OutOfRangeSpeedsAndRateZeroStillEnd) {
    const auto in = test::Noise(3000, 2);
    const auto limited = Run(kSpeed, 1, 44100, in, {-10000, -30000, 0, 250, 0, 750, 0, 0});
    EXPECT_EQ(limited, Run(kSpeed, 1, 44100, in, {-5000, -5000, 0, 250, 0, 750, 0, 0}));
    const auto fast = Run(kSpeed, 1, 44100, in, {50000, 50000, 1, 250, 90000, 750, -90000, 0});
    EXPECT_EQ(fast, Run(kSpeed, 1, 44100, in, {10000, 10000, 1, 250, 10000, 750, -5000, 0}));

    // A source at rate 0 is refused when it is opened: the run still ends, with nothing written.
    const auto atZero = Run(kSpeed, 1, 0, in, {0, 0, 0, 250, 0, 750, 0, 0});
    EXPECT_TRUE(atZero.empty());
    EXPECT_EQ(last_.result, engine::kRunSourceFailed);
}

TEST(ChangeSpeedSyncWarning, ShownAfterARealSyncRunWhenItsFlagIsSet) {
    test::TempDir dir;
    platform::IniFile settings(dir.File("korvi.ini"));
    struct Case {
        const char* flags;  // nullptr: not stored
        bool preview, sync, shown;
    };
    for (const Case c : {Case{nullptr, false, true, true}, Case{"0x2", false, true, true},
                         Case{"0", false, true, false}, Case{"0xFFFFFFFD", false, true, false},
                         Case{"6", false, true, true}, Case{nullptr, true, true, false},
                         Case{nullptr, false, false, false}}) {
        if (c.flags) {
            EXPECT_TRUE(settings.WriteString("KORVI", "WarningFlags", c.flags));
        } else {
            EXPECT_TRUE(settings.DeleteKey("KORVI", "WarningFlags"));
        }
        platform::ScriptedPrompter prompter;
        EXPECT_EQ(effects::WarnSyncLengthChanged(prompter, settings, c.preview, c.sync), c.shown);
        ASSERT_EQ(prompter.Messages().size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(prompter.Messages()[0].text,
                      "Caution!  The Pitch Change operation has changed the length of the destination file.\n"
                      "Further processing in Sync mode will lead to unpredictable results.\n"
                      "Use the Make Destination The Source function to start a new file.  ");
            EXPECT_EQ(prompter.Messages()[0].icon, platform::Icon::Warning);
        }
    }
}

TEST(ChangeSpeedModel, OpeningValuesRecordOrderAndLimits) {
    ChangeSpeedModel m;
    EXPECT_EQ(m.Record(), (presets::PresetValues{0, 0, 0, 250, 0, 750, 0, 2, 0, 0, 0}));
    EXPECT_EQ(m.PresetName(), "Pitch");
    EXPECT_EQ(m.OperationType(), 21);

    m.ApplyRecord({1200, -300, 1, 100, 400, 800, -50, 2, 0, 0, 0}, 11);
    EXPECT_EQ(m.Record(), (presets::PresetValues{1200, -300, 1, 100, 400, 800, -50, 2, 0, 0, 0}));
    EXPECT_EQ(m.RunParameters(), (RunParams{1200, -300, 1, 100, 400, 800, -50, 0}));

    // "+/- 1%" pulls the inner points onto its edge; Starting and Ending keep theirs.
    m.ApplyRecord({1200, -300, 1, 100, 400, 800, -150, 0, 0, 0, 0}, 11);
    EXPECT_EQ(m.RunParameters(), (RunParams{1200, -300, 1, 100, 100, 800, -100, 0}));

    // Values beyond what the pairs accept are held at their limits.
    m.ApplyRecord({20000, -9000, 1, 100, 0, 800, 0, 2, 0, 0, 0}, 11);
    EXPECT_EQ(m.Starting(), 10000);
    EXPECT_EQ(m.Ending(), -5000);
    m.SetInnerPoint(0, -20, 20000);
    EXPECT_EQ(m.Inner(0).x, 1);
    EXPECT_EQ(m.Inner(0).y, 10000);
}

TEST(ChangeSpeedModel, EditorDrawsEndsInsideTheRangeAndADragSetsThem) {
    ChangeSpeedModel m;
    m.ApplyRecord({1200, -300, 1, 250, 0, 750, 0, 0, 0, 0, 0}, 11);
    // 200 x 200 pixels over -100..100: a unit of speed per pixel, 0 in the middle.
    const graphs::PixelRect area{0, 0, 200, 200};
    EXPECT_EQ(m.EditorPoints(), (graphs::CurvePoints{{{0, 100}, {250, 0}, {750, 0}, {1000, -100}}}));
    EXPECT_EQ(m.Starting(), 1200);
    EXPECT_EQ(m.HitPoint(area, 52, 103), 1);
    EXPECT_EQ(m.HitPoint(area, 3, 2), 0);
    // Point 2 to (100, 150): half way across, 50 units above the bottom.
    m.DragPoint(area, 1, 100, 150);
    EXPECT_EQ(m.RunParameters(), (RunParams{100, -100, 1, 500, -50, 750, 0, 0}));
    // An end point follows the pointer up and down only.
    m.DragPoint(area, 3, 40, 60);
    EXPECT_EQ(m.Ending(), 40);
    EXPECT_EQ(m.EditorPoints()[3], (graphs::CurvePoint{1000, 40}));
}

TEST(ChangeSpeedBatch, AppliesValuesAndWarnsAfterASyncRun) {
    test::TempDir dir;
    const auto in = test::Noise(2000, 9);
    test::WriteWave(dir.File("s.wav"), 1, 44100, in);
    std::string out;
    ASSERT_EQ(test::RunBatch("apply change-speed --values 10000,10000,0,250,0,750,0,2 " + dir.File("s.wav") + " " + dir.File("d.wav"),
                             dir.Path(), out),
              0)
        << out;
    EXPECT_EQ(out.find("Caution!"), std::string::npos);
    EXPECT_EQ(test::ParseWave(dir.File("d.wav")).samples.size(), 1001u);

    ASSERT_EQ(
        test::RunBatch("apply change-speed --sync --values -5000,-5000,0,250,0,750,0,2 " + dir.File("s.wav") + " " + dir.File("d.wav"),
                       dir.Path(), out),
        0)
        << out;
    EXPECT_NE(out.find("Korvi32: Caution!  The Pitch Change operation has changed the length"), std::string::npos)
        << out;
    EXPECT_EQ(test::ParseWave(dir.File("d.wav")).samples.size(), 4001u);
}

#include "wavefile/summary.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/event_loop.h"
#include "platform/file_system.h"
#include "platform/prompter.h"
#include "support/test_support.h"
#include "wavefile/peak_file.h"
#include "wavefile/wave_file.h"

namespace korvi::wavefile {
namespace {

using platform::ScriptedPrompter;

struct SummaryRun {
    int rc = 0;
    uint32_t bytes = 0, rate = 0, start = 0, end = 0;
    int channels = 0;
    std::vector<int16_t> values;
};

SummaryRun Summarize(const std::string& path, int capacity, uint32_t start, uint32_t end, ScriptedPrompter* p = nullptr) {
    SummaryRun r;
    r.values.assign(static_cast<size_t>(capacity) + 1, 77);
    r.start = start;
    r.end = end;
    r.rc = GetWaveInfo(p, path, r.bytes, r.channels, r.rate, r.values.data(), capacity, r.start, r.end);
    return r;
}

class Summaries : public ::testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(Summaries, WindowsFollowTheViewWidth) {
    // A stereo file of 1,764,000 bytes shown whole keeps its end: windows of
    // 882,000 / 4096 = 215.3, rounded up to 216 values, make 4083 whole windows
    // and a partial last one, which is given out too.
    test::WriteWave(dir.File("big.wav"), 2, 44100, std::vector<int16_t>(882000, 5));
    auto r = Summarize(dir.File("big.wav"), 4096, 0, 0);
    EXPECT_EQ(0, r.rc);
    EXPECT_EQ(1764000u, r.bytes);
    EXPECT_EQ(2, r.channels);
    EXPECT_EQ(0u, r.start);
    EXPECT_EQ(1764000u, r.end);
    EXPECT_EQ(5, r.values[4083]);
    EXPECT_EQ(0, r.values[4084]);
    // A view inside the data still ends on whole windows: 4096 x 215 x 2 bytes.
    r = Summarize(dir.File("big.wav"), 4096, 0, 1763000);
    EXPECT_EQ(1761280u, r.end);

    // Mono, 100 bytes: 50 windows of one value each; each window's value is
    // given out when the next window starts, so the last one stays 0.
    auto ramp = test::Ramp(1000, -500);
    test::WriteWave(dir.File("mono.wav"), 1, 8000, ramp);
    r = Summarize(dir.File("mono.wav"), 2048, 200, 300);
    EXPECT_EQ(300u, r.end);
    for (int i = 0; i < 49; ++i) ASSERT_EQ(ramp[100 + i], r.values[i]) << i;
    EXPECT_EQ(0, r.values[49]);

    // Stereo, a 10-byte view: widened to 32 bytes, 16 values of one sample.
    test::WriteWave(dir.File("st.wav"), 2, 8000, test::Ramp(400));
    r = Summarize(dir.File("st.wav"), 4096, 40, 50);
    EXPECT_EQ(40u, r.start);
    EXPECT_EQ(72u, r.end);
}

TEST_F(Summaries, EachWindowKeepsItsLargestMagnitude) {
    // Capacity 5 over 15 samples: windows of 3. Equal magnitudes keep the
    // earlier value. The last window, at the data's end, is given out too.
    test::WriteWave(dir.File("g.wav"), 1, 8000,
                    {100, -300, 200, 7, -7, 3, 0, 0, 0, 32767, -32768, 1, 5, 5, 5});
    auto r = Summarize(dir.File("g.wav"), 5, 0, 0);
    EXPECT_EQ(30u, r.end);
    EXPECT_EQ((std::vector<int16_t>{-300, 7, 0, -32768, 5, 77}), r.values);
}

TEST_F(Summaries, DisplayLimitStopsAtTheFirstBlockPastIt) {
    // 10,000,000 mono bytes shown whole: windows of 2441.4 values rounded up
    // to 2442 (4884 bytes). With the limit at 3,000,000 reading stops after 367
    // blocks = 3,006,464 bytes: the window ending at 615 x 4884 = 3,003,660 is
    // given out, the next (ending at 3,008,544) is not.
    test::WriteWave(dir.File("long.wav"), 1, 8000, std::vector<int16_t>(5000000, 1000));
    gDisplayLimitBytes = 3000000;
    auto r = Summarize(dir.File("long.wav"), 2048, 0, 0);
    EXPECT_EQ(0, r.rc);
    EXPECT_EQ(1000, r.values[614]);
    EXPECT_EQ(0, r.values[615]);
    EXPECT_EQ(0, r.values[2047]);
}

TEST_F(Summaries, ErrorsAndInformationOnly) {
    ScriptedPrompter p;
    test::WriteWave(dir.File("w.wav"), 1, 8000, test::Ramp(100));
    uint32_t bytes = 0, rate = 0, s = 0, e = 0;
    int channels = 0;
    EXPECT_EQ(kWaveInternal, GetWaveInfo(&p, dir.File("w.wav"), bytes, channels, rate, nullptr, 100, s, e));
    ASSERT_EQ(1u, p.Messages().size());
    EXPECT_EQ("Pointer to peak data array not valid, peak array not built", p.Messages()[0].text);
    EXPECT_EQ("WaveInfo", p.Messages()[0].caption);
    // Capacity 4 or less: information only.
    p.Clear();
    EXPECT_EQ(0, GetWaveInfo(&p, dir.File("w.wav"), bytes, channels, rate, nullptr, 4, s, e));
    EXPECT_EQ(200u, bytes);
    EXPECT_EQ(kWaveCannotOpen, GetWaveInfo(&p, dir.File("none.wav"), bytes, channels, rate, nullptr, 100, s, e));
    ASSERT_EQ(1u, p.Messages().size());
    EXPECT_EQ("File Error", p.Messages()[0].caption);
}

TEST(FreeSpaceText, Formats) {
    struct Case { uint64_t bytes; const char* text; };
    for (Case c : {Case{0, "0bytes"}, Case{999, "999bytes"}, Case{1000, "  1.0KB"}, Case{999999, "976.6KB"},
                   Case{1000000, "     1.0MB"}, Case{5ull << 40, " 5242880.0MB"}}) {
        EXPECT_EQ(c.text, FormatFreeSpace(c.bytes)) << c.bytes;
    }
    uint64_t free = 0;
    EXPECT_FALSE(FreeSpaceText("/", &free).empty());
    EXPECT_GT(free, 0u);
}

// --- peak files ---------------------------------------------------------------

std::vector<int16_t> PeakRecords(const std::string& path) {
    auto b = test::ReadAll(path);
    std::vector<int16_t> v;
    for (size_t i = 0; i + 1 < b.size(); i += 2) v.push_back(static_cast<int16_t>(b[i] | (b[i + 1] << 8)));
    return v;
}

TEST_F(Summaries, PeakFileRecordsCompleteGroups) {
    // Mono, 450 frames: two records; the last 50 frames count for nothing.
    std::vector<int16_t> s(450, 0);
    s[10] = 1200;
    s[20] = -800;
    s[250] = -5;  // group 2 has no positive sample: its maximum stays 0
    s[440] = 32000;
    test::WriteWave(dir.File("m.wav"), 1, 8000, s);
    int level = -1;
    ASSERT_EQ(0, BuildPeakFile(dir.File("m.wav"), PeakFilePath(dir.File("m.wav")), 0, 0, level));
    EXPECT_EQ(dir.File("m.pkf"), PeakFilePath(dir.File("m.wav")));
    EXPECT_EQ((std::vector<int16_t>{1200, -800, 0, -5}), PeakRecords(dir.File("m.pkf")));
    EXPECT_EQ(1200, level);

    // Stereo: left max, left min, right max, right min; -32768 has magnitude 32768.
    std::vector<int16_t> st(800, 0);
    st[0] = 9;
    st[1] = -32768;
    st[401] = 300;
    test::WriteWave(dir.File("s.wav"), 2, 8000, st);
    ASSERT_EQ(0, BuildPeakFile(dir.File("s.wav"), dir.File("s.pkf"), 0, 0, level));
    EXPECT_EQ((std::vector<int16_t>{9, 0, 0, -32768, 0, 0, 300, 0}), PeakRecords(dir.File("s.pkf")));
    EXPECT_EQ(32768, level);

    // A range from byte 800 writes its records from file offset 8 of an existing peak file.
    std::vector<int16_t> m2(800, 0);
    m2[450] = -4;
    test::WriteWave(dir.File("m2.wav"), 1, 8000, m2);
    test::WriteAll(dir.File("m2.pkf"), std::vector<uint8_t>(16, 0xEE));
    ASSERT_EQ(0, BuildPeakFile(dir.File("m2.wav"), dir.File("m2.pkf"), 800, 1600, level));
    auto rec = PeakRecords(dir.File("m2.pkf"));
    ASSERT_EQ(8u, rec.size());
    EXPECT_EQ(-4370, rec[0]);  // 0xEEEE untouched before the range
    EXPECT_EQ(0, rec[4]);
    EXPECT_EQ(-4, rec[5]);
    EXPECT_EQ(4, level);
}

TEST_F(Summaries, PeakFileFailures) {
    int level = 0;
    EXPECT_EQ(kWaveCannotOpen, BuildPeakFile(dir.File("none.wav"), dir.File("none.pkf"), 0, 0, level));
    test::WriteWave(dir.File("m.wav"), 1, 8000, test::Ramp(10));
    EXPECT_EQ(-1, BuildPeakFile(dir.File("m.wav"), dir.File("m.pkf"), 10, 4, level));
    EXPECT_EQ(-1, BuildPeakFile(dir.File("m.wav"), dir.File("m.pkf"), 8, 0, level));  // only 0, 0 is the whole file
    EXPECT_EQ(-1, BuildPeakFile(dir.File("m.wav"), dir.File("nodir/m.pkf"), 0, 0, level));
    // A dot in a directory name is no extension.
    EXPECT_EQ("/a.b/c.pkf", PeakFilePath("/a.b/c"));
    EXPECT_EQ("/a.b/c.d.pkf", PeakFilePath("/a.b/c.d.wav"));
}

}  // namespace
}  // namespace korvi::wavefile

namespace korvi::wavefile {
namespace {

// A long summary drains the event loop before every block it reads and stops
// when an event handled there cancels it.
TEST(SummaryPumping, DrainsOncePerBlockAndStopsOnCancel) {
    test::TempDir dir;
    const auto noise = test::Noise(500000, 9);
    test::WriteWave(dir.File("n.wav"), 1, 44100, noise);
    // 1,000,000 bytes shown whole: windows of 488.3 bytes rounded up to 245
    // samples, the view kept to the end: 122 blocks of 8192 and a short one.
    const auto whole = Summarize(dir.File("n.wav"), 2048, 0, 0);
    ASSERT_EQ(whole.rc, 0);
    ASSERT_EQ(whole.end, 1000000u);

    platform::QueueEventLoop loop;
    bool cancel = false;
    int drains = 0;
    int cancelAt = 0;  // 0: never
    std::function<void()> tick = [&] {
        if (++drains == cancelAt) cancel = true;
        loop.Post(tick);
    };
    const SummaryPump pump{&loop, &cancel};
    auto run = [&] {
        SummaryRun r;
        r.values.assign(2049, 77);
        r.rc = GetWaveInfo(nullptr, dir.File("n.wav"), r.bytes, r.channels, r.rate, r.values.data(), 2048, r.start,
                           r.end, &pump);
        return r;
    };

    loop.Post(tick);
    const auto pumped = run();
    EXPECT_EQ(pumped.rc, 0);
    EXPECT_EQ(drains, 123);
    EXPECT_EQ(pumped.values, whole.values);

    drains = 0;
    cancelAt = 3;
    const auto cancelled = run();
    EXPECT_EQ(cancelled.rc, kSummaryCancelled);
    EXPECT_EQ(drains, 3);
    // Two blocks were read, 8192 samples: the windows finished in them (a
    // window is given out when the next begins) are 33, the rest stay 0.
    for (int i = 0; i < 33; ++i) ASSERT_EQ(cancelled.values[static_cast<size_t>(i)], whole.values[static_cast<size_t>(i)]) << i;
    ASSERT_NE(whole.values[33], 0);
    for (int i = 33; i < 2048; ++i) ASSERT_EQ(cancelled.values[static_cast<size_t>(i)], 0) << i;

    // Cancelled before it starts: nothing is read at all.
    drains = 0;
    cancelAt = 0;
    const auto early = run();
    EXPECT_EQ(early.rc, kSummaryCancelled);
    EXPECT_EQ(drains, 1);
}

}  // namespace
}  // namespace korvi::wavefile

/*
 * Tests for RunOperationOnFiles and the engine around it, using a fixture that wires a queue event
 * loop, a scripted prompter and an ini file into Services, registers the test kernels and resets
 * the globals before and after each test. Kernels pull blocks with ReadNext and push samples with
 * Emit. Tests post self-reposting callbacks on loop_ so they can act while a run is under way:
 * change parameters, cancel, shrink the source or inspect the destination. Each test then parses
 * the destination wave and checks its chunk sizes, its samples and the prompter's messages and
 * questions. The global gRun state (busy, completed, bypass, paramsChanged) is shared between the
 * tests, the kernels and the engine.
 */
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <cstring>

#include <gtest/gtest.h>

#include "engine/audio_state.h"
#include "engine/fp_check.h"
#include "engine/kernels.h"
#include "engine/operation.h"
#include "engine/passthrough_kernel.h"
#include "engine/progress.h"
#include "engine/run_filter.h"
#include "platform/event_loop.h"
#include "platform/file_system.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "support/globals.h"
#include "support/test_support.h"

using namespace korvi;
using namespace korvi::engine;
using platform::Answer;

namespace {

// Type numbers for the test kernels, registered in the fixture constructor and passed as the run
// type.
constexpr int kOpWriteP1 = 1001;    // writes P1 for every sample read, rereading P1 at each block
constexpr int kOpReenter = 1002;    // passthrough that asks for a second run from inside the first
constexpr int kOpCountBlocks = 1003;

// Keeps reading channel 0 until ReadNext returns nonzero, and writes the current P1 once for each
// sample read. In the posted-events test P1 starts at 3 and becomes 7 at the third block, so
// samples from 2*4096 on are 7.
int WriteP1Kernel(KernelArgs& a) {
    int32_t *first, *end;
    // Read before the first block, so a run with no parameter change writes this value throughout.
    int32_t value = P(1);
    while (ReadNext(a, 0, first, end) == 0) {
        // Clearing the flag makes the reread happen once per change rather than on every block.
        if (gRun.paramsChanged) {
            gRun.paramsChanged = 0;
            value = P(1);
        }
        // Bypass passes each source sample through unchanged. A failed Emit returns 0 so the run
        // stops at once.
        for (int32_t* p = first; p < end; ++p)
            if (!Emit(a, gRun.bypass ? *p : value)) return 0;
    }
    return 1;
}

// State shared with ReenterKernel: the source for the nested run, its result (-1 until it runs),
// and the Services that the fixture constructor stores.
std::string gSecondSource;
int gSecondResult = -1;
Services* gServices = nullptr;

// Starts a second run from inside the first, using the same Services, and then passes the block
// through. The test expects the nested call to return kRunRefused, and the outer run to end not
// completed with an empty destination.
int ReenterKernel(KernelArgs& a) {
    gSecondResult = RunFilter(*gServices, gSecondSource, "", false, kOpPassthrough);
    return PassthroughKernel(a);
}

// Writes every other frame of a mono source: its output is half the range.
int HalfKernel(KernelArgs& a) {
    int32_t *first, *end;
    // Declared outside both loops, so the alternation carries across block boundaries. A
    // 4000-sample mono range gives 2000 output samples, taken from indices 0, 2, 4 and so on.
    bool keep = true;
    while (ReadNext(a, 0, first, end) == 0)
        for (int32_t* p = first; p < end; ++p, keep = !keep)
            if (keep && !Emit(a, *p)) return 0;
    return 1;
}

// A settings model that only carries a label, for the kernels below.
class LabelModel final : public SettingsModel {
public:
    // Every override returns an empty value. Only the fields below matter, and LabelKernel fills
    // them in.
    explicit LabelModel(int label) : label(label) {}
    std::string PresetName() const override { return "Label"; }
    int OperationType() const override { return 0; }
    void ResetToOpening() override {}
    presets::PresetValues Record() const override { return {}; }
    void ApplyRecord(const presets::PresetValues&, int) override {}
    RunParams RunParameters() const override { return {}; }
    int label;
    // seen sums the samples that LabelKernel read. hadDestination records whether KernelArgs
    // carried a destination.
    int seen = 0;
    bool hadDestination = false;
};

// A SettingsModel of a different class, used to show that TypedKernel<LabelModel, ...> passes null
// when the run's model is not a LabelModel.
class OtherModel final : public SettingsModel {
public:
    std::string PresetName() const override { return "Other"; }
    int OperationType() const override { return 0; }
    void ResetToOpening() override {}
    presets::PresetValues Record() const override { return {}; }
    void ApplyRecord(const presets::PresetValues&, int) override {}
    RunParams RunParameters() const override { return {}; }
};

// Set by LabelKernel so the tests can check how often it ran and which model it was given.
int gTypedCalls = 0;
LabelModel* gTypedModel = nullptr;

// Reads to the end and notes what it was given.
int LabelKernel(KernelArgs& a, LabelModel* model) {
    // Counted even when the model is null, so the read-only test expects 2 after a LabelModel run
    // followed by an OtherModel run.
    ++gTypedCalls;
    gTypedModel = model;
    // model is null when the run's model is not a LabelModel, so each use is guarded.
    if (model) model->hadDestination = a.destination != nullptr;
    int32_t *first, *end;
    // Adds up each block's length (end - first). An 8000-sample mono source gives seen == 8000.
    while (ReadNext(a, 0, first, end) == 0)
        if (model) model->seen += static_cast<int>(end - first);
    return 1;
}

// Members initialise in declaration order: dir_ must exist before settings_ names a file in it,
// and loop_, prompter_ and settings_ must exist before services_ takes them by reference.
class RunFilterTest : public ::testing::Test {
protected:
    // Registers the kernels before any run, publishes services_ for ReenterKernel and clears
    // global state left by earlier tests.
    RunFilterTest() : settings_(dir_.File("korvi.ini")), services_{loop_, prompter_, settings_} {
        RegisterKernel(kOpPassthrough, PassthroughKernel);
        RegisterKernel(kOpWriteP1, WriteP1Kernel);
        RegisterKernel(kOpReenter, ReenterKernel);
        gServices = &services_;
        test::ResetGlobals();
    }
    // Resets the globals again so that flags such as bypass or completed do not carry into the
    // next test.
    ~RunFilterTest() override { test::ResetGlobals(); }

    // start and end are byte offsets into the source's sample data: 4002..50001 on stereo becomes
    // samples 2000..25000. The tests pass 0, 0 for the whole source.
    int Run(const std::string& src, const std::string& dst, int type, int mode, bool sync, int64_t start, int64_t end,
            RunParams params = {}) {
        RunRequest r;
        r.type = type;
        r.channelMode = mode;
        r.params = params;
        r.sync = sync;
        r.start = start;
        r.end = end;
        r.source = src;
        r.destination = dst;
        return RunOperationOnFiles(services_, r);
    }

    // Joins caption and text so that a single vector comparison checks the count, the captions and
    // the texts.
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> out;
        for (const auto& m : prompter_.Messages()) out.push_back(m.caption + ": " + m.text);
        return out;
    }

    test::TempDir dir_;
    platform::QueueEventLoop loop_;
    platform::ScriptedPrompter prompter_;
    platform::IniFile settings_;
    Services services_;
};

// Half-open sample range [from, to). The casts match the iterator difference type.
std::vector<int16_t> Slice(const std::vector<int16_t>& v, size_t from, size_t to) {
    return std::vector<int16_t>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(to));
}

}  // namespace

// 30000 interleaved stereo samples make 15000 frames. Bytes 4002..50001 round down to 4000..50000,
// which is samples 2000..25000. An empty Records() means nothing was asked or shown.
TEST_F(RunFilterTest, CopiesTheRangeIntoANewDestination) {
    auto samples = test::Noise(30000, 3);
    test::WriteWave(dir_.File("src.wav"), 2, 44100, samples);
    ASSERT_EQ(Run(dir_.File("src.wav"), dir_.File("dst.wav"), kOpPassthrough, 3, false, 4002, 50001), kRunOk);
    EXPECT_TRUE(gRun.completed);
    auto w = test::ParseWave(dir_.File("dst.wav"));
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, 44100u);
    // Start and end are cleared down to whole stereo frames.
    EXPECT_EQ(w.samples, Slice(samples, 4000 / 2, 50000 / 2));
    EXPECT_EQ(w.fileSize, 44u + w.dataSize);
    EXPECT_TRUE(prompter_.Records().empty());
}

// Modes 2 and 3 refuse a mono source; 0, 1 and 42 refuse a stereo one. Every refusal shows one
// message, never creates the destination and leaves gRun.busy at 0.
TEST_F(RunFilterTest, ChannelRulesRefuseBeforeTheDestinationIsTouched) {
    test::WriteWave(dir_.File("mono.wav"), 1, 8000, test::Ramp(100));
    test::WriteWave(dir_.File("stereo.wav"), 2, 8000, test::Ramp(100));
    struct Case {
        const char* source;
        int mode;
        int result;
        const char* message;
    };
    const Case cases[] = {
        {"mono.wav", 3, kRunNeedsStereo, "Korvi32: File is a mono file. Stereo input required for selected conversion"},
        {"mono.wav", 2, kRunNeedsStereo, "Korvi32: File is a mono file. Stereo input required for selected conversion"},
        {"stereo.wav", 0, kRunNeedsMono, "Korvi32: File is a stereo file. Mono input is required for selected conversion"},
        {"stereo.wav", 1, kRunNeedsMono, "Korvi32: File is a stereo file. Mono input is required for selected conversion"},
        {"stereo.wav", 42, kRunNeedsMono, "Korvi32: File is a stereo file. Mono input is required for selected conversion"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        prompter_.Clear();
        EXPECT_EQ(Run(dir_.File(c.source), dir_.File("never.wav"), kOpPassthrough, c.mode, false, 0, 0), c.result);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message});
        EXPECT_FALSE(platform::FileExists(dir_.File("never.wav")));
        EXPECT_EQ(gRun.busy, 0);
    }
}

// A 100-sample mono source has 200 data bytes, so a start at byte 200 fails the seek. Its
// destination already exists with riff size 36, which is 44 minus 8 and no data.
TEST_F(RunFilterTest, SourceAndSeekFailures) {
    test::WriteWave(dir_.File("src.wav"), 1, 8000, test::Ramp(100));
    EXPECT_EQ(Run(dir_.File("missing.wav"), dir_.File("d.wav"), kOpPassthrough, 0, false, 0, 0), kRunSourceFailed);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Korvi32: Cannot read input WAVE file"});
    prompter_.Clear();
    EXPECT_EQ(Run(dir_.File("src.wav"), dir_.File("d.wav"), kOpPassthrough, 0, false, 200, 400), kRunSeekFailed);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Korvi32: Error seeking to starting sample inf wave file"});
    // The destination created before the failure is a valid, empty wave file.
    auto w = test::ParseWave(dir_.File("d.wav"));
    EXPECT_TRUE(w.ok);
    EXPECT_EQ(w.dataSize, 0u);
    EXPECT_EQ(w.riffSize, 36u);
}

// Answering No still returns kRunOk, but the run is not completed and dst.wav is untouched byte
// for byte. Yes replaces it with samples 50..150, bytes 100..300 of the mono source.
TEST_F(RunFilterTest, ExistingDestinationIsReplacedOnlyWhenConfirmed) {
    auto samples = test::Ramp(1000);
    test::WriteWave(dir_.File("src.wav"), 1, 8000, samples);
    test::WriteWave(dir_.File("dst.wav"), 1, 8000, test::Ramp(5000, 7));
    const auto before = test::ReadAll(dir_.File("dst.wav"));

    prompter_.QueueAnswer(Answer::No);
    EXPECT_EQ(Run(dir_.File("src.wav"), dir_.File("dst.wav"), kOpPassthrough, 0, false, 100, 300), kRunOk);
    EXPECT_FALSE(gRun.completed);
    ASSERT_EQ(prompter_.Questions().size(), 1u);
    EXPECT_EQ(prompter_.Questions()[0].text,
              "The destination file alreadys exists, do you want to overwrite " + dir_.File("dst.wav"));
    EXPECT_EQ(prompter_.Questions()[0].caption, "File exists");
    EXPECT_EQ(test::ReadAll(dir_.File("dst.wav")), before);

    prompter_.QueueAnswer(Answer::Yes);
    EXPECT_EQ(Run(dir_.File("src.wav"), dir_.File("dst.wav"), kOpPassthrough, 0, false, 100, 300), kRunOk);
    EXPECT_EQ(test::ParseWave(dir_.File("dst.wav")).samples, Slice(samples, 50, 150));
}

// "./src.wav" names the source by another spelling. In both modes the run returns kRunWriteFailed
// and the source is unchanged, even with Yes as the default answer.
TEST_F(RunFilterTest, SourceIsNeverTheDestination) {
    test::WriteWave(dir_.File("src.wav"), 1, 8000, test::Ramp(1000));
    const auto before = test::ReadAll(dir_.File("src.wav"));
    for (bool sync : {false, true}) {
        prompter_.SetDefaultAnswer(Answer::Yes);
        EXPECT_EQ(Run(dir_.File("src.wav"), dir_.File("./src.wav"), kOpPassthrough, 0, sync, 0, 0), kRunWriteFailed);
        EXPECT_EQ(test::ReadAll(dir_.File("src.wav")), before);
    }
}

// Sync mode with "seconds" of 400 bytes: source 30 s, range 10 s..20 s.
TEST_F(RunFilterTest, SyncModeOverwritesGrowsOrAsksToAppend) {
    // At 200 Hz mono, 16-bit, one second is 400 bytes or 200 samples. With a 30 s destination the
    // range lands at 10 s and the size stays the same. A 15 s destination grows to 20 s. A 5 s
    // destination asks first: Yes appends at 5 s for 15 s in all, and No leaves it as it was.
    const uint32_t sec = 400;
    auto source = test::Noise(30 * sec / 2, 11);
    test::WriteWave(dir_.File("src.wav"), 1, 200, source);
    struct Case {
        uint32_t destSeconds;
        Answer answer;
        bool asks;
        uint32_t expectBytes;
        size_t writtenAt;  // byte offset where the range lands
    };
    const Case cases[] = {
        {30, Answer::Yes, false, 30 * sec, 10 * sec},
        {15, Answer::Yes, false, 20 * sec, 10 * sec},
        {5, Answer::Yes, true, 15 * sec, 5 * sec},
        {5, Answer::No, true, 5 * sec, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destSeconds);
        // Fresh destination noise for each case, so no case sees the result of the one before.
        auto dest = test::Noise(c.destSeconds * sec / 2, 99);
        test::WriteWave(dir_.File("dst.wav"), 1, 200, dest);
        prompter_.Clear();
        if (c.asks) prompter_.QueueAnswer(c.answer);
        ASSERT_EQ(Run(dir_.File("src.wav"), dir_.File("dst.wav"), kOpPassthrough, 0, true, 10 * sec, 20 * sec), kRunOk);
        EXPECT_EQ(prompter_.Questions().size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(prompter_.Questions()[0].text,
                      "Destination file is not long enough for sync mode writing, Do you want to append to the end "
                      "of the file?");
            EXPECT_EQ(prompter_.Questions()[0].caption, "Sync mode");
        }
        auto w = test::ParseWave(dir_.File("dst.wav"));
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.dataSize, c.expectBytes);
        EXPECT_EQ(w.riffSize, c.expectBytes + 36);
        EXPECT_EQ(w.fileSize, 44u + c.expectBytes);
        // The expected file is the old destination, grown to cover writtenAt plus the 10 s range,
        // with source seconds 10..20 copied in. With No it stays as dest.
        std::vector<int16_t> expected = dest;
        if (c.answer == Answer::Yes) {
            expected.resize(std::max<size_t>(expected.size(), c.writtenAt / 2 + 10 * sec / 2));
            std::copy(source.begin() + 10 * sec / 2, source.begin() + 20 * sec / 2, expected.begin() + c.writtenAt / 2);
        }
        EXPECT_EQ(w.samples, expected);
    }
}

// A one-sample destination gets no question, and the run returns kRunOk without changing a byte.
TEST_F(RunFilterTest, SyncIntoATinyDestinationWritesNothing) {
    test::WriteWave(dir_.File("src.wav"), 1, 200, test::Ramp(1000));
    test::WriteWave(dir_.File("dst.wav"), 1, 200, {5});
    const auto before = test::ReadAll(dir_.File("dst.wav"));
    EXPECT_EQ(Run(dir_.File("src.wav"), dir_.File("dst.wav"), kOpPassthrough, 0, true, 100, 200), kRunOk);
    EXPECT_TRUE(prompter_.Records().empty());
    EXPECT_EQ(test::ReadAll(dir_.File("dst.wav")), before);
}

TEST_F(RunFilterTest, PostedEventsCancelOrChangeParametersAtTheNextBlock) {
    test::WriteWave(dir_.File("src.wav"), 1, 8000, test::Ramp(6 * 4096));
    // Change P1 when the third block is requested.
    int blocks = 0;
    // Reposts itself on each call until the third, so it runs once per block request. The third
    // call sets P1 to 7 through UpdateRunParameters, and WriteP1Kernel sees that through
    // paramsChanged.
    std::function<void()> tick = [&] {
        if (++blocks == 3) UpdateRunParameters({7, 0, 0, 0, 0, 0, 0, 0});
        else loop_.Post(tick);
    };
    loop_.Post(tick);
    ASSERT_EQ(Run(dir_.File("src.wav"), dir_.File("p.wav"), kOpWriteP1, 0, false, 0, 0, {3, 0, 0, 0, 0, 0, 0, 0}),
              kRunOk);
    auto w = test::ParseWave(dir_.File("p.wav"));
    ASSERT_EQ(w.samples.size(), 6u * 4096);
    for (size_t i = 0; i < w.samples.size(); ++i) ASSERT_EQ(w.samples[i], i < 2 * 4096 ? 3 : 7) << i;

    // Cancel when the fourth block is requested: three blocks written, sizes right.
    blocks = 0;
    // Cancels at the fourth call. The three 8192-byte mono blocks already written stay, with
    // matching sizes, and no message is shown.
    std::function<void()> cancelAt4 = [&] {
        if (++blocks == 4) wavefile::RequestCancel();
        else loop_.Post(cancelAt4);
    };
    loop_.Post(cancelAt4);
    ASSERT_EQ(Run(dir_.File("src.wav"), dir_.File("c.wav"), kOpPassthrough, 0, false, 0, 0), kRunOk);
    EXPECT_FALSE(gRun.completed);
    w = test::ParseWave(dir_.File("c.wav"));
    EXPECT_EQ(w.dataSize, 3u * 8192);
    EXPECT_EQ(w.fileSize, 44u + 3 * 8192);
    EXPECT_EQ(w.samples, test::Ramp(3 * 4096));
    EXPECT_TRUE(prompter_.Records().empty());
}

TEST_F(RunFilterTest, ASecondRunDuringARunCancelsTheFirst) {
    test::WriteWave(dir_.File("src.wav"), 1, 8000, test::Ramp(5 * 4096));
    gSecondSource = dir_.File("src.wav");
    // The nested run is refused and the outer one is cancelled. busy returns to 0, and the
    // following sync run writes all five blocks.
    ASSERT_EQ(Run(dir_.File("src.wav"), dir_.File("r.wav"), kOpReenter, 0, false, 0, 0), kRunOk);
    EXPECT_EQ(gSecondResult, kRunRefused);
    EXPECT_FALSE(gRun.completed);
    EXPECT_EQ(test::ParseWave(dir_.File("r.wav")).dataSize, 0u);
    EXPECT_EQ(gRun.busy, 0);
    // And the engine is usable again afterwards.
    ASSERT_EQ(Run(dir_.File("src.wav"), dir_.File("r.wav"), kOpPassthrough, 0, true, 0, 0), kRunOk);
    EXPECT_EQ(test::ParseWave(dir_.File("r.wav")).dataSize, 5u * 8192);
}

TEST_F(RunFilterTest, RefusedWhileAudioPlays) {
    test::WriteWave(dir_.File("src.wav"), 1, 8000, test::Ramp(100));
    // A paused player counts as playing, so the run is refused before the destination exists. The
    // state is restored afterwards for later tests.
    gAudioState = kAudioPaused;
    EXPECT_EQ(Run(dir_.File("src.wav"), dir_.File("x.wav"), kOpPassthrough, 0, false, 0, 0), kRunRefused);
    EXPECT_FALSE(platform::FileExists(dir_.File("x.wav")));
    gAudioState = kAudioStopped;
}

TEST_F(RunFilterTest, BypassAndUnknownTypes) {
    auto samples = test::Ramp(3000, 100);
    test::WriteWave(dir_.File("src.wav"), 1, 8000, samples);
    // With bypass set, WriteP1Kernel copies the source even though P1 is 9.
    gRun.bypass = 1;
    ASSERT_EQ(Run(dir_.File("src.wav"), dir_.File("b.wav"), kOpWriteP1, 0, false, 0, 0, {9}), kRunOk);
    EXPECT_EQ(test::ParseWave(dir_.File("b.wav")).samples, samples);
    gRun.bypass = 0;
    // A type without a kernel finishes an empty destination.
    ASSERT_EQ(Run(dir_.File("src.wav"), dir_.File("u.wav"), 77, 0, false, 0, 0), kRunOk);
    auto w = test::ParseWave(dir_.File("u.wav"));
    EXPECT_TRUE(w.ok);
    EXPECT_EQ(w.dataSize, 0u);
}

// A write that fails part-way (the file size limit stands in for a full disk)
// leaves a destination whose chunk sizes match the data that reached it.
TEST_F(RunFilterTest, FailedWriteLeavesAValidDestination) {
    auto samples = test::Noise(200000, 5);
    test::WriteWave(dir_.File("src.wav"), 2, 44100, samples);
    const auto sourceBefore = test::ReadAll(dir_.File("src.wav"));
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignoring it
    // makes the write fail instead.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 100002 - 44 = 99958 bytes of data, 2 more than a whole 4-byte stereo frame, so the kept data
    // must still be a multiple of 4.
    small.rlim_cur = 100000 + 2;  // not a whole frame past the header
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit and the handler are restored before any assertion, so a failure here cannot leave
    // the process limited.
    int rc = Run(dir_.File("src.wav"), dir_.File("full.wav"), kOpPassthrough, 3, false, 0, 0);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    // The failure shows one message, and the destination keeps a valid header whose sizes match
    // the frames that reached it. The source is not touched.
    EXPECT_EQ(rc, kRunWriteFailed);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Korvi32: Cannot write output WAVE file"});
    auto w = test::ParseWave(dir_.File("full.wav"));
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.dataSize % 4, 0u);
    EXPECT_GT(w.dataSize, 0u);
    EXPECT_EQ(w.fileSize, 44u + w.dataSize);
    EXPECT_EQ(w.riffSize, 36u + w.dataSize);
    EXPECT_EQ(w.samples, Slice(samples, 0, w.dataSize / 2));
    EXPECT_EQ(test::ReadAll(dir_.File("src.wav")), sourceBefore);
}

TEST_F(RunFilterTest, ProgressFollowsTheReadPosition) {
    // 16384 stereo samples are 8192 frames, or four 8192-byte blocks, so progress is sampled at 0,
    // 25, 50, 75 and 100 percent.
    test::WriteWave(dir_.File("src.wav"), 2, 8000, test::Ramp(4 * 4096));
    std::vector<int> percents;
    uint32_t total = 0;
    loop_.Post([] {});
    // Reposts itself forever, so DrainPending at the end clears the last repost before the next
    // test.
    std::function<void()> sample = [&] {
        percents.push_back(ProgressPercent());
        total = ProgressTotalFrames();
        loop_.Post(sample);
    };
    loop_.Post(sample);
    ASSERT_EQ(Run(dir_.File("src.wav"), dir_.File("p.wav"), kOpPassthrough, 3, false, 0, 0), kRunOk);
    EXPECT_EQ(total, 4u * 4096 / 2);
    EXPECT_EQ(percents, (std::vector<int>{0, 25, 50, 75, 100}));
    loop_.DrainPending();
}

TEST(FloatingPointHook, ReportsOncePerRunAndYieldsOne) {
    // log(-1), sqrt(-4) and an overflowing pow each count once and yield 1.0. Underflow in exp
    // gives 0.0 and is not counted, and an ordinary pow returns its exact value.
    ResetMathErrors();
    EXPECT_EQ(CheckedLog(-1.0), 1.0);
    EXPECT_EQ(CheckedSqrt(-4.0), 1.0);
    EXPECT_EQ(CheckedPow(10.0, 400.0), 1.0);
    EXPECT_EQ(MathErrorCount(), 3);
    EXPECT_EQ(CheckedExp(-1000.0), 0.0);  // underflow is not an error
    EXPECT_EQ(CheckedPow(2.0, 10.0), 1024.0);
    EXPECT_EQ(MathErrorCount(), 3);
    ResetMathErrors();
}

// What a run does with its destination comes from the operation's entry: an
// operation that writes none never creates one, and one that changes the
// length lets a sync-mode run end the destination where its output ends.
TEST_F(RunFilterTest, TheOperationsEntryDecidesAboutTheDestination) {
    constexpr int kOpReadOnly = 1010, kOpHalf = 1011, kOpHalfChangesLength = 1012;
    // Read-only runs the typed kernel with writesDestination false. Half does not change length.
    // Half-shrinks sets changesLength.
    RegisterOperation({.name = "read-only",
                       .type = kOpReadOnly,
                       .kernel = TypedKernel<LabelModel, LabelKernel>,
                       .writesDestination = false});
    RegisterOperation({.name = "half", .type = kOpHalf, .kernel = HalfKernel});
    RegisterOperation({.name = "half-shrinks", .type = kOpHalfChangesLength, .kernel = HalfKernel, .changesLength = true});

    // An 8000-sample mono ramp. Bytes 0..8000 are 4000 samples, which HalfKernel turns into 2000.
    auto samples = test::Ramp(8000, 1);
    test::WriteWave(dir_.File("src.wav"), 1, 8000, samples);
    LabelModel model(7);
    RunRequest r;
    r.type = kOpReadOnly;
    r.source = dir_.File("src.wav");
    r.destination = dir_.File("never.wav");
    r.model = &model;
    ASSERT_EQ(RunOperationOnFiles(services_, r), kRunOk);
    EXPECT_TRUE(gRun.completed);
    EXPECT_FALSE(platform::FileExists(dir_.File("never.wav")));
    EXPECT_EQ(gTypedModel, &model);
    EXPECT_FALSE(model.hadDestination);
    EXPECT_EQ(model.seen, 8000);

    // A model of another type reaches a typed kernel as none.
    OtherModel other;
    r.model = &other;
    ASSERT_EQ(RunOperationOnFiles(services_, r), kRunOk);
    EXPECT_EQ(gTypedModel, nullptr);
    EXPECT_EQ(gTypedCalls, 2);

    // Sync mode over a 6000-sample destination from the start of a 4000-sample range.
    const auto old = test::Noise(6000, 4);
    // Over a 6000-sample destination, kOpHalf keeps old samples 2000..6000 after the new 2000.
    // kOpHalfChangesLength ends the file at 2000 samples.
    for (int type : {kOpHalf, kOpHalfChangesLength}) {
        SCOPED_TRACE(type);
        test::WriteWave(dir_.File("sync.wav"), 1, 8000, old);
        ASSERT_EQ(Run(dir_.File("src.wav"), dir_.File("sync.wav"), type, 0, true, 0, 8000), kRunOk);
        auto w = test::ParseWave(dir_.File("sync.wav"));
        ASSERT_TRUE(w.ok);
        std::vector<int16_t> expected;
        for (size_t i = 0; i < 4000; i += 2) expected.push_back(samples[i]);
        if (type == kOpHalf) expected.insert(expected.end(), old.begin() + 2000, old.end());
        EXPECT_EQ(w.samples, expected);
        EXPECT_EQ(w.dataSize, expected.size() * 2);
        EXPECT_EQ(w.riffSize, 36u + w.dataSize);
        // No old samples linger past the new end: the length agrees with the sizes.
        EXPECT_EQ(w.fileSize, 44u + w.dataSize);
    }
}

// A source that shrinks while it is read (as a failing device or another
// program would make it) ends the run as a failed read, not as a short success.
TEST_F(RunFilterTest, SourceThatFailsPartWayEndsTheRunAsAFailure) {
    auto samples = test::Noise(200000, 11);  // 400 kB: more than one read buffer
    const std::string path = dir_.File("src.wav");
    int blocks = 0;
    uint64_t keep = 0;
    bool watching = true;
    // On its third call, watch truncates the source to keep bytes. It reposts until watching is
    // cleared, and DrainPending then removes the one left.
    std::function<void()> watch = [&] {
        if (++blocks == 3) std::filesystem::resize_file(path, keep);
        if (watching) loop_.Post(watch);
    };
    // Keeps 0 bytes (no header), the header plus 1000 bytes, and the header plus 300000 bytes.
    // Each case must end as kRunSourceFailed with a valid but short destination.
    for (uint64_t k : {uint64_t{0}, uint64_t{44 + 1000}, uint64_t{44 + 300000}}) {
        SCOPED_TRACE(k);
        test::ResetGlobals();
        prompter_.Clear();
        test::WriteWave(path, 2, 44100, samples);
        std::filesystem::remove(dir_.File("short.wav"));
        keep = k;
        blocks = 0;
        watching = true;
        loop_.Post(watch);
        EXPECT_EQ(Run(path, dir_.File("short.wav"), kOpPassthrough, 3, false, 0, 0), kRunSourceFailed);
        watching = false;
        loop_.DrainPending();
        EXPECT_FALSE(gRun.completed);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Korvi32: Cannot read input WAVE file"});
        // What was written before the failure stays, with sizes that match it.
        auto w = test::ParseWave(dir_.File("short.wav"));
        ASSERT_TRUE(w.ok);
        EXPECT_LT(w.dataSize, 400000u);
        EXPECT_EQ(w.fileSize, 44u + w.dataSize);
        EXPECT_EQ(w.samples, Slice(samples, 0, w.dataSize / 2));
    }
}

// Until a run has finished, the destination's name holds the old file (or
// nothing): a run killed at any block leaves no half-written file under it.
// Once finished, the name holds the whole new file and nothing is left beside it.
TEST_F(RunFilterTest, TheDestinationNameHoldsTheOldFileOrTheWholeNewOne) {
    // 120000 stereo samples are 240000 bytes, enough blocks for look to sample the target many
    // times during the run.
    const auto samples = test::Noise(2 * 60000, 21);  // 240 kB of stereo: many blocks
    test::WriteWave(dir_.File("src.wav"), 2, 44100, samples);
    test::WriteWave(dir_.File("old.wav"), 2, 44100, test::Ramp(2 * 3000, 9));
    std::filesystem::permissions(dir_.File("old.wav"), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_write |
                                                           std::filesystem::perms::group_read);
    std::filesystem::create_symlink(dir_.File("old.wav"), dir_.File("link.wav"));
    const auto old = test::ReadAll(dir_.File("old.wav"));
    // A new name, an existing file with set permissions, and a symlink to that file. For the link,
    // the target checked is old.wav itself.
    for (const char* name : {"new.wav", "old.wav", "link.wav"}) {
        SCOPED_TRACE(name);
        test::ResetGlobals();
        const std::string target = std::string(name) == "link.wav" ? dir_.File("old.wav") : dir_.File(name);
        // Rewritten on each pass because the previous pass replaced old.wav.
        test::WriteWave(dir_.File("old.wav"), 2, 44100, test::Ramp(2 * 3000, 9));
        std::vector<bool> heldOld;
        // Up to 200 checks while the run goes on. Each must find the target absent (new name) or
        // byte-identical to the old file.
        std::function<void()> look = [&] {
            heldOld.push_back(std::string(name) == "new.wav" ? !std::filesystem::exists(target)
                                                             : test::ReadAll(target) == old);
            if (heldOld.size() < 200) loop_.Post(look);
        };
        loop_.Post(look);
        prompter_.QueueAnswer(Answer::Yes);
        ASSERT_EQ(Run(dir_.File("src.wav"), dir_.File(name), kOpPassthrough, 3, false, 0, 0), kRunOk);
        ASSERT_TRUE(gRun.completed);
        EXPECT_GT(heldOld.size(), 10u);
        EXPECT_EQ(std::count(heldOld.begin(), heldOld.end(), false), 0);
        const auto w = test::ParseWave(target);
        EXPECT_EQ(w.samples, samples);
        EXPECT_EQ(w.fileSize, 44u + w.dataSize);
        if (std::string(name) != "new.wav") {
            EXPECT_EQ(std::filesystem::status(target).permissions(),
                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                          std::filesystem::perms::group_read);
        }
        EXPECT_TRUE(std::filesystem::is_symlink(dir_.File("link.wav")));
        // No file whose name contains "korvi-part" may remain in the directory after a finished
        // run.
        for (const auto& e : std::filesystem::directory_iterator(dir_.Path()))
            EXPECT_EQ(e.path().string().find("korvi-part"), std::string::npos) << e.path();
        loop_.DrainPending();
    }
}

// A run that fails into an existing destination leaves that file as it was.
TEST_F(RunFilterTest, AFailedRunKeepsTheFileItWouldHaveReplaced) {
    test::WriteWave(dir_.File("src.wav"), 2, 44100, test::Noise(200000, 5));
    test::WriteWave(dir_.File("dst.wav"), 2, 44100, test::Ramp(2000, 3));
    const auto before = test::ReadAll(dir_.File("dst.wav"));
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // With 100000 bytes allowed, the 400000-byte stereo output cannot fit, so the run fails after
    // the overwrite was confirmed.
    small.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    prompter_.QueueAnswer(Answer::Yes);
    const int rc = Run(dir_.File("src.wav"), dir_.File("dst.wav"), kOpPassthrough, 3, false, 0, 0);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(rc, kRunWriteFailed);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Korvi32: Cannot write output WAVE file"});
    // The confirmed target keeps its old bytes, and no ".dst.wav.korvi-part" file is left beside
    // it.
    EXPECT_EQ(test::ReadAll(dir_.File("dst.wav")), before);
    EXPECT_FALSE(std::filesystem::exists(dir_.File(".dst.wav.korvi-part")));
}

/*
 * Checks that previewing an operation through the virtual output device plays exactly what running
 * it writes to a file. It also covers how many buffers are queued before output starts, looping
 * while the LoopPreview setting is on, and parameter and bypass changes being heard within the
 * queued buffers. Device failures must end a preview without leaving the device open or the run
 * busy, and a crossfade preview must match what the crossfade writes. A kernel registered here
 * outputs parameter 1 for each sample, so parameter changes are visible in the bytes played. The
 * progress model is tested both during a real run and alone, with the stream globals set by hand.
 */
#include <cstdio>
#include <memory>

#include "engine/progress_model.h"
#include "audio_fixture.h"
#include "engine/progress.h"
#include "edits/file_ops.h"

using namespace korvi;
using namespace korvi::test;
using engine::gAudioState;
using engine::RunRequest;

namespace {

constexpr int kOpWriteP1 = 1101;  // P1 for every sample (input under Bypass), P1 reread per block

// Parameter 1 is read once at the start and again only after paramsChanged is set, which is then
// cleared so later blocks keep the new value. Bypass passes each input sample through unchanged. A
// false Emit stops the kernel with 0; running out of input returns 1.
int WriteP1Kernel(engine::KernelArgs& a) {
    int32_t *first, *end;
    int32_t value = engine::P(1);
    while (engine::ReadNext(a, 0, first, end) == 0) {
        if (engine::gRun.paramsChanged) {
            engine::gRun.paramsChanged = 0;
            value = engine::P(1);
        }
        for (int32_t* p = first; p < end; ++p)
            if (!engine::Emit(a, engine::gRun.bypass ? *p : value)) return 0;
    }
    return 1;
}

class PreviewTest : public AudioTest {
protected:
    // Registered after AudioTest has registered passthrough, so both kernels are available in
    // every test.
    PreviewTest() { engine::RegisterKernel(kOpWriteP1, WriteP1Kernel); }

    // A channel count of 2 picks stereo to stereo; any other count picks mono to mono. Source and
    // destination are always src.wav and dst.wav in the scratch directory.
    RunRequest Request(int type, int channels, int64_t start, int64_t end, engine::RunParams params = {}) {
        RunRequest r;
        r.type = type;
        r.channelMode = channels == 2 ? engine::kStereoToStereo : engine::kMonoToMono;
        r.params = params;
        r.start = start;
        r.end = end;
        r.source = dir_.File("src.wav");
        r.destination = dir_.File("dst.wav");
        return r;
    }
    // Takes the request by value, so setting preview leaves the caller's copy ready for a real
    // run.
    int Preview(RunRequest r) {
        r.preview = true;
        return engine::RunOperationOnFiles(services_, r);
    }
    // The check fails the test if the setting could not be stored.
    void LoopPreview(int on) { EXPECT_TRUE(settings_.WriteInt("KORVI", "LoopPreview", on)); }
};

TEST_F(PreviewTest, DeliversExactlyWhatARealRunWrites) {
    LoopPreview(0);
    struct Case {
        const char* name;
        int type;
        int channels;
        size_t samples;
        int64_t start, end;
        engine::RunParams params;
    };
    const Case cases[] = {
        {"passthrough", engine::kOpPassthrough, 2, 40000, 4000, 4000 + 3 * 8192 + 1000, {}},
        {"passthrough, one byte short of a buffer", engine::kOpPassthrough, 1, 20000, 0, 8190, {}},
        // Change speed writes another length than it reads, both ways.
        {"change speed faster", engine::kOpChangeSpeed, 1, 60000, 2000, 100000, {2500, 2500, 0, 250, 0, 750, 0, 0}},
        {"change speed slower", engine::kOpChangeSpeed, 2, 30000, 0, 0, {-3000, -1000, 0, 250, 0, 750, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWave(dir_.File("src.wav"), c.channels, 22050, Noise(c.samples, 17));
        // Removing dst.wav keeps a case from reading an earlier case's output.
        std::remove(dir_.File("dst.wav").c_str());
        auto request = Request(c.type, c.channels, c.start, c.end, c.params);
        // The real run writes first; the preview of the same request must play exactly those
        // samples.
        ASSERT_EQ(engine::RunOperationOnFiles(services_, request), engine::kRunOk);
        auto written = ParseWave(dir_.File("dst.wav"));
        ASSERT_TRUE(written.ok);
        ASSERT_GT(written.samples.size(), 0u);

        ASSERT_EQ(Preview(request), engine::kRunOk);
        auto rec = backend_.LastOutput();
        EXPECT_EQ(rec->Bytes(), Bytes(written.samples));
        EXPECT_EQ(rec->format.nChannels, c.channels);
        EXPECT_EQ(rec->format.nSamplesPerSec, 22050u);
        EXPECT_EQ(gAudioState, engine::kAudioStopped);
        EXPECT_EQ(rec->Log().back(), "close");
        EXPECT_TRUE(audio::LastPreviewCompleted());
    }
    EXPECT_TRUE(prompter_.Records().empty());
}

TEST_F(PreviewTest, AShortRangeQueuesOneBufferAndEndsByItself) {
    LoopPreview(0);
    auto samples = Noise(4000, 5);
    WriteWave(dir_.File("src.wav"), 1, 8000, samples);
    // Bytes 2000..3000 of a mono file are 1000 bytes, less than one 8192-byte buffer, so the log
    // shows one write.
    ASSERT_EQ(Preview(Request(engine::kOpPassthrough, 1, 2000, 3000)), engine::kRunOk);
    auto rec = backend_.LastOutput();
    EXPECT_EQ(rec->Log(), (std::vector<std::string>{"open", "pause", "restart", "write 1000", "reset 0", "close"}));
    EXPECT_EQ(rec->Bytes(), Slice(Bytes(samples), 2000, 3000));
    EXPECT_EQ(gAudioState, engine::kAudioStopped);
    EXPECT_FALSE(audio::OutputOpen());
}

TEST_F(PreviewTest, OutputStartsOnceThePreRollIsQueued) {
    LoopPreview(0);
    auto samples = Noise(55 * 4096, 9);
    WriteWave(dir_.File("src.wav"), 1, 44100, samples);
    // Stored counts outside 2..51 are brought inside: one buffer could never
    // be queued while it is being filled.
    const std::pair<int, int> cases[] = {{2, 0}, {7, 5}, {1, 0}, {80, 49}};
    // Writes before the first restart are the stored count brought into 2..51, minus two: 7 gives
    // 5, 1 becomes 2 and gives 0, 80 becomes 51 and gives 49.
    for (auto [count, writesBefore] : cases) {
        SCOPED_TRACE(count);
        EXPECT_TRUE(settings_.WriteInt("KORVI", "PreRollBuffs", count));
        audio::LoadAudioSettings(settings_);
        ASSERT_EQ(Preview(Request(engine::kOpPassthrough, 1, 0, 0)), engine::kRunOk);
        auto rec = backend_.LastOutput();
        auto log = rec->Log();
        size_t firstRestart = 0;
        int writes = 0;
        while (firstRestart < log.size() && log[firstRestart] != "restart") writes += log[firstRestart++].rfind("write", 0) == 0;
        EXPECT_EQ(writes, writesBefore);
        EXPECT_EQ(rec->Bytes(), Bytes(samples));
    }
}

// 1500 mono samples are 3000 bytes, so 20000 bytes means at least six passes. watch reposts itself
// until then, then presses Preview again from inside the running preview.
TEST_F(PreviewTest, LoopsUntilASecondPreviewStopsIt) {
    LoopPreview(1);
    auto samples = Noise(1500, 21);
    WriteWave(dir_.File("src.wav"), 1, 8000, samples);
    auto request = Request(engine::kOpPassthrough, 1, 0, 0);
    int second = -1;
    std::function<void()> watch = [&] {
        if (backend_.LastOutput()->Bytes().size() >= 20000) {
            second = Preview(request);  // the Preview button pressed again
            return;
        }
        loop_.Post(watch);
    };
    loop_.Post(watch);
    ASSERT_EQ(Preview(request), engine::kRunOk);
    EXPECT_EQ(second, engine::kRunRefused);
    EXPECT_EQ(gAudioState, engine::kAudioStopped);
    EXPECT_EQ(backend_.Outputs().size(), 1u);  // the second press started nothing
    auto played = backend_.LastOutput()->Bytes();
    ASSERT_GE(played.size(), 20000u);
    const auto range = Bytes(samples);
    // Every byte must equal the range at i mod 3000, so each pass starts again at the range's
    // first byte with no gap.
    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ(played[i], range[i % range.size()]) << "at byte " << i;
}

// The input is a constant 7, and the kernel outputs 1000 until the change. The change to 2000
// comes after 20 buffers have played, and bypass after 40 buffers, when the input's 7 starts being
// heard.
TEST_F(PreviewTest, ChangesAreHeardWithinTheQueuedBuffers) {
    LoopPreview(0);
    backend_.Config().pace = audio::Pace::Manual;
    const size_t frames = 80 * 4096;
    WriteWave(dir_.File("src.wav"), 1, 44100, std::vector<int16_t>(frames, 7));
    // The device plays 4096 bytes per event; the changes come at set points.
    uint64_t changedAt = 0, bypassAt = 0;
    std::function<void()> play = [&] {
        if (!audio::OutputOpen()) return;
        backend_.Consume(4096);
        // Bytes the device has played so far, after this event's 4096.
        const uint64_t played = backend_.LastOutput()->Bytes().size();
        if (!changedAt && played >= 20 * 8192) {
            changedAt = played;
            engine::UpdateRunParameters({2000});
        } else if (!bypassAt && played >= 40 * 8192) {
            bypassAt = played;
            engine::gRun.bypass = 1;
        }
        loop_.Post(play);
    };
    loop_.Post(play);
    ASSERT_EQ(Preview(Request(kOpWriteP1, 1, 0, 0, {1000})), engine::kRunOk);
    auto bytes = backend_.LastOutput()->Bytes();
    ASSERT_EQ(bytes.size(), frames * 2);
    // Returns the byte offset of the first matching sample, or UINT64_MAX when there is none.
    auto firstAt = [&](int16_t value) {
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            if (static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)) == value) return static_cast<uint64_t>(i);
        return UINT64_MAX;
    };
    // Heard after what was queued (7 buffers) and the block being computed.
    const uint64_t bound = 7 * 8192 + 8192;
    const uint64_t changeHeard = firstAt(2000), bypassHeard = firstAt(7);
    ASSERT_GT(changeHeard, changedAt);
    EXPECT_LE(changeHeard - changedAt, bound);
    ASSERT_GT(bypassHeard, bypassAt);
    EXPECT_LE(bypassHeard - bypassAt, bound);
    // The first sample must already carry the starting parameter of 1000.
    EXPECT_EQ(firstAt(1000), 0u);
}

TEST_F(PreviewTest, DeviceFailuresEndThePreviewQuietly) {
    LoopPreview(0);
    WriteWave(dir_.File("src.wav"), 1, 8000, Noise(60000, 2));
    const std::string openText = audio::DeviceErrorText(audio::kDevBadFormat);
    backend_.Config().outputOpenError = audio::kDevBadFormat;
    // A failed device open shows one message, yet the preview run still returns kRunOk.
    EXPECT_EQ(Preview(Request(engine::kOpPassthrough, 1, 0, 0)), engine::kRunOk);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Wave open device: " + openText});
    EXPECT_FALSE(audio::LastPreviewCompleted());

    prompter_.Clear();
    backend_.Config() = audio::VirtualConfig{};
    // A prepare failure on the third buffer must end the preview with no message at all.
    backend_.Config().failPrepareAt = 3;
    EXPECT_EQ(Preview(Request(engine::kOpPassthrough, 1, 0, 0)), engine::kRunOk);
    EXPECT_TRUE(prompter_.Records().empty());
    EXPECT_FALSE(audio::LastPreviewCompleted());
    EXPECT_FALSE(audio::OutputOpen());
    EXPECT_EQ(gAudioState, engine::kAudioStopped);
    // The run must not stay marked busy after a failed preview.
    EXPECT_EQ(engine::gRun.busy, 0);
}

TEST_F(PreviewTest, ProgressWindowShowsFramesPercentAndCancels) {
    // 4 × 4096 stereo samples are 32768 bytes, four 8192-byte blocks, so each tick sees one more
    // block: 0%, 25%, 50%.
    WriteWave(dir_.File("src.wav"), 2, 44100, Ramp(4 * 4096));
    engine::ProgressModel* model = nullptr;
    engine::ProgressFactoryGuard factory([&] {
        auto m = std::make_unique<engine::ProgressModel>();
        model = m.get();
        return m;
    });
    std::vector<std::string> texts;
    // model is set by the factory when the run opens its progress window. Cancelling at 50% leaves
    // two blocks written.
    std::function<void()> tick = [&] {
        model->OnTimer();
        texts.push_back(model->PercentText());
        if (model->BarPosition() == 50) {
            model->Cancel();
            return;
        }
        loop_.Post(tick);
    };
    loop_.Post(tick);
    ASSERT_EQ(engine::RunOperationOnFiles(services_, Request(engine::kOpPassthrough, 2, 0, 0)), engine::kRunOk);
    EXPECT_EQ(texts, (std::vector<std::string>{"0%", "25%", "50%"}));
    auto written = ParseWave(dir_.File("dst.wav"));
    ASSERT_TRUE(written.ok);
    EXPECT_EQ(written.dataSize, 2u * 8192u);  // the two blocks processed before Cancel
    // 36 covers the WAVE tag, the 24-byte fmt chunk and the data chunk header.
    EXPECT_EQ(written.riffSize, 36u + written.dataSize);
}

TEST_F(PreviewTest, ProgressModelTexts) {
    WriteWave(dir_.File("src.wav"), 1, 8000, Ramp(1000));
    // Bytes 1000..9000 of a mono 16-bit range are 8000 bytes, or 4000 frames; a read position of
    // 5000 is halfway.
    wavefile::gStream.rangeStart = 1000;
    wavefile::gStream.rangeEnd = 9000;
    wavefile::gStream.readPos = 1000;
    engine::gRun.stereo = 0;
    engine::ProgressModel model;
    EXPECT_EQ(model.TotalText(), "4000");  // frames in the range
    EXPECT_EQ(model.PercentText(), "0%");
    EXPECT_TRUE(model.TimerRunning());
    wavefile::gStream.readPos = 5000;
    model.OnTimer();
    EXPECT_EQ(model.PercentText(), "50%");
    EXPECT_EQ(model.BarPosition(), 50);
    wavefile::gStream.readPos = 9000;
    model.OnTimer();
    EXPECT_EQ(model.PercentText(), "100%");
    EXPECT_EQ(model.TotalText(), "4000");  // fixed when the window opened
    // Cleared first, so the check below shows that Cancel set it.
    wavefile::gStream.cancel = 0;
    model.Cancel();
    EXPECT_EQ(wavefile::gStream.cancel, 1);
    EXPECT_TRUE(model.Closed());
    EXPECT_FALSE(model.TimerRunning());
}

TEST_F(PreviewTest, CrossfadePreviewPlaysWhatTheCrossfadeWrites) {
    auto a = Noise(30000, 4), b = Noise(40000, 8);
    WriteWave(dir_.File("a.wav"), 2, 22050, a);
    WriteWave(dir_.File("b.wav"), 2, 22050, b);
    edits::CrossfadeOutput output{&services_};
    // Paced, so the last buffers are still queued when the data ends.
    backend_.Config().pace = audio::Pace::RealTime;
    backend_.Config().speed = 20;
    // The source range is 5 × 8192 + 1000 = 41960 bytes, the length compared at dstStart below.
    const uint32_t srcStart = 400, srcEnd = 400 + 5 * 8192 + 1000, dstStart = 2000;
    ASSERT_EQ(edits::WaveCrossfade(prompter_, dir_.File("a.wav"), dir_.File("b.wav"), srcStart, srcEnd, dstStart, 0,
                                      0, 100, 100, 0, edits::kFadeLinear, true, &output),
              1);
    EXPECT_EQ(gAudioState, engine::kAudioStopped);
    auto played = backend_.LastOutput()->Bytes();
    EXPECT_EQ(ParseWave(dir_.File("b.wav")).samples, b);  // a preview writes nothing
    wavefile::gStream.cancel = 0;  // the preview's end left it set; the write mode does not clear it

    ASSERT_EQ(edits::WaveCrossfade(prompter_, dir_.File("a.wav"), dir_.File("b.wav"), srcStart, srcEnd, dstStart, 0,
                                      0, 100, 100, 0, edits::kFadeLinear, false, &output),
              1);
    auto written = Bytes(ParseWave(dir_.File("b.wav")).samples);
    // The preview must equal the written file's bytes from dstStart over the source range's
    // length.
    EXPECT_EQ(played, Slice(written, dstStart, dstStart + (srcEnd - srcStart)));
    EXPECT_TRUE(prompter_.Records().empty());
}

}  // namespace

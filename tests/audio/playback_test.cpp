#include "audio_fixture.h"

using namespace korvi;
using namespace korvi::test;
using engine::gAudioState;

namespace {

class PlaybackTest : public AudioTest {};

TEST_F(PlaybackTest, PlaysExactlyTheRangeFromFrameBoundaries) {
    struct Case {
        int channels;
        size_t samples;
        int64_t start, end;
        size_t from, to;  // bytes expected on the device
        int writesBeforeStart;
    };
    const size_t big = 60 * 4096 + 617 * 2;  // more than the 51 buffers hold: refills
    const Case cases[] = {
        {1, 10000, 100, 5100, 100, 5100, 1},         // shorter than one buffer
        {2, 10000, 10, 0, 8, 20000, 3},              // odd stereo offset starts on the frame
        {1, 10000, 11, 15011, 10, 15010, 2},
        {2, big, 0, 0, 0, big * 2, 51},
        {2, big, 8192 * 3 + 6, 8192 * 56 + 2, 8192 * 3 + 4, 8192 * 56, 51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.channels << " ch, " << c.start << ".." << c.end);
        auto samples = Noise(c.samples, 7);
        WriteWave(dir_.File("a.wav"), c.channels, 44100, samples);
        ASSERT_EQ(audio::PlayFile(services_, dir_.File("a.wav"), c.start, c.end), 0);
        EXPECT_EQ(gAudioState, engine::kAudioPlaying);
        auto rec = backend_.LastOutput();
        auto log = rec->Log();
        // Everything the first pass can hold is queued before the device starts.
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[1], "pause");
        EXPECT_EQ(log[2 + static_cast<size_t>(c.writesBeforeStart)], "restart");
        ASSERT_TRUE(PumpUntil([] { return !audio::OutputOpen(); }));
        EXPECT_EQ(gAudioState, engine::kAudioStopped);
        EXPECT_EQ(rec->Bytes(), Slice(Bytes(samples), c.from, c.to));
        EXPECT_EQ(audio::GetPlayPosition(), c.to);
        EXPECT_EQ(rec->Log().back(), "close");
        EXPECT_EQ(rec->format.nChannels, c.channels);
    }
    EXPECT_TRUE(prompter_.Records().empty());
}

TEST_F(PlaybackTest, PauseHoldsThePositionAndStopReturnsEveryBuffer) {
    backend_.Config().pace = audio::Pace::Manual;
    WriteWave(dir_.File("a.wav"), 2, 44100, Noise(60 * 4096, 3));
    audio::PlayCommand(services_, dir_.File("a.wav"), 400, 0);
    ASSERT_EQ(gAudioState, engine::kAudioPlaying);
    backend_.Consume(20000);
    loop_.DrainPending();
    EXPECT_EQ(audio::GetPlayPosition(), 400u + 20000u);

    audio::PlayCommand(services_, dir_.File("a.wav"), 400, 0);  // Play while playing pauses
    EXPECT_EQ(gAudioState, engine::kAudioPaused);
    backend_.Consume(8192);
    loop_.DrainPending();
    EXPECT_EQ(audio::GetPlayPosition(), 400u + 20000u);

    audio::PlayCommand(services_, dir_.File("a.wav"), 400, 0);  // and again resumes
    EXPECT_EQ(gAudioState, engine::kAudioPlaying);
    backend_.Consume(8192);
    loop_.DrainPending();
    EXPECT_EQ(audio::GetPlayPosition(), 400u + 28192u);

    audio::StopCommand();
    EXPECT_EQ(gAudioState, engine::kAudioStopped);
    EXPECT_FALSE(audio::OutputOpen());
    auto rec = backend_.LastOutput();
    auto log = rec->Log();
    ASSERT_GE(log.size(), 2u);
    // Three buffers came back while playing and were refilled: all 51 were queued.
    EXPECT_EQ(log[log.size() - 2], "reset 51");
    EXPECT_EQ(log.back(), "close");
    // The returned buffers' notifications arrive after the close and change nothing.
    loop_.DrainPending();
    audio::StopOutput();
    EXPECT_EQ(rec->Log(), log);
    EXPECT_EQ(backend_.Outputs().size(), 1u);
    EXPECT_EQ(gAudioState, engine::kAudioStopped);
}

TEST_F(PlaybackTest, FailuresLeaveTheDeviceStopped) {
    WriteWave(dir_.File("a.wav"), 1, 8000, Ramp(1000));
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::string path;
        int64_t start;
        std::vector<std::string> messages;
        int result;
    };
    const std::string openText = audio::DeviceErrorText(audio::kDevAllocated);
    const Case cases[] = {
        {"no path", [] {}, "", 0, {"ERROR: Hey dont call this functions with a null file name"}, 1},
        {"missing file", [] {}, dir_.File("none.wav"), 0,
         {"File Error: " + wavefile::WaveFileErrorText(wavefile::kWaveCannotOpen)}, wavefile::kWaveCannotOpen},
        {"device busy", [this] { backend_.Config().outputOpenError = audio::kDevAllocated; }, dir_.File("a.wav"), 0,
         {"Wave open device: " + openText}, audio::kDevAllocated},
        {"prepare fails", [this] { backend_.Config().failPrepareAt = 1; }, dir_.File("a.wav"), 0,
         {"Play: Play Error: Could not prepare buffers for playing"}, 0},
        // A range that starts past the data has nothing to play and must not hang in "playing".
        {"empty range", [] {}, dir_.File("a.wav"), 5000, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backend_.Config() = audio::VirtualConfig{};
        prompter_.Clear();
        c.setUp();
        EXPECT_EQ(audio::PlayFile(services_, c.path, c.start, 0), c.result);
        EXPECT_EQ(MessageTexts(), c.messages);
        EXPECT_FALSE(audio::OutputOpen());
        EXPECT_EQ(gAudioState, engine::kAudioStopped);
    }
}

TEST_F(PlaybackTest, PlayRefusesWithoutTheConfiguredOutputDevice) {
    WriteWave(dir_.File("a.wav"), 1, 8000, Ramp(1000));
    const std::vector<std::string> noAudio{
        "NO AUDIO: Sorry, could not find any waveform audio devices to use. Check Multimedia Settings"};
    backend_.Config().outputs.clear();
    audio::PlayCommand(services_, dir_.File("a.wav"), 0, 0);
    EXPECT_EQ(MessageTexts(), noAudio);
    backend_.Config().outputs = {"one"};
    audio::SetOutputDevice(1);
    prompter_.Clear();
    audio::PlayCommand(services_, dir_.File("a.wav"), 0, 0);
    EXPECT_EQ(MessageTexts(), noAudio);
    EXPECT_EQ(gAudioState, engine::kAudioStopped);
    EXPECT_TRUE(backend_.Outputs().empty());
}

class Analyzer final : public audio::SpectrumCapture {
public:
    void AnalyseCapture(const int32_t* values, size_t count) override { captures.emplace_back(values, values + count); }
    std::vector<std::vector<int32_t>> captures;
};

TEST_F(PlaybackTest, FeedsTheSpectrumCaptureFromEachStart) {
    auto samples = Noise(20000, 11);
    WriteWave(dir_.File("a.wav"), 2, 44100, samples);
    Analyzer analyzer;
    audio::SpectrumCaptureGuard capture(&analyzer);
    const std::vector<int32_t> first(samples.begin(), samples.begin() + audio::kCaptureValues);
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(audio::PlayFile(services_, dir_.File("a.wav"), 0, 0), 0);
        ASSERT_TRUE(PumpUntil([] { return !audio::OutputOpen(); }));
        // 20000 values fill the capture once; the next start begins a fresh one.
        ASSERT_EQ(analyzer.captures.size(), static_cast<size_t>(pass + 1));
        EXPECT_EQ(analyzer.captures.back(), first);
    }
}

// An analyzer window closed by an event while the file plays: the rest of the
// values go to the capture beneath, starting a fresh buffer, and the closed
// window is never called again.
TEST_F(PlaybackTest, AnAnalyzerClosedWhilePlayingIsNeverFedAgain) {
    // More than the device's buffers hold, so buffers are still returned
    // and refilled after the window is gone.
    constexpr size_t kCaptures = 20;
    auto samples = Noise(kCaptures * audio::kCaptureValues, 13);
    WriteWave(dir_.File("a.wav"), 1, 44100, samples);
    Analyzer beneath;
    audio::SpectrumCaptureGuard program(&beneath);
    struct Window {
        Analyzer analyzer;
        audio::SpectrumCaptureGuard guard{&analyzer};
    };
    auto window = std::make_unique<Window>();
    size_t windowCaptures = 0;
    std::vector<int32_t> windowFirst;
    std::function<void()> watch = [&] {
        if (window && !window->analyzer.captures.empty()) {
            windowCaptures = window->analyzer.captures.size();
            windowFirst = window->analyzer.captures.front();
            window.reset();
        }
        if (window) loop_.Post(watch);
    };
    loop_.Post(watch);
    ASSERT_EQ(audio::PlayFile(services_, dir_.File("a.wav"), 0, 0), 0);
    ASSERT_TRUE(PumpUntil([] { return !audio::OutputOpen(); }));
    ASSERT_EQ(window, nullptr);
    EXPECT_GE(windowCaptures, 1u);
    const std::vector<int32_t> first(samples.begin(), samples.begin() + audio::kCaptureValues);
    EXPECT_EQ(windowFirst, first);
    ASSERT_GE(beneath.captures.size(), 1u);
    EXPECT_LE(windowCaptures + beneath.captures.size(), kCaptures);
    // The capture beneath starts at a buffer the device returned after the close.
    const auto& c = beneath.captures.front();
    auto at = std::search(samples.begin(), samples.end(), c.begin(), c.end());
    ASSERT_NE(at, samples.end());
    EXPECT_EQ((at - samples.begin()) % (audio::kDeviceBufferBytes / 2), 0);
}

}  // namespace

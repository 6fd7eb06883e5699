// korvi-batch play, record and apply --preview, as separate processes.
#include <cmath>

#include <gtest/gtest.h>

#include "sound_server.h"
#include "support/test_support.h"

using namespace korvi::test;

namespace {

// Each test holds a SoundServerLock and its own scratch directory for its whole run.
class CliAudioTest : public ::testing::Test {
protected:
    // Runs a bash script in the scratch directory with its own settings; $KB
    // is korvi-batch, and the waits of kShellWaits are defined.
    int Shell(const std::string& script, std::string* out = nullptr) {
        // kShellWaits comes before the cd so its helpers exist for the script. The braces send
        // stderr of every command to stderr.txt, which Stderr() reads. The newline before the
        // closing brace lets a script end without a semicolon.
        const std::string full = std::string(kShellWaits) + "cd " + ShellQuote(dir_.Path()) +
                                 " && export KORVI_CONFIG_DIR=" + ShellQuote(dir_.Path()) +
                                 " KB=" + ShellQuote(BatchPath()) + " && { " + script + "\n} 2>stderr.txt";
        // The assembled script is quoted once more so bash gets it as a single argument.
        return RunCommand("bash -c " + ShellQuote(full), out);
    }
    std::string Stderr() {
        auto b = ReadAll(dir_.File("stderr.txt"));
        return std::string(b.begin(), b.end());
    }
    TempDir dir_;
    SoundServerLock lock_;
};

TEST_F(CliAudioTest, RejectsIncompleteCommandLines) {
    WriteWave(dir_.File("a.wav"), 1, 8000, Ramp(100));
    const char* cases[] = {
        "$KB play",
        "$KB play a.wav --start -4",
        "$KB play a.wav b.wav",
        "$KB record out.wav",
        "$KB record out.wav --seconds 0",
        "$KB record --seconds 1",
        "$KB apply passthrough --preview a.wav out.wav",
        "$KB devices extra",
    };
    // Every case must exit with 2; streaming c names the failing line.
    for (const char* c : cases) EXPECT_EQ(Shell(c), 2) << c;
    // No case may leave data in out.wav, not even the record cases.
    EXPECT_TRUE(ReadAll(dir_.File("out.wav")).empty());  // nothing was written
}

// The recorder runs in the background; the source-output count taken first is the baseline, so
// play starts only after a new recording stream appears.
TEST_F(CliAudioTest, RecordsWhatPlayPlays) {
    KORVI_REQUIRE_SOUND_SERVER();
    WriteWave(dir_.File("tone.wav"), 2, 44100, Tone(2.5, 44100, 2, 1000, 16000));
    // Play starts once the recorder's stream is open.
    ASSERT_EQ(Shell("recs=$(stream_count source-outputs)\n"
                    "($KB record rec.wav --seconds 4 2>rec.txt; echo $? >rec.rc) &\n"
                    "wait_until 10 more_streams source-outputs $recs || { wait; exit 1; }\n"
                    "$KB play tone.wav; echo $? >play.rc; wait"),
              0)
        << Stderr();
    // Reached only after the shell step returned 0.
    MarkRealAudioRan();
    EXPECT_EQ(ReadAll(dir_.File("play.rc")), (std::vector<uint8_t>{'0', '\n'})) << Stderr();
    EXPECT_EQ(ReadAll(dir_.File("rec.rc")), (std::vector<uint8_t>{'0', '\n'}));
    // 2.5 s × 44100 Hz × 2 channels × 2 bytes = 441000 bytes; the trailing space stops a longer
    // number from matching.
    EXPECT_NE(Stderr().find("played=441000 "), std::string::npos) << Stderr();
    auto w = ParseWave(dir_.File("rec.wav"));
    ASSERT_TRUE(w.ok);
    // Stereo 16-bit at 44100 Hz is 176400 bytes a second, so four seconds must be present.
    EXPECT_GE(w.dataSize, 4u * 176400u);
    auto a = AnalyseTone(w, 1000, 0.5, 0.5);
    EXPECT_GT(a.seconds, 1.5);
    EXPECT_NEAR(a.frequency, 1000, 10);
    // A sine of amplitude 16000 has RMS 16000/√2 ≈ 11314; 20% either side is allowed.
    EXPECT_NEAR(a.rms, 16000 / std::sqrt(2.0), 16000 / std::sqrt(2.0) * 0.2);
    EXPECT_GT(a.toneShare, 0.9);
}

// The preview is stopped with SIGINT and must still exit with 0, as preview.rc shows.
TEST_F(CliAudioTest, LoopingPreviewRunsUntilInterrupted) {
    KORVI_REQUIRE_SOUND_SERVER();
    // Half a second of tone: a recording that hears it for longer heard the loop.
    WriteWave(dir_.File("tone.wav"), 1, 44100, Tone(0.5, 44100, 1, 1000, 16000));
    // Interrupted once the recording has grown by two seconds (mono, 88200
    // bytes a second) since the preview's stream opened: four loops heard.
    ASSERT_EQ(Shell("recs=$(stream_count source-outputs) plays=$(stream_count sink-inputs)\n"
                    "($KB record rec.wav --mono --seconds 4 2>rec.txt) &\n"
                    "wait_until 10 more_streams source-outputs $recs || { wait; exit 1; }\n"
                    "$KB apply passthrough --preview --loop tone.wav & pid=$!\n"
                    "wait_until 10 more_streams sink-inputs $plays && start=$(file_size rec.wav) &&\n"
                    "    wait_until 10 has_bytes rec.wav $((start + 176400)); heard=$?\n"
                    "kill -INT $pid; wait $pid; echo $? >preview.rc; wait; exit $heard"),
              0)
        << Stderr();
    // Reached only once the recording grew by 176400 bytes after the preview's stream appeared.
    MarkRealAudioRan();
    EXPECT_EQ(ReadAll(dir_.File("preview.rc")), (std::vector<uint8_t>{'0', '\n'})) << Stderr();
    auto w = ParseWave(dir_.File("rec.wav"));
    ASSERT_TRUE(w.ok);
    auto a = AnalyseTone(w, 1000, 1.0, 0.4);
    EXPECT_GT(a.seconds, 1.5);
    EXPECT_NEAR(a.frequency, 1000, 10);
    // Half the pure tone's RMS is enough here, because the recording also holds time before and
    // after the preview.
    EXPECT_GT(a.rms, 16000 / std::sqrt(2.0) * 0.5);
}

// timeout 20 turns a preview that never ends into a failure instead of a hang.
TEST_F(CliAudioTest, PreviewWithoutLoopPlaysOnceAndSucceeds) {
    KORVI_REQUIRE_SOUND_SERVER();
    WriteWave(dir_.File("tone.wav"), 1, 22050, Tone(0.3, 22050, 1, 500, 8000));
    EXPECT_EQ(Shell("timeout 20 $KB apply passthrough --preview tone.wav"), 0) << Stderr();
    MarkRealAudioRan();
    EXPECT_NE(Stderr().find("result=0"), std::string::npos) << Stderr();
}

}  // namespace

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

using namespace korvi;

namespace {

std::string LastLine(const std::string& text) {
    auto end = text.find_last_not_of('\n');
    auto start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

}  // namespace

TEST(KorviBatch, InfoPrintsOneLineOrTheFileError) {
    test::TempDir dir;
    test::WriteWave(dir.File("s.wav"), 2, 44100, test::Ramp(88200));
    std::string out;
    EXPECT_EQ(test::RunBatch("info " + dir.File("s.wav"), dir.Path(), out), 0);
    EXPECT_EQ(out, "channels=2 rate=44100 bytes=176400 ms=1000\n");

    test::WriteAll(dir.File("bad.wav"), {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    EXPECT_EQ(test::RunBatch("info " + dir.File("bad.wav"), dir.Path(), out), 3);
    EXPECT_EQ(out, "File Error: ERROR: The wavefile contains a format that is not supported by Korvi\nkorvi-batch: " +
                       dir.File("bad.wav") + ": it has no format chunk\n");
    EXPECT_EQ(test::RunBatch("info " + dir.File("none.wav"), dir.Path(), out), 3);
}

TEST(KorviBatch, ApplyRunsTheEngineAndEndsWithTheResult) {
    test::TempDir dir;
    auto samples = test::Noise(20000, 4);
    test::WriteWave(dir.File("s.wav"), 2, 32000, samples);
    std::string out;
    ASSERT_EQ(test::RunBatch("apply passthrough --start 400 --end 4000 " + dir.File("s.wav") + " " + dir.File("d.wav"),
                             dir.Path(), out),
              0)
        << out;
    EXPECT_EQ(LastLine(out), "result=0");
    auto w = test::ParseWave(dir.File("d.wav"));
    EXPECT_EQ(w.samples, std::vector<int16_t>(samples.begin() + 200, samples.begin() + 2000));
    if (test::RunCommand("command -v soxi >/dev/null 2>&1") == 0) {
        std::string info;
        test::RunCommand("soxi -c " + dir.File("d.wav") + "; soxi -r " + dir.File("d.wav") + "; soxi -s " +
                             dir.File("d.wav"),
                         &info);
        EXPECT_EQ(info, "2\n32000\n900\n");
    }

    // Without an answer the overwrite question is declined: cancelled, file kept,
    // and no result=0 beside the failing status.
    const auto before = test::ReadAll(dir.File("d.wav"));
    EXPECT_EQ(test::RunBatch("apply passthrough " + dir.File("s.wav") + " " + dir.File("d.wav"), dir.Path(), out), 5);
    EXPECT_NE(out.find("File exists: The destination file alreadys exists, do you want to overwrite"),
              std::string::npos);
    EXPECT_EQ(out.find("result="), std::string::npos) << out;
    EXPECT_EQ(test::ReadAll(dir.File("d.wav")), before);
    // Options before the operation's name work as well as after it.
    EXPECT_EQ(test::RunBatch("apply --no passthrough " + dir.File("s.wav") + " " + dir.File("d.wav"), dir.Path(), out),
              5);
    EXPECT_EQ(test::RunBatch("apply --yes passthrough " + dir.File("s.wav") + " " + dir.File("d.wav"), dir.Path(), out),
              0);
    EXPECT_EQ(test::ParseWave(dir.File("d.wav")).samples, samples);

    // Sync mode into the existing file.
    EXPECT_EQ(
        test::RunBatch("apply passthrough --sync --start 0 --end 8 " + dir.File("s.wav") + " " + dir.File("d.wav"),
                       dir.Path(), out),
        0);
    EXPECT_EQ(test::ParseWave(dir.File("d.wav")).samples, samples);
}

TEST(KorviBatch, ApplyFailuresExitNonZero) {
    test::TempDir dir;
    test::WriteWave(dir.File("s.wav"), 1, 8000, test::Ramp(100));
    std::string out;
    EXPECT_EQ(test::RunBatch("apply passthrough " + dir.File("missing.wav") + " " + dir.File("d.wav"), dir.Path(), out),
              3);
    EXPECT_NE(out.find("File Error: ERROR: Cannot open the file."), std::string::npos);
    EXPECT_EQ(LastLine(out), "korvi-batch: " + dir.File("missing.wav") + ": No such file or directory");
    EXPECT_EQ(test::RunBatch("apply passthrough --start 1000 " + dir.File("s.wav") + " " + dir.File("d.wav"),
                             dir.Path(), out),
              2);
    EXPECT_EQ(test::RunBatch("apply nosuchthing a b", dir.Path(), out), 2);
    EXPECT_EQ(test::RunBatch("apply passthrough --values 1,x a b", dir.Path(), out), 2);
    EXPECT_EQ(test::RunBatch("apply passthrough onlyone", dir.Path(), out), 2);
}

TEST(KorviBatch, LauncherKeepsQuotesAndSpacesInPaths) {
    test::TempDir dir;
    const std::string odd = dir.File("it's a dir");
    std::filesystem::create_directories(odd);
    test::WriteWave(odd + "/s.wav", 1, 8000, test::Ramp(8000));
    test::BatchSetting setting;
    setting.workDir = setting.configDir = odd;
    std::string out;
    EXPECT_EQ(test::RunBatch("info s.wav", setting, &out), 0) << out;
    EXPECT_EQ(out, "channels=1 rate=8000 bytes=16000 ms=1000\n");
    EXPECT_EQ(test::RunBatch("info " + test::ShellQuote(odd + "/s.wav"), odd, out), 0) << out;
    EXPECT_EQ(out, "channels=1 rate=8000 bytes=16000 ms=1000\n");
}

namespace korvi {
namespace {

// A relative presets file is the one in the working directory.
TEST(KorviBatch, RelativePresetsFileIsFoundInTheWorkingDirectory) {
    test::TempDir dir;
    test::WriteWave(dir.File("s.wav"), 1, 44100, test::Noise(3000, 8));
    const std::string text = "[ReverbSetSet]\nDry=0,55,1,0,50,0,0,0,0,0,0\n";
    test::WriteAll(dir.File("p.ini"), std::vector<uint8_t>(text.begin(), text.end()));
    test::BatchSetting setting;
    setting.workDir = setting.configDir = dir.Path();
    std::string out;
    ASSERT_EQ(test::RunBatch("apply reverb --presets-file p.ini --preset Dry s.wav rel.wav", setting, &out), 0) << out;
    ASSERT_EQ(test::RunBatch("apply reverb --presets-file " + dir.File("p.ini") + " --preset Dry s.wav abs.wav", setting,
                             &out),
              0)
        << out;
    const auto rel = test::ParseWave(dir.File("rel.wav"));
    ASSERT_TRUE(rel.ok);
    EXPECT_EQ(rel.samples.size(), 3000u);
    EXPECT_EQ(rel.samples, test::ParseWave(dir.File("abs.wav")).samples);
}


// Under a file-size limit a write past it fails like a full disk: reported,
// with a failure code, and the file left with sizes that match its length.
TEST(KorviBatch, FileSizeLimitIsAFailedWriteNotASignal) {
    test::TempDir dir;
    test::WriteWave(dir.File("s.wav"), 2, 44100, test::Noise(2 * 150000, 4));  // 600 kB
    test::WriteWave(dir.File("sync.wav"), 2, 44100, test::Noise(2 * 20000, 5));  // 80 kB
    test::BatchSetting setting;
    setting.workDir = setting.configDir = setting.cacheDir = dir.Path();
    setting.fileLimit = "101";  // 103424 bytes: not a whole buffer
    struct Case {
        const char* args;
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"apply passthrough s.wav new.wav", "new.wav",
         "Korvi32: Cannot write output WAVE file\nkorvi-batch: new.wav: File too large\nresult=8\n"},
        {"apply passthrough --sync --yes --start 4000 s.wav sync.wav", "sync.wav",
         "Korvi32: Cannot write output WAVE file\nkorvi-batch: sync.wav: File too large\nresult=8\n"},
        {"make-waves --length 10 waves.wav", "waves.wav", "Error writing to the wave file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        const int rc = test::RunBatch(c.args, setting, &out);
        EXPECT_EQ(rc, 4);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        const auto w = test::ParseWave(dir.File(c.file));
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.fileSize, w.dataOffset + w.dataSize);
        EXPECT_EQ(w.fileSize, 8u + w.riffSize);
    }
}


// A sanitizer build insists on its runtime being loaded first; the test
// preloads only wrap functions, which the runtime's own interceptors still serve.
const std::string kPreloadAsan = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" ";

// The Ctrl-C watcher ends with the run even when its wake-up write fails.
TEST(KorviBatch, ExitsWhenTheInterruptWatchCannotBeWoken) {
    test::TempDir dir;
    const auto samples = test::Ramp(1000);
    test::WriteWave(dir.File("s.wav"), 1, 8000, samples);
    std::string out;
    const int rc = test::RunCommand("KORVI_CONFIG_DIR='" + dir.Path() + "' " + kPreloadAsan + "LD_PRELOAD='" KORVI_FAIL_WAKE_PRELOAD
                                    "' timeout 20 " + test::BatchPath() + " apply passthrough " + dir.File("s.wav") +
                                        " " + dir.File("d.wav") + " </dev/null 2>&1",
                                    &out);
    EXPECT_EQ(rc, 0) << out;  // 124: it hung at exit
    EXPECT_EQ(test::ParseWave(dir.File("d.wav")).samples, samples);
}


// Running out of memory stops a command with a message and a failure code, not
// an abort, and the files it was given are as they were.
TEST(KorviBatch, OutOfMemoryIsReportedNotAnAbort) {
    test::TempDir dir;
    test::WriteWave(dir.File("s.wav"), 1, 8000, test::Ramp(4000));
    test::WriteWave(dir.File("t.wav"), 1, 8000, test::Ramp(3000, 5));
    const auto s = test::ReadAll(dir.File("s.wav"));
    const auto t = test::ReadAll(dir.File("t.wav"));
    for (const char* above : {"8192", "65536"}) {
        for (const char* args : {"info s.wav", "apply passthrough s.wav d.wav", "apply lowpass s.wav d.wav",
                                 "edit copy s.wav 0 0 d.wav", "edit insert t.wav 0 s.wav", "make-waves d.wav"}) {
            SCOPED_TRACE(std::string(args) + " failing from " + above + " bytes");
            std::filesystem::remove(dir.File("d.wav"));
            std::string out;
            const int rc = test::RunCommand("cd '" + dir.Path() + "' && KORVI_CONFIG_DIR=. XDG_CACHE_HOME=. " + kPreloadAsan + "LD_PRELOAD='" +
                                                KORVI_FAIL_NEW_PRELOAD "' KORVI_FAIL_NEW_ABOVE=" + above + " " +
                                                test::BatchPath() + " " + args + " </dev/null 2>&1",
                                            &out);
            EXPECT_EQ(rc, 7) << out;
            EXPECT_NE(out.find("korvi-batch: out of memory. The command was stopped; files it had not yet changed are "
                               "as they were."),
                      std::string::npos)
                << out;
            EXPECT_EQ(s, test::ReadAll(dir.File("s.wav")));
            EXPECT_EQ(t, test::ReadAll(dir.File("t.wav")));
        }
    }
}


// korvi-batch killed at several moments of a run over an existing file: the
// name holds the old file or the whole new one (as an uninterrupted run
// writes it), never a half-written one.
TEST(KorviBatch, KilledRunLeavesTheOldFileOrTheWholeNewOne) {
    test::TempDir dir;
    test::WriteWave(dir.File("s.wav"), 2, 44100, test::Noise(2 * 2500000, 6));  // 10 MB: a run of a few tenths of a second
    test::WriteWave(dir.File("old.wav"), 2, 44100, test::Ramp(2 * 5000, 1));
    const auto old = test::ReadAll(dir.File("old.wav"));
    const std::string run = "cd '" + dir.Path() + "' && KORVI_CONFIG_DIR=. XDG_CACHE_HOME=. ";
    ASSERT_EQ(test::RunCommand(run + test::BatchPath() + " apply reverb s.wav whole.wav </dev/null >/dev/null 2>&1"), 0);
    const auto whole = test::ReadAll(dir.File("whole.wav"));
    int sawOld = 0, sawNew = 0;
    for (const char* after : {"0.02", "0.05", "0.1", "0.15", "0.2", "0.3", "0.5", "20"}) {
        SCOPED_TRACE(after);
        test::WriteAll(dir.File("d.wav"), old);
        (void)test::RunCommand(run + "timeout -s KILL " + after + " " + test::BatchPath() +
                               " apply reverb --yes s.wav d.wav </dev/null >/dev/null 2>&1");
        const auto now = test::ReadAll(dir.File("d.wav"));
        if (now == old) {
            ++sawOld;
        } else {
            ++sawNew;
            EXPECT_TRUE(now == whole) << "a half-written file of " << now.size() << " bytes";
        }
    }
    EXPECT_GT(sawNew, 0);  // the last run was given time to finish
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// A progress line on a terminal (percent, elapsed, remaining), none in a pipe
// or with --quiet; the line is cleared before the notes that follow it.
TEST(KorviBatch, ProgressOnlyOnATerminal) {
    if (test::RunCommand("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) for a terminal";
    test::TempDir dir;
    test::WriteWave(dir.File("s.wav"), 2, 44100, test::Noise(2 * 44100 * 240, 3, 4000));  // four minutes
    const std::string cd = "cd " + test::ShellQuote(dir.Path()) + " && KORVI_CONFIG_DIR=. ";
    std::string out;
    ASSERT_EQ(test::RunCommand(cd + "script -qec '" + test::BatchPath() + " apply reverb s.wav t.wav' /dev/null", &out),
              0)
        << out;
    EXPECT_NE(out.find("%  elapsed "), std::string::npos) << out;  // a loaded machine may take more than 10 s
    EXPECT_NE(out.find("remaining "), std::string::npos) << out;
    EXPECT_NE(out.find("\r\033[Kresult=0"), std::string::npos) << out;
    out.clear();  // RunCommand adds to what it is given
    ASSERT_EQ(test::RunCommand(cd + test::BatchPath() + " apply reverb s.wav p.wav 2>&1", &out), 0) << out;
    EXPECT_EQ(out, "result=0\n");
    out.clear();
    ASSERT_EQ(test::RunCommand(cd + "script -qec '" + test::BatchPath() + " -q apply reverb s.wav q.wav' /dev/null", &out),
              0)
        << out;
    EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace korvi

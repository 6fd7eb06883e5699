#include <gtest/gtest.h>

#include "support/test_support.h"

using namespace korvi;

namespace {

const std::string kBatch = KORVI_BINARY_DIR "/korvi-batch";

// Runs korvi-batch with stdin closed, stdout and stderr captured together.
int Batch(const std::string& args, std::string& out, const std::string& configDir) {
    out.clear();
    return test::RunCommand("KORVI_CONFIG_DIR='" + configDir + "' " + kBatch + " " + args + " </dev/null 2>&1", &out);
}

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
    EXPECT_EQ(Batch("info " + dir.File("s.wav"), out, dir.Path()), 0);
    EXPECT_EQ(out, "channels=2 rate=44100 bytes=176400 ms=1000\n");

    test::WriteAll(dir.File("bad.wav"), {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    EXPECT_EQ(Batch("info " + dir.File("bad.wav"), out, dir.Path()), 110);
    EXPECT_EQ(out, "File Error: ERROR: The wavefile contains a format that is not supported by Korvi\n");
    EXPECT_EQ(Batch("info " + dir.File("none.wav"), out, dir.Path()), 108);
}

TEST(KorviBatch, ApplyRunsTheEngineAndEndsWithTheResult) {
    test::TempDir dir;
    auto samples = test::Noise(20000, 4);
    test::WriteWave(dir.File("s.wav"), 2, 32000, samples);
    std::string out;
    ASSERT_EQ(Batch("apply passthrough --start 400 --end 4000 " + dir.File("s.wav") + " " + dir.File("d.wav"), out,
                    dir.Path()),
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

    // Without an answer the overwrite question is declined: not completed, file kept.
    const auto before = test::ReadAll(dir.File("d.wav"));
    EXPECT_NE(Batch("apply passthrough " + dir.File("s.wav") + " " + dir.File("d.wav"), out, dir.Path()), 0);
    EXPECT_NE(out.find("File exists: The destination file alreadys exists, do you want to overwrite"),
              std::string::npos);
    EXPECT_EQ(LastLine(out), "result=0");
    EXPECT_EQ(test::ReadAll(dir.File("d.wav")), before);
    EXPECT_NE(Batch("apply passthrough --no " + dir.File("s.wav") + " " + dir.File("d.wav"), out, dir.Path()), 0);
    EXPECT_EQ(Batch("apply passthrough --yes " + dir.File("s.wav") + " " + dir.File("d.wav"), out, dir.Path()), 0);
    EXPECT_EQ(test::ParseWave(dir.File("d.wav")).samples, samples);

    // Sync mode into the existing file.
    EXPECT_EQ(Batch("apply passthrough --sync --start 0 --end 8 " + dir.File("s.wav") + " " + dir.File("d.wav"), out,
                    dir.Path()),
              0);
    EXPECT_EQ(test::ParseWave(dir.File("d.wav")).samples, samples);
}

TEST(KorviBatch, ApplyFailuresExitNonZero) {
    test::TempDir dir;
    test::WriteWave(dir.File("s.wav"), 1, 8000, test::Ramp(100));
    std::string out;
    EXPECT_EQ(Batch("apply passthrough " + dir.File("missing.wav") + " " + dir.File("d.wav"), out, dir.Path()), 9);
    EXPECT_NE(out.find("File Error: ERROR: Cannot open the file."), std::string::npos);
    EXPECT_EQ(LastLine(out), "result=9");
    EXPECT_EQ(Batch("apply passthrough --start 1000 " + dir.File("s.wav") + " " + dir.File("d.wav"), out, dir.Path()),
              2);
    EXPECT_EQ(Batch("apply nosuchthing a b", out, dir.Path()), 2);
    EXPECT_EQ(Batch("apply passthrough --values 1,x a b", out, dir.Path()), 2);
    EXPECT_EQ(Batch("apply passthrough onlyone", out, dir.Path()), 2);
}

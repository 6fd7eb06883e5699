// korvi-batch edit and playlist, run as a separate process.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_system.h"
#include "support/test_support.h"

namespace korvi {
namespace {

// Only the sample values are compared, so header fields play no part in these checks.
std::vector<int16_t> Samples(const std::string& path) { return test::ParseWave(path).samples; }
// Elements a up to but not including b, as sample indices; the command arguments below are byte
// offsets, twice these for mono 16-bit files.
std::vector<int16_t> Slice(const std::vector<int16_t>& v, size_t a, size_t b) {
    return std::vector<int16_t>(v.begin() + static_cast<long>(a), v.begin() + static_cast<long>(b));
}

class BatchEdit : public ::testing::Test {
protected:
    // The cache directory must exist before CacheFiles walks it, because a
    // recursive_directory_iterator on a missing path throws.
    void SetUp() override { std::filesystem::create_directories(dir.File("cache")); }
    // Runs korvi-batch with its settings and temporary files inside the test
    // directory; stdout and stderr together in *out.
    int Run(const std::string& args, std::string* out = nullptr, const std::string& limit = "") {
        test::BatchSetting setting;
        setting.workDir = setting.configDir = dir.Path();
        setting.cacheDir = dir.File("cache");
        setting.fileLimit = limit;
        return test::RunBatch(args, setting, out);
    }
    // Lists every regular file left under the cache directory; tests expect it empty after success
    // and holding one tail after a failed insert.
    std::vector<std::string> CacheFiles() {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.File("cache")))
            if (e.is_regular_file()) out.push_back(e.path().string());
        return out;
    }
    test::TempDir dir;
};

TEST_F(BatchEdit, Operations) {
    auto s = test::Ramp(1000, -500);
    auto write = [&] { test::WriteWave(dir.File("a.wav"), 1, 8000, s); };
    write();
    // Bytes 100 to 300 are samples 50 to 150, so 100 of the 1000 samples go.
    ASSERT_EQ(0, Run("edit cut a.wav 100 300"));
    EXPECT_EQ(900u, Samples(dir.File("a.wav")).size());
    write();
    // Bytes 10 to 30 are samples 5 to 15, written to a new file.
    ASSERT_EQ(0, Run("edit copy a.wav 10 30 b.wav"));
    EXPECT_EQ(Slice(s, 5, 15), Samples(dir.File("b.wav")));
    // Byte 4 is sample 2, so the ten copied samples land at indices 2 to 12.
    ASSERT_EQ(0, Run("edit insert a.wav 4 b.wav"));
    EXPECT_EQ(1010u, Samples(dir.File("a.wav")).size());
    EXPECT_EQ(Slice(s, 5, 15), Slice(Samples(dir.File("a.wav")), 2, 12));
    write();
    test::WriteWave(dir.File("m.wav"), 1, 8000, {100, 100});
    // Only the first two samples of a.wav, the length of m.wav, change; the third is left as it
    // was.
    ASSERT_EQ(0, Run("edit mix m.wav a.wav 0 50 0"));
    EXPECT_EQ((std::vector<int16_t>{50, 50, s[2]}), Slice(Samples(dir.File("a.wav")), 0, 3));
    write();
    // The output holds one zero sample, then bytes 0 to 6, samples 0 to 2, in reverse.
    ASSERT_EQ(0, Run("edit reverse a.wav 0 6 r.wav 2"));
    EXPECT_EQ((std::vector<int16_t>{0, s[2], s[1], s[0]}), Samples(dir.File("r.wav")));
    ASSERT_EQ(0, Run("edit gain a.wav 0 4 0.5 0.5 1"));
    EXPECT_EQ(static_cast<int16_t>(s[0] / 2), Samples(dir.File("a.wav"))[0]);
    ASSERT_EQ(0, Run("edit gain a.wav 0 4 0 0 11 0 0"));
    EXPECT_EQ(static_cast<int16_t>(s[0] / 2), Samples(dir.File("a.wav"))[0]);  // a flat 0 dB curve
    write();
    // Bytes 1000 to 1010 are samples 500 to 505; everything before them is untouched.
    ASSERT_EQ(0, Run("edit interpolate a.wav 1000 1010"));
    EXPECT_EQ(Slice(s, 0, 500), Slice(Samples(dir.File("a.wav")), 0, 500));
    write();
    std::string out;
    ASSERT_EQ(0, Run("edit normalize a.wav", &out));
    // The peak is -500 (all 1000 frames are whole groups of 200): factor 32767 / 500.
    EXPECT_EQ(-32767, Samples(dir.File("a.wav"))[0]) << out;
    // The last sample, 499, scales to 32701.47 and is stored as 32701.
    EXPECT_EQ(static_cast<int16_t>(499 * (32767.0 / 500)), Samples(dir.File("a.wav"))[999]);
    // A successful run leaves no .pkf file beside the input and nothing in the cache.
    EXPECT_FALSE(platform::FileExists(dir.File("a.pkf")));
    EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(BatchEdit, FailuresAreReportedAndExitNonZero) {
    test::WriteWave(dir.File("a.wav"), 1, 8000, test::Ramp(100));
    test::WriteWave(dir.File("st.wav"), 2, 8000, test::Ramp(100));
    const auto before = test::ReadAll(dir.File("a.wav"));
    std::string out;
    // a.wav holds 200 data bytes, so a cut ending at byte 400 runs past the data and exits with 1.
    EXPECT_EQ(1, Run("edit cut a.wav 10 400", &out));
    EXPECT_NE(std::string::npos, out.find("Error: Cut size does not match file size\n")) << out;
    out.clear();
    // st.wav is stereo and a.wav mono; the mismatch is refused.
    EXPECT_EQ(1, Run("edit mix st.wav a.wav 0 100 100", &out));
    EXPECT_NE(std::string::npos,
              out.find("Error: Cannot Mix files. Source and Destination files are not the same number of channels."))
        << out;
    out.clear();
    EXPECT_EQ(1, Run("edit interpolate a.wav 0 2050", &out));
    EXPECT_NE(std::string::npos, out.find("The selected section is too large to interpolate.")) << out;
    out.clear();
    // A file that cannot be opened exits with 3 and prints both the message box text and the
    // system error.
    EXPECT_EQ(3, Run("edit cut missing.wav 0 2", &out));
    EXPECT_NE(std::string::npos, out.find("File Error: ERROR: Cannot open the file.")) << out;
    EXPECT_NE(std::string::npos, out.find("korvi-batch: missing.wav: No such file or directory")) << out;
    EXPECT_EQ(before, test::ReadAll(dir.File("a.wav")));
    // A peak at full scale: the 0.2 dB question, answered No unless --yes is given.
    std::vector<int16_t> full(400, 5);
    // One sample at 32767 is already full scale, so normalizing would gain less than 0.2 dB;
    // without --yes the question is answered No and the run exits with 5.
    full[7] = 32767;
    test::WriteWave(dir.File("full.wav"), 1, 8000, full);
    out.clear();
    EXPECT_EQ(5, Run("edit normalize full.wav", &out));
    EXPECT_NE(std::string::npos, out.find("less than 0.2dB")) << out;
    // These three argument lists are rejected with status 2, and a.wav is still unchanged
    // afterwards.
    EXPECT_EQ(2, Run("edit cut a.wav ten 20"));
    EXPECT_EQ(2, Run("edit gain a.wav 0 4 1 1 5"));
    EXPECT_EQ(2, Run("edit frobnicate a.wav"));
    EXPECT_EQ(before, test::ReadAll(dir.File("a.wav")));
}

TEST_F(BatchEdit, FileSizeLimitDuringInsertAndCopy) {
    // ulimit -f counts 1024-byte blocks: 300 KiB per file.
    auto t = test::Noise(100000, 3);  // 200,000 bytes
    test::WriteWave(dir.File("t.wav"), 1, 8000, t);
    test::WriteWave(dir.File("i.wav"), 1, 8000, test::Noise(60000, 4));  // 120,000 bytes
    const auto before = test::ReadAll(dir.File("t.wav"));
    std::string out;
    // t.wav is 200044 bytes and the insert adds 120000, past the 307200-byte limit.
    int rc = Run("edit insert t.wav 40000 i.wav", &out, "300");
    // A return of -1 or a mention of ulimit in the output means no limit could be applied, so the
    // test is skipped.
    if (rc == -1 || out.find("ulimit") != std::string::npos) GTEST_SKIP() << "no file size limit here: " << out;
    // Status 4 marks the write failure; the file is put back and its data after byte 40000,
    // samples 20000 onward, stays in the one cache file the message names.
    EXPECT_EQ(4, rc) << out;
    EXPECT_EQ(before, test::ReadAll(dir.File("t.wav")));
    auto tails = CacheFiles();
    ASSERT_EQ(1u, tails.size()) << out;
    EXPECT_EQ(Slice(t, 20000, 100000), Samples(tails[0]));
    EXPECT_NE(std::string::npos, out.find("Korvi: Error writing to the file t.wav\nThe disk may be full")) << out;
    EXPECT_NE(std::string::npos,
              out.find("Insert wave: The insert into t.wav could not be completed. The file has been put back as it "
                       "was before. A copy of its data after the insert position remains in " + tails[0]))
        << out;

    // A copy that does not fit leaves no half-written file behind.
    out.clear();
    test::WriteWave(dir.File("big.wav"), 1, 8000, test::Noise(200000, 5));
    // An end of 0 copies to the end, 400000 data bytes, which cannot fit under the limit.
    EXPECT_EQ(4, Run("edit copy big.wav 0 0 out.wav", &out, "300"));
    EXPECT_FALSE(platform::FileExists(dir.File("out.wav"))) << out;
    EXPECT_NE(std::string::npos, out.find("Error writing to the file out.wav")) << out;
}

TEST_F(BatchEdit, Chop) {
    auto s = test::Ramp(4500);
    // The pieces are named after the input with its last character replaced by a digit: SIDEON1 to
    // SIDEON3.
    test::WriteWave(dir.File("SIDEONE.WAV"), 1, 8000, s);
    std::string out;
    // Without an answer the original is kept.
    ASSERT_EQ(0, Run("edit chop SIDEONE.WAV 1000 5000", &out)) << out;
    EXPECT_EQ(s, Samples(dir.File("SIDEONE.WAV")));
    EXPECT_EQ(Slice(s, 500, 2500), Samples(dir.File("SIDEON2.WAV")));
    EXPECT_NE(std::string::npos, out.find("The following files were created:SIDEON1.WAV\nSIDEON2.WAV\nSIDEON3.WAV\n"))
        << out;
    std::filesystem::remove(dir.File("SIDEON1.WAV"));
    std::filesystem::remove(dir.File("SIDEON2.WAV"));
    std::filesystem::remove(dir.File("SIDEON3.WAV"));
    // With --no the original is deleted; out still holds the first run's text, as it is not
    // cleared.
    ASSERT_EQ(0, Run("edit --no chop SIDEONE.WAV 1000 5000", &out)) << out;
    EXPECT_FALSE(platform::FileExists(dir.File("SIDEONE.WAV")));
    // SIDEON3.WAV holds the first 500 samples, so piece numbers do not follow position in the
    // file.
    EXPECT_EQ(Slice(s, 0, 500), Samples(dir.File("SIDEON3.WAV")));
}

TEST_F(BatchEdit, Playlists) {
    // a.wav is 480000 mono samples, 960000 bytes, 60 s at 8000 Hz; b.wav is 24000 samples in 12000
    // stereo frames, 48000 bytes, 1.5 s.
    test::WriteWave(dir.File("a.wav"), 1, 8000, std::vector<int16_t>(480000, 0));
    test::WriteWave(dir.File("b.wav"), 2, 8000, std::vector<int16_t>(24000, 0));
    test::WriteAll(dir.File("bad.wav"), {1});
    std::string out;
    ASSERT_EQ(0, Run("playlist create l.wls a.wav b.wav", &out)) << out;
    // 61.5 s in all, printed with the seconds field not padded to two digits.
    EXPECT_NE(std::string::npos, out.find("Total Playing Time: 01:1.500")) << out;
    out.clear();
    ASSERT_EQ(0, Run("playlist show l.wls", &out));
    // Each line lists name, data size in bytes and playing time in milliseconds, tab-separated.
    EXPECT_NE(std::string::npos, out.find("a.wav\t960000\t60000\nb.wav\t48000\t1500\n")) << out;
    out.clear();
    // The one-byte bad.wav fails the whole list with status 3, and no x.wls is written.
    EXPECT_EQ(3, Run("playlist create x.wls a.wav bad.wav", &out));
    EXPECT_NE(std::string::npos, out.find("korvi-batch: bad.wav: not a WAVE file")) << out;
    EXPECT_NE(std::string::npos, out.find("Bad Wave File: Invalid or corrupt wave file. Cannot add to list.")) << out;
    EXPECT_FALSE(platform::FileExists(dir.File("x.wls")));
    out.clear();
    // Showing a wave file as a playlist is refused with 3; no arguments at all gives 2.
    EXPECT_EQ(3, Run("playlist show a.wav", &out));
    EXPECT_NE(std::string::npos, out.find("Open error: Incorrect type, or corrupt file")) << out;
    EXPECT_EQ(2, Run("playlist"));
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// One rule for every command: an END of 0 is the end of the data.
TEST_F(BatchEdit, AnEndOfZeroIsTheEndOfTheDataForEveryCommand) {
    const auto s = test::Ramp(1000, 100);
    test::WriteWave(dir.File("a.wav"), 1, 8000, s);
    // On 1000 samples an end of 0 means byte 2000, so bytes 1600 onward, samples 800 to 999, are
    // cut.
    ASSERT_EQ(0, Run("edit cut a.wav 1600 0"));
    EXPECT_EQ(Slice(s, 0, 800), Samples(dir.File("a.wav")));

    test::WriteWave(dir.File("a.wav"), 1, 8000, s);
    // The same end applies the gain to samples 800 onward; each is halved toward zero, like the
    // integer division below.
    ASSERT_EQ(0, Run("edit gain a.wav 1600 0 0.5 0.5 1"));
    auto halved = s;
    for (size_t i = 800; i < halved.size(); ++i) halved[i] = static_cast<int16_t>(halved[i] / 2);
    EXPECT_EQ(halved, Samples(dir.File("a.wav")));

    test::WriteWave(dir.File("a.wav"), 1, 8000, s);
    // Bytes 1990 to 2000 are the last five samples; the length stays 1000 and the first 995 are
    // untouched.
    ASSERT_EQ(0, Run("edit interpolate a.wav 1990 0"));
    const auto filled = Samples(dir.File("a.wav"));
    ASSERT_EQ(1000u, filled.size());
    EXPECT_EQ(Slice(s, 0, 995), Slice(filled, 0, 995));
}

// An empty or backwards range, or a file with no samples, is refused with a
// message naming it, and nothing is changed or written.
TEST_F(BatchEdit, EmptyAndBackwardsRangesAreRefusedByName) {
    test::WriteWave(dir.File("a.wav"), 1, 8000, test::Ramp(1000));
    test::WriteWave(dir.File("e.wav"), 1, 8000, {});
    const auto a = test::ReadAll(dir.File("a.wav"));
    const auto e = test::ReadAll(dir.File("e.wav"));
    const std::string backwards = "The range 800 to 400 of a.wav is empty or backwards. Nothing was changed.";
    const std::string none = "e.wav holds no samples. Nothing was changed.";
    struct Case {
        const char* args;
        std::string message;
    };
    // Ranges are bytes of a 2000-byte data chunk; an end of 0 is resolved first, so 4000 0 reports
    // 4000 to 2000, and a start equal to its end counts as empty.
    const Case cases[] = {
        {"edit cut a.wav 800 400", backwards},
        {"edit copy a.wav 800 400 out.wav", backwards},
        {"edit reverse a.wav 800 400 out.wav", backwards},
        {"edit gain a.wav 800 400 0.5 0.5 1", backwards},
        {"edit interpolate a.wav 800 400", backwards},
        {"edit normalize a.wav 800 400", backwards},
        {"edit cut a.wav 4000 0", "The range 4000 to 2000 of a.wav is empty or backwards. Nothing was changed."},
        {"edit gain a.wav 600 600 0.5 0.5 1",
         "The range 600 to 600 of a.wav is empty or backwards. Nothing was changed."},
        {"edit copy e.wav 0 0 out.wav", none},
        {"edit gain e.wav 0 0 1 1 1", none},
        {"edit cut e.wav 0 0", none},
        {"apply lowpass --start 1600 --end 400 a.wav out.wav",
         "The range 1600 to 400 of a.wav is empty or backwards. Nothing was written."},
        {"apply passthrough --start 400 --end 400 a.wav out.wav",
         "The range 400 to 400 of a.wav is empty or backwards. Nothing was written."},
        {"apply passthrough e.wav out.wav", "e.wav holds no samples. Nothing was written."},
    };
    // Each refusal exits with 1 and prints one line beginning Korvi:; neither input changes and no
    // out.wav appears. Edit commands say changed and apply commands say written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        EXPECT_EQ(1, Run(c.args, &out));
        EXPECT_EQ("Korvi: " + c.message + "\n", out);
        EXPECT_EQ(a, test::ReadAll(dir.File("a.wav")));
        EXPECT_EQ(e, test::ReadAll(dir.File("e.wav")));
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.wav")));
    }
}

}  // namespace
}  // namespace korvi

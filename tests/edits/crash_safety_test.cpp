// In-place edits killed part way: korvi-batch is stopped with SIGKILL after
// its Nth block (small blocks, so a small file has several), then the file is
// opened again. It must hold exactly the bytes from before the edit or from
// after it, and the record beside it must be gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "support/test_support.h"

namespace korvi {
namespace {

using Samples = std::vector<int16_t>;

Samples Concat(std::initializer_list<Samples> parts) {
    Samples out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Samples Slice(const Samples& v, size_t a, size_t b) {
    return Samples(v.begin() + static_cast<long>(a), v.begin() + static_cast<long>(b));
}

// Sets a variable for the children started in its scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
    ~ScopedEnv() { ::unsetenv(name_); }

private:
    const char* name_;
};

class CrashSafety : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(dir.File("cache")); }
    int Run(const std::string& args, std::string* out = nullptr) {
        test::BatchSetting setting;
        setting.workDir = setting.configDir = dir.Path();
        setting.cacheDir = dir.File("cache");
        return test::RunBatch(args, setting, out);
    }
    // Runs args killed after `kill` blocks of `block` bytes, then opens the
    // file with info; returns "before", "after" or "torn".
    std::string KillAndReopen(const std::string& args, const std::string& file, size_t block, int kill,
                              const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
        {
            ScopedEnv b("KORVI_TEST_EDIT_BLOCK", std::to_string(block));
            ScopedEnv k("KORVI_TEST_KILL_AFTER_BLOCKS", std::to_string(kill));
            (void)Run(args);
        }
        std::string out;
        EXPECT_EQ(0, Run("info " + file, &out)) << out;
        const bool recovered = out.find("interrupted") != std::string::npos;
        EXPECT_FALSE(std::filesystem::exists(dir.File("." + file + ".korvi-intent")));
        EXPECT_FALSE(std::filesystem::exists(dir.File("." + file + ".korvi-intent.new")));
        // Nothing left in the temporary folder either (an insert's tail copy).
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.File("cache")))
            EXPECT_FALSE(e.is_regular_file()) << e.path() << " left behind";
        const auto now = test::ReadAll(dir.File(file));
        if (now == after) return "after";
        if (now == before) return recovered || kill == 0 ? "before" : "before, unreported";
        return "torn";
    }
    test::TempDir dir;
};

struct Case {
    const char* what;
    std::string args;
    std::string file;
    size_t block;
    std::vector<int> kills;
    std::vector<int16_t> original;
    std::vector<int16_t> expected;
    int channels = 1;
    // "after" when the edit is finished on reopening, "before" when undone.
    const char* outcome;
};

TEST_F(CrashSafety, KilledEditsLeaveTheFileBeforeOrAfter) {
    const Samples t = test::Noise(20000, 1);  // 40000 bytes: ten blocks of 4096
    const Samples ins = test::Noise(6000, 2);
    const Samples stereo = test::Noise(20000, 3);
    test::WriteWave(dir.File("i.wav"), 1, 8000, ins);
    test::WriteWave(dir.File("m.wav"), 1, 8000, ins);

    Samples halved(t.size());
    std::transform(t.begin(), t.end(), halved.begin(), [](int16_t v) { return static_cast<int16_t>(v / 2); });
    // Mixed 50/50 from sample 1000 on, integer division toward zero.
    Samples mixed = t;
    for (size_t i = 0; i < ins.size(); ++i) mixed[1000 + i] = static_cast<int16_t>((50 * t[1000 + i] + 50 * ins[i]) / 100);
    // Bytes 8000..36000 of a stereo file are samples 4000..18000.
    Samples stereoCut = Concat({Slice(stereo, 0, 4000), Slice(stereo, 18000, stereo.size())});

    const std::vector<Case> cases = {
        // A long cut moves whole blocks; a short one overlaps what it still has to read.
        {"cut, long", "edit cut t.wav 4000 20000", "t.wav", 4096, {0, 1, 3, 6}, t,
         Concat({Slice(t, 0, 2000), Slice(t, 10000, t.size())}), 1, "after"},
        {"cut, short", "edit cut t.wav 1000 1100", "t.wav", 4096, {0, 2, 5, 8}, t,
         Concat({Slice(t, 0, 500), Slice(t, 550, t.size())}), 1, "after"},
        {"cut, stereo", "edit cut s.wav 8000 36000", "s.wav", 4096, {1, 4}, stereo, stereoCut, 2, "after"},
        {"gain", "edit gain t.wav 0 0 0.5 0.5 1", "t.wav", 4096, {0, 3, 8}, t, halved, 1, "before"},
        {"mix", "edit mix m.wav t.wav 2000 50 50", "t.wav", 4096, {0, 1, 2}, t, mixed, 1, "before"},
        {"copy over existing data", "edit copy m.wav 0 0 t.wav", "t.wav", 4096, {0, 1, 2}, t,
         Concat({ins, Slice(t, ins.size(), t.size())}), 1, "before"},
        {"insert", "edit insert t.wav 8000 i.wav", "t.wav", 4096, {0, 4, 9, 13, 18}, t,
         Concat({Slice(t, 0, 4000), ins, Slice(t, 4000, t.size())}), 1, "before"},
        {"reverse into existing data", "edit reverse m.wav 0 0 t.wav 2000", "t.wav", 4096, {0, 1, 2}, t,
         Concat({Slice(t, 0, 1000), Samples(ins.rbegin(), ins.rend()), Slice(t, 7000, t.size())}), 1, "before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = test::CanonicalWave(c.channels, 8000, c.original);
        const auto after = test::CanonicalWave(c.channels, 8000, c.expected);
        for (int kill : c.kills) {
            SCOPED_TRACE("killed after block " + std::to_string(kill));
            test::WriteWave(dir.File(c.file), c.channels, 8000, c.original);
            EXPECT_EQ(c.outcome, KillAndReopen(c.args, c.file, c.block, kill, before, after));
        }
        // Not killed: the edit itself gives the expected file.
        test::WriteWave(dir.File(c.file), c.channels, 8000, c.original);
        EXPECT_EQ("after", KillAndReopen(c.args, c.file, c.block, 1000, before, after));
    }
}

// An interpolation writes one window back; killed once it is written, the
// next open takes it back. Not killed, it changes the gap.
TEST_F(CrashSafety, KilledInterpolationIsTakenBack) {
    const Samples t = test::Noise(20000, 6);
    const auto before = test::CanonicalWave(1, 8000, t);
    test::WriteWave(dir.File("t.wav"), 1, 8000, t);
    EXPECT_EQ("before", KillAndReopen("edit interpolate t.wav 20000 20100", "t.wav", 4096, 0, before, {}));
    EXPECT_EQ(0, Run("edit interpolate t.wav 20000 20100"));
    EXPECT_NE(before, test::ReadAll(dir.File("t.wav")));
}

// A file edited through a symbolic link in another folder keeps its record
// beside itself, so opening it under its own name finishes the edit.
TEST_F(CrashSafety, RecordsGoBesideTheFileALinkLeadsTo) {
    const Samples t = test::Noise(20000, 7);
    std::filesystem::create_directories(dir.File("real"));
    test::WriteWave(dir.File("real/t.wav"), 1, 8000, t);
    std::filesystem::create_symlink(dir.File("real/t.wav"), dir.File("l.wav"));
    {
        ScopedEnv b("KORVI_TEST_EDIT_BLOCK", "4096");
        ScopedEnv k("KORVI_TEST_KILL_AFTER_BLOCKS", "2");
        (void)Run("edit cut l.wav 4000 20000");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File(".l.wav.korvi-intent")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("real/.t.wav.korvi-intent")));
    std::string out;
    EXPECT_EQ(0, Run("info real/t.wav", &out)) << out;
    EXPECT_NE(out.find("interrupted"), std::string::npos) << out;
    EXPECT_EQ(test::CanonicalWave(1, 8000, Concat({Slice(t, 0, 2000), Slice(t, 10000, t.size())})),
              test::ReadAll(dir.File("real/t.wav")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("real/.t.wav.korvi-intent")));
}

// A sync run writes into its destination in place; killed part way, the next
// open takes it back. A pass-through run gives an exact expectation.
TEST_F(CrashSafety, KilledSyncRunIsTakenBack) {
    const Samples s = test::Noise(100000, 4), d = test::Noise(100000, 5);
    test::WriteWave(dir.File("s.wav"), 1, 8000, s);
    const auto before = test::CanonicalWave(1, 8000, d);
    const auto after = test::CanonicalWave(1, 8000, Concat({Slice(d, 0, 10000), Slice(s, 10000, 90000),
                                                            Slice(d, 90000, d.size())}));
    const std::string args = "apply lowpass --bypass --sync --start 20000 --end 180000 s.wav d.wav";
    for (int kill : {2, 8, 15}) {
        SCOPED_TRACE(kill);
        test::WriteWave(dir.File("d.wav"), 1, 8000, d);
        EXPECT_EQ("before", KillAndReopen(args, "d.wav", 4096, kill, before, after));
    }
    test::WriteWave(dir.File("d.wav"), 1, 8000, d);
    EXPECT_EQ("after", KillAndReopen(args, "d.wav", 4096, 100000, before, after));
}

}  // namespace
}  // namespace korvi

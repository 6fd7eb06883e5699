// korvi-batch under real faults: the Nth write, read, flush, truncate, rename
// or open fails. Whatever N, every file is as it was or as a clean run leaves
// it, a failure says so, nothing unnamed is left, and the next command works.
#include <gtest/gtest.h>

#include <filesystem>

#include "fault_support.h"
#include "support/test_support.h"
#include "support/tmpfs_mount.h"

namespace korvi {
namespace {

using test::Tree;

struct Case {
    const char* what;
    std::string args;                  // korvi-batch's arguments, run in the work folder
    std::vector<std::string> changes;  // the files the command is asked to change or make
    // A failed run keeps what it wrote in a new destination, with sizes that match it.
    bool salvages = false;
    // Another command whose clean result is a state the files may also be left
    // in (an undo that fails leaves the edit it was to undo).
    std::string partly = {};
    // A folder whose leftovers are let pass (see the case).
    std::string strays = {};
    // What a failure's message starts with, when not the usual.
    std::string mark = {};
    // The clean result is not the same from run to run (a recording stops
    // when it stops): the files are only checked to be whole wave files.
    bool wholeOnly = false;
};

// A play list is stamped with the time it was written: that part is left out
// of comparisons.
std::vector<uint8_t> Unstamped(const std::string& name, std::vector<uint8_t> bytes) {
    if (name.ends_with(".wls"))
        for (size_t i = 28; i < std::min<size_t>(bytes.size(), 64); ++i) bytes[i] = 0;
    return bytes;
}
bool Same(const std::string& name, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    return Unstamped(name, a) == Unstamped(name, b);
}

// The part a killed writer left of one of the files (".NAME.korvi-part").
bool IsPartOf(const std::string& name, const std::vector<std::string>& files) {
    for (const auto& f : files)
        if (name == "." + f + ".korvi-part") return true;
    return false;
}

// A wave file whose header describes exactly the bytes it has.
bool Consistent(const std::string& path) {
    const auto w = test::ParseWave(path);
    return w.ok && w.riffSize + 8ull == w.fileSize && w.dataOffset + w.dataSize == w.fileSize;
}

class FaultInjection : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::FaultInjectionAvailable()) GTEST_SKIP() << "fiu-run (fiu-utils) is not installed";
        const auto a = test::Noise(3000, 11), b = test::Noise(5000, 12), s = test::Noise(4000, 13);
        test::WriteWave(base.File("a.wav"), 1, 8000, a);
        test::WriteWave(base.File("b.wav"), 1, 8000, b);
        test::WriteWave(base.File("s.wav"), 2, 8000, s);
        // A file with a chunk after its data, which cut and insert move.
        auto tagged = test::CanonicalWave(1, 8000, test::Noise(3000, 14));
        test::PutTag(tagged, "LIST");
        test::PutU32(tagged, 8);
        test::PutTag(tagged, "INFO");
        test::PutTag(tagged, "abcd");
        const uint32_t riff = static_cast<uint32_t>(tagged.size() - 8);
        for (int i = 0; i < 4; ++i) tagged[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
        test::WriteAll(base.File("t.wav"), tagged);
        // Settings with a key-less line, which a write keeps as a comment.
        const std::string ini = "[Settings]\n=orphan\nNudge=5\n";
        std::filesystem::create_directories(base.File("cfg"));
        test::WriteAll(base.File("cfg/korvi.ini"), std::vector<uint8_t>(ini.begin(), ini.end()));
        fixture = test::Snapshot(base.Path());
    }

    // On a tmpfs when one can be mounted: flushes are free there, and the
    // many runs take seconds instead of a minute.
    std::string Work() const { return (disk.Mounted() ? disk.File("w") : root.File("w")); }

    // The work folder as the fixture made it.
    void Reset() {
        std::filesystem::remove_all(Work());
        for (const auto& [name, bytes] : fixture) {
            std::filesystem::create_directories(std::filesystem::path(Work() + "/" + name).parent_path());
            test::WriteAll(Work() + "/" + name, bytes);
        }
        std::filesystem::create_directories(Work() + "/cfg");
        std::filesystem::create_directories(Work() + "/cache");
        std::filesystem::create_directories(Work() + "/tmp");
    }

    // korvi-batch with args, or with "child:ACTION" this program doing ACTION
    // in a child (fault_child_test.cpp).
    std::string Batch(const std::string& args) const {
        if (args.starts_with("child:"))
            return "env KORVI_FAULT_CHILD=" + args.substr(6) + " " +
                   test::ShellQuote(std::filesystem::read_symlink("/proc/self/exe").string()) +
                   " --gtest_filter=FaultChild.Run";
        return "env KORVI_CONFIG_DIR=cfg XDG_CACHE_HOME=cache " + test::ShellQuote(test::BatchPath()) + " " + args;
    }
    int Clean(const std::string& args, std::string* out = nullptr) {
        return test::RunCommand("cd " + test::ShellQuote(Work()) + " && " + Batch(args) + " </dev/null 2>&1", out);
    }

    // The checks after one faulty run, as described at the top.
    void Check(const Case& c, const test::FaultRun& run, const Tree& after, bool killed = false) {
        SCOPED_TRACE(run.output);
        // The next open deals with any record left beside a file.
        // (A file not there may have left the part of a killed run.)
        for (const auto& f : c.changes) {
            if (!f.ends_with(".wav")) continue;
            std::string out;
            const int rc = Clean("info " + f, &out);
            if (std::filesystem::exists(Work() + "/" + f)) {
                EXPECT_EQ(0, rc) << f << ": " << out;
            }
        }
        const Tree now = test::Snapshot(Work());
        if (run.status != 0 && !killed) {
            const bool child = c.args.starts_with("child:");
            const std::string mark = !c.mark.empty() ? c.mark : child ? "MESSAGE " : ":";
            EXPECT_NE(run.output.find(mark), std::string::npos) << "a failure with no message";
        }
        std::vector<std::string> before, parts;
        for (const auto& [name, bytes] : now) {
            if (name.starts_with("cfg/") || (name.starts_with("cache/") && name.find("kvtmp") == std::string::npos))
                continue;
            const bool changes = std::find(c.changes.begin(), c.changes.end(), name) != c.changes.end();
            const auto was = fixture.find(name);
            const auto made = after.find(name);
            if (!changes && was != fixture.end()) {
                EXPECT_TRUE(bytes == was->second) << name << " changed, though the command does not change it";
            } else if (changes && c.wholeOnly) {
                EXPECT_TRUE(Consistent(Work() + "/" + name)) << name << " is not a whole wave file";
            } else if (changes) {
                const bool asBefore = was != fixture.end() && bytes == was->second;
                const auto part = partlyTree.find(name);
                const bool asAfter = (made != after.end() && Same(name, bytes, made->second)) ||
                                     (run.status != 0 && part != partlyTree.end() && bytes == part->second);
                const bool salvaged = c.salvages && was == fixture.end() && run.status != 0 && Consistent(Work() + "/" + name);
                EXPECT_TRUE(asBefore || asAfter || salvaged) << name << " is neither as before nor as after";
                if (run.status == 0) {
                    EXPECT_TRUE(asAfter) << name << ": success reported, but not as after";
                }
                if (asBefore && !asAfter) before.push_back(name);
            } else if (!c.strays.empty() && name.starts_with(c.strays)) {
                continue;
            } else if (killed && IsPartOf(name, c.changes)) {
                parts.push_back(name);  // the next write to the name removes it (below)
            } else {
                // Left behind: only a file a message names (the tail copy of a failed insert).
                const auto leaf = std::filesystem::path(name).filename().string();
                EXPECT_NE(run.output.find(leaf), std::string::npos) << name << " left behind, named nowhere";
            }
        }
        for (const auto& name : c.changes)
            if (now.count(name) == 0 && fixture.count(name) != 0) ADD_FAILURE() << name << " is gone";
        // The program goes on: the same command, now without a fault, does its work.
        if (!c.wholeOnly && (!before.empty() || (run.status != 0 && now.count(c.changes.front()) == 0))) {
            std::string out;
            EXPECT_EQ(0, Clean(c.args, &out)) << out;
            for (const auto& name : c.changes)
                if (after.count(name)) {
                    EXPECT_TRUE(Same(name, test::ReadAll(Work() + "/" + name), after.at(name))) << name;
                }
            for (const auto& part : parts)
                EXPECT_FALSE(std::filesystem::exists(Work() + "/" + part)) << part << " outlived the next write";
        }
    }

    void RunCases(const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            Reset();
            std::string out;
            ASSERT_EQ(0, Clean(c.args, &out)) << out;
            // The clean result; its correctness is the business of the edits' own tests.
            const Tree after = test::Snapshot(Work());
            partlyTree.clear();
            if (!c.partly.empty()) {
                Reset();
                ASSERT_EQ(0, Clean(c.partly, &out)) << out;
                partlyTree = test::Snapshot(Work());
            }
            for (const auto& group : test::FaultGroups()) {
                SCOPED_TRACE(group.name);
                Reset();
                const auto count = test::RunWithFault(Work(), Batch(c.args), group, 0);
                ASSERT_EQ(0, count.status) << count.output;
                for (long n : test::CallsToFail(count.calls)) {
                    SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(count.calls));
                    Reset();
                    const auto run = test::RunWithFault(Work(), Batch(c.args), group, n);
                    if (!run.fired) continue;
                    ++tried;
                    Check(c, run, after);
                    if (HasFailure()) return;
                }
            }
            // A file-size limit (the signal ignored, the write failing as on a full disk).
            for (int kb : {2, 12}) {
                SCOPED_TRACE("ulimit -f " + std::to_string(kb));
                Reset();
                test::FaultRun run;
                run.status = test::RunCommand("cd " + test::ShellQuote(Work()) + " && ulimit -f " + std::to_string(kb) +
                                                  " && " + Batch(c.args) + " </dev/null 2>&1",
                                              &run.output);
                ++tried;
                Check(c, run, after);
                if (HasFailure()) return;
            }
            // A full disk, with this much room left.
            for (size_t room : {0, 12288}) {
                if (!disk.Mounted()) break;
                SCOPED_TRACE("a full disk with " + std::to_string(room) + " bytes free");
                Reset();
                if (!disk.LeaveFree(room)) continue;
                test::FaultRun run;
                run.status = test::RunCommand(
                    "cd " + test::ShellQuote(Work()) + " && " + Batch(c.args) + " </dev/null 2>&1", &run.output);
                std::filesystem::remove(disk.File("filler"));  // room for the checks' own opens
                ++tried;
                Check(c, run, after);
                if (HasFailure()) return;
            }
            // Killed after a few blocks of 1024 bytes.
            for (int blocks : {0, 3}) {
                SCOPED_TRACE("killed after block " + std::to_string(blocks));
                Reset();
                test::FaultRun run;
                run.status = test::RunCommand("cd " + test::ShellQuote(Work()) +
                                                  " && KORVI_TEST_EDIT_BLOCK=1024 KORVI_TEST_KILL_AFTER_BLOCKS=" +
                                                  std::to_string(blocks) + " " + Batch(c.args) + " </dev/null 2>&1",
                                              &run.output);
                ++tried;
                Check(c, run, after, true);
                if (HasFailure()) return;
            }
        }
    }

    test::TempDir base, root;
    test::TmpfsMount disk{root.File("mnt"), 64u << 20};
    Tree fixture, partlyTree;
    int tried = 0;
};

TEST_F(FaultInjection, FileEdits) {
    RunCases({
        {"copy into an existing file", "edit copy a.wav 0 0 b.wav", {"b.wav"}},
        {"copy into a new file", "edit copy a.wav 400 0 new.wav", {"new.wav"}},
        {"cut", "edit cut b.wav 1000 3000", {"b.wav"}},
        {"cut with a chunk after the data", "edit cut t.wav 100 2100", {"t.wav"}},
        {"insert", "edit insert b.wav 2000 a.wav", {"b.wav"}},
        {"insert with a chunk after the data", "edit insert t.wav 1000 a.wav", {"t.wav"}},
        {"mix", "edit mix a.wav b.wav 1000 50 50", {"b.wav"}},
        {"reverse into an existing file", "edit reverse a.wav 0 0 b.wav 200", {"b.wav"}},
        {"reverse into a new file", "edit reverse s.wav 0 0 r.wav", {"r.wav"}},
        {"gain", "edit gain b.wav 0 0 0.5 1.5 1", {"b.wav"}},
        {"interpolate", "edit interpolate b.wav 4000 4100", {"b.wav"}},
        {"normalize", "edit --yes normalize b.wav", {"b.wav"}},
        {"chop", "edit --yes chop b.wav 3000 6000", {"b.wav", "b1.wav", "b2.wav", "b3.wav"}},
    });
    std::printf("%d faulty runs\n", tried);
}

TEST_F(FaultInjection, Runs) {
    RunCases({
        {"a run into a new destination", "apply lowpass --yes a.wav out.wav", {"out.wav"}, true},
        {"a run over an existing destination", "apply lowpass --yes a.wav b.wav", {"b.wav"}},
        {"a sync run", "apply lowpass --bypass --sync --start 1000 --end 5000 a.wav b.wav", {"b.wav"}},
        {"make-waves", "make-waves --length 1 wave.wav", {"wave.wav"}, true},
        {"a play list", "playlist create list.wls a.wav b.wav", {"list.wls"}},
    });
    std::printf("%d faulty runs\n", tried);
}

TEST_F(FaultInjection, DocumentAndSettingsWriters) {
    RunCases({
        {"crossfade", "child:crossfade", {"b.wav"}},
        // A killed program leaves the journal's snapshots in its temporary folder.
        {"undo record and restore", "child:undo", {"b.wav"}, false, "child:gain", "tmp/"},
        // A reverse whose temporary destination cannot be opened afterwards
        // leaves it in the temporary folder; the save itself leaves nothing.
        {"Save Destination As", "child:save-as", {"out.wav"}, false, "", "tmp/"},
        {"the presets writer", "child:preset", {"KorviPresets.INI"}},
        // The settings library says itself what it could not write.
        {"the settings writer", "child:setting", {"cfg/korvi.ini"}, false, "", "", "Error: can't"},
        {"recording", "child:record", {"rec.wav"}, false, "", "", "", true},
    });
    std::printf("%d faulty runs\n", tried);
}

}  // namespace
}  // namespace korvi

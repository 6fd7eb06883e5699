/*
 * Exercises the platform layer. QueueEventLoop runs posted work on the thread that dispatches it,
 * and ScriptedPrompter answers prompts from queued scripts while recording each one. Settings and
 * IniFile read and write ini files, and the file helpers cover existence, size, copying, renaming,
 * free space and whether two paths name one file. Tests that change the environment or the wx
 * assert handler put it back at the end.
 */
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <wx/debug.h>

#include "platform/event_loop.h"
#include "platform/file_system.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "support/test_support.h"

using namespace korvi;
using namespace korvi::platform;

// Four threads post 250 handlers each while this thread dispatches until all 1000 have run. Each
// handler checks that it runs here, not on its poster.
TEST(QueueEventLoop, PostFromOtherThreadsIsHandledOnTheDispatchingThread) {
    QueueEventLoop loop;
    std::atomic<int> handled{0};
    const auto self = std::this_thread::get_id();
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 250; ++i)
                loop.Post([&] {
                    EXPECT_EQ(std::this_thread::get_id(), self);
                    ++handled;
                });
        });
    while (handled < 1000) loop.DispatchOne();
    for (auto& p : posters) p.join();
    EXPECT_EQ(handled, 1000);
    // With the queue empty, DispatchOneFor returns false once 10 ms pass.
    EXPECT_FALSE(loop.DispatchOneFor(std::chrono::milliseconds(10)));
}

// The handler posts itself again, so a drain that also ran work posted during the drain would
// never end. Each drain runs the one queued call and leaves its repost pending.
TEST(QueueEventLoop, DrainRunsOnlyWhatWasQueued) {
    QueueEventLoop loop;
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        loop.Post(again);
    };
    loop.Post(again);
    loop.DrainPending();
    EXPECT_EQ(runs, 1);
    loop.DrainPending();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(loop.PendingCount(), 1u);
}

// Answers and paths come from separate queues in order, with one path queue serving both open and
// save prompts. An empty answer queue gives No. One message, two yes/no questions and two path
// prompts make five records.
TEST(ScriptedPrompter, RecordsAndAnswersInOrder) {
    ScriptedPrompter p;
    p.QueueAnswer(Answer::Yes);
    p.QueuePath(std::string("/a.wav"));
    p.QueuePath(std::nullopt);
    p.Message("hello", "Cap", Icon::Warning);
    EXPECT_EQ(p.Ask("q?", "Q", Buttons::YesNo, Icon::Question), Answer::Yes);
    EXPECT_EQ(p.Ask("q2?", "Q", Buttons::YesNo, Icon::Question), Answer::No);  // script ran out
    EXPECT_EQ(p.AskOpenPath("Open", "*.wav", ""), std::optional<std::string>("/a.wav"));
    EXPECT_EQ(p.AskSavePath("Save", "*.wav", "x.wav"), std::nullopt);
    ASSERT_EQ(p.Records().size(), 5u);
    EXPECT_EQ(p.Messages().size(), 1u);
    EXPECT_EQ(p.Questions().size(), 2u);
    EXPECT_EQ(p.Questions()[1].text, "q2?");
}

// A trailing slash in KORVI_CONFIG_DIR is dropped and korvi.ini is kept there. A second Settings
// reads back what the first wrote.
TEST(Settings, ConfigDirectoryComesFromTheEnvironment) {
    test::TempDir dir;
    const char* old = std::getenv("KORVI_CONFIG_DIR");
    std::string saved = old ? old : "";
    ::setenv("KORVI_CONFIG_DIR", (dir.Path() + "/cfg/").c_str(), 1);
    EXPECT_EQ(ConfigDirectory(), dir.Path() + "/cfg");
    Settings s;
    EXPECT_EQ(s.Path(), dir.Path() + "/cfg/korvi.ini");
    EXPECT_TRUE(s.WriteInt("Settings", "PreRollBuffs", 7));
    EXPECT_TRUE(FileExists(dir.Path() + "/cfg/korvi.ini"));
    EXPECT_EQ(Settings().ReadInt("Settings", "PreRollBuffs", 3), 7);
    // The expectations above never stop the test, so the old value is always put back for later
    // tests.
    if (old) ::setenv("KORVI_CONFIG_DIR", saved.c_str(), 1);
    else ::unsetenv("KORVI_CONFIG_DIR");
}

// Keys keep $, backslashes and quotes, and values keep their blanks and commas, with nothing
// expanded. A second IniFile on the same path sees the writes, listed in the order written.
TEST(IniFile, ValuesAreStoredVerbatimAndKeysListedAndDeleted) {
    test::TempDir dir;
    IniFile ini(dir.File("KorviPresets.INI"));
    EXPECT_EQ(ini.ReadString("LowPassSet", "Default", "none"), "none");
    EXPECT_TRUE(ini.Keys("LowPassSet").empty());
    ASSERT_TRUE(ini.WriteString("LowPassSet", "Default", "1200,200,1,0,0,0,0,0,0,0, 0"));
    ASSERT_TRUE(ini.WriteString("LowPassSet", "Warm $HOME \\ \"x\"", "5,6"));
    ASSERT_TRUE(ini.WriteString("MMSQSetSet", "Default", "1"));
    IniFile again(dir.File("KorviPresets.INI"));
    EXPECT_EQ(again.ReadString("LowPassSet", "Default", ""), "1200,200,1,0,0,0,0,0,0,0, 0");
    EXPECT_EQ(again.ReadString("LowPassSet", "Warm $HOME \\ \"x\"", ""), "5,6");
    EXPECT_EQ(again.Keys("LowPassSet"), (std::vector<std::string>{"Default", "Warm $HOME \\ \"x\""}));
    EXPECT_TRUE(again.HasKey("MMSQSetSet", "Default"));
    EXPECT_TRUE(again.DeleteKey("LowPassSet", "Default"));
    EXPECT_FALSE(IniFile(dir.File("KorviPresets.INI")).HasKey("LowPassSet", "Default"));
    EXPECT_EQ(again.ReadInt("MMSQSetSet", "Default", 0), 1);
    EXPECT_EQ(again.ReadInt("MMSQSetSet", "Missing", -3), -3);
    auto text = test::ReadAll(dir.File("KorviPresets.INI"));
    std::string s(text.begin(), text.end());
    EXPECT_NE(s.find("[MMSQSetSet]"), std::string::npos);
}

// A line with a value and no key (another program's or a hand edit) trips an
// assertion inside the settings library: a dialog in the desktop program.
// Reading skips such lines, reads the rest, and leaves the file as it was.
TEST(IniFile, LinesWithoutAKeyAreSkippedWhenReading) {
    // Static so that the captureless handler lambda can count into it.
    static int asserts = 0;
    wxSetAssertHandler([](const wxString&, int, const wxString&, const wxString&, const wxString&) { ++asserts; });
    test::TempDir dir;
    const std::string path = dir.File("korvi.ini");
    // Keyless lines, some led by blanks or a tab, sit between real keys. A lone \r also ends a
    // line, since CleanDisp after =y is still read.
    const std::string text = "[Settings]\n=orphan\n  =x\nNudge=5\n\t= 7\r=y\rCleanDisp=0\n";
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    asserts = 0;
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("Settings", "Nudge", ""), "5");
    EXPECT_EQ(ini.ReadInt("Settings", "CleanDisp", 1), 0);
    EXPECT_TRUE(ini.HasKey("Settings", "Nudge"));
    auto keys = ini.Keys("Settings");
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"CleanDisp", "Nudge"}));
    EXPECT_EQ(asserts, 0);
    auto after = test::ReadAll(path);
    // Reading leaves the file byte for byte as written, keyless lines included.
    EXPECT_EQ(std::string(after.begin(), after.end()), text);
    wxSetDefaultAssertHandler();
}

// IsWritable accepts a new file in a writable directory but not one under missing directories. A
// failed copy leaves no destination, and renaming an already-moved file fails. Deleting a missing
// file counts as success, and FreeBytes answers even for a path that is not there yet.
TEST(FileSystem, Helpers) {
    test::TempDir dir;
    const std::string f = dir.File("a.bin");
    EXPECT_FALSE(FileExists(f));
    EXPECT_TRUE(IsWritable(f));  // a new file in a writable directory
    EXPECT_FALSE(IsWritable(dir.File("no/such/dir/x")));
    test::WriteAll(f, std::vector<uint8_t>(1000, 1));
    EXPECT_TRUE(FileExists(f));
    EXPECT_FALSE(FileExists(dir.Path()));  // a directory is not a file
    EXPECT_EQ(FileSize(f), 1000u);
    EXPECT_TRUE(TruncateFile(f, 10));
    EXPECT_EQ(FileSize(f), 10u);
    EXPECT_TRUE(CopyFileContents(f, dir.File("b.bin")));
    EXPECT_EQ(test::ReadAll(dir.File("b.bin")).size(), 10u);
    EXPECT_FALSE(CopyFileContents(dir.File("absent"), dir.File("c.bin")));
    EXPECT_FALSE(FileExists(dir.File("c.bin")));
    EXPECT_EQ(RenameFile(f, dir.File("r.bin")), RenameResult::Ok);
    EXPECT_EQ(RenameFile(f, dir.File("r2.bin")), RenameResult::Failed);
    EXPECT_TRUE(DeleteFile(dir.File("r.bin")));
    EXPECT_TRUE(DeleteFile(dir.File("r.bin")));  // already gone counts as deleted
    auto free = FreeBytes(dir.File("not/yet/there.wav"));
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0u);
}

// Renames onto /dev/shm, which usually lies on another file system. The move must be reported as
// CrossDevice with the source left in place; if both share one file system the test is skipped.
TEST(FileSystem, RenameAcrossFileSystemsIsReportedAsSuch) {
    test::TempDir disk;
    const std::string shm = "/dev/shm";
    if (::access(shm.c_str(), W_OK) != 0) GTEST_SKIP() << "no /dev/shm here";
    auto onDisk = FreeBytes(disk.Path());
    test::WriteAll(disk.File("x"), {1, 2, 3});
    std::string target = shm + "/korvi-rename-test-" + std::to_string(::getpid());
    auto result = RenameFile(disk.File("x"), target);
    if (result == RenameResult::Ok) {
        DeleteFile(target);
        GTEST_SKIP() << "temporary directory and /dev/shm share a file system";
    }
    EXPECT_EQ(result, RenameResult::CrossDevice);
    EXPECT_TRUE(FileExists(disk.File("x")));
    (void)onDisk;
}

// The same file reached by its path, a ./ path, a hard link or a symbolic link compares equal both
// ways. A copy with equal bytes does not, and a missing path matches nothing, not even itself.
TEST(FileSystem, SameFileComparesTheFileNotItsName) {
    test::TempDir dir;
    const std::string a = dir.File("a.wav");
    test::WriteAll(a, {1, 2});
    test::WriteAll(dir.File("b.wav"), {1, 2});
    ASSERT_EQ(::link(a.c_str(), dir.File("hard.wav").c_str()), 0);
    ASSERT_EQ(::symlink(a.c_str(), dir.File("soft.wav").c_str()), 0);
    const struct {
        std::string other;
        bool same;
    } cases[] = {
        {a, true},
        {dir.Path() + "/./a.wav", true},
        {dir.File("hard.wav"), true},
        {dir.File("soft.wav"), true},
        {dir.File("b.wav"), false},     // equal contents, another file
        {dir.File("none.wav"), false},  // nothing to compare with
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameFile(a, c.other), c.same) << c.other;
        EXPECT_EQ(SameFile(c.other, a), c.same) << c.other;
    }
    EXPECT_FALSE(SameFile(dir.File("none.wav"), dir.File("none.wav")));
}

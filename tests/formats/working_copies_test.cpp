// Working copies are removed when no window shows them, except that a copy
// changed since it was made is removed only when the user agrees.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "formats/working_copies.h"
#include "platform/prompter.h"
#include "support/test_support.h"

namespace korvi::test {
namespace {

namespace fs = std::filesystem;

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(WorkingCopies, UnchangedCopiesGoSilentlyChangedOnesOnlyWhenTheUserAgrees) {
    TempDir dir;
    const std::string same = dir.Path() + "/same.wav", open = dir.Path() + "/open.wav";
    const std::string grown = dir.Path() + "/grown.wav", kept = dir.Path() + "/kept.wav";
    const std::string gone = dir.Path() + "/gone.wav";
    for (const auto& p : {same, open, grown, kept, gone}) Write(p, "RIFF0000WAVE");
    formats::WorkingCopies copies;
    for (const auto& p : {same, open, grown, kept, gone}) copies.Add(p);
    EXPECT_FALSE(copies.Contains(dir.Path() + "/other.wav"));

    // An edit in place changes the time even when the size stays.
    Write(grown, "RIFF0000WAVEdata");
    const auto later = fs::last_write_time(kept) + std::chrono::seconds(2);
    fs::last_write_time(kept, later);
    fs::remove(gone);

    platform::ScriptedPrompter prompter;
    prompter.QueueAnswer(platform::Answer::Yes);  // grown: delete it
    prompter.QueueAnswer(platform::Answer::No);   // kept: keep it
    const auto removed = copies.Release({open}, prompter);

    EXPECT_EQ((std::vector<std::string>{same, grown}), removed);
    EXPECT_FALSE(fs::exists(same));
    EXPECT_FALSE(fs::exists(grown));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(open));
    const auto questions = prompter.Questions();
    ASSERT_EQ(2u, questions.size());
    EXPECT_NE(std::string::npos, questions[0].text.find(grown));
    EXPECT_NE(std::string::npos, questions[1].text.find(kept));

    // What the user kept is no longer ours; the copy still open is, until its window closes.
    EXPECT_FALSE(copies.Contains(kept));
    EXPECT_TRUE(copies.Contains(open));
    prompter.Clear();
    EXPECT_EQ((std::vector<std::string>{open}), copies.Release({}, prompter));
    EXPECT_TRUE(prompter.Questions().empty());
    EXPECT_TRUE(fs::exists(kept));
}

TEST(WorkingCopies, AFileReplacedByADirectoryIsLeftAlone) {
    TempDir dir;
    const std::string path = dir.Path() + "/copy.wav";
    Write(path, "RIFF");
    formats::WorkingCopies copies;
    copies.Add(path);
    fs::remove(path);
    fs::create_directory(path);
    platform::ScriptedPrompter prompter;
    EXPECT_TRUE(copies.Release({}, prompter).empty());
    EXPECT_TRUE(fs::is_directory(path));
}

}  // namespace
}  // namespace korvi::test

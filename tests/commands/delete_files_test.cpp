/*
 * Drives DeleteFilesCommand through a ScriptedPrompter: its queued paths answer the file dialog
 * and its queued answers answer the confirmation, and the test then reads back the questions and
 * messages it recorded. One test walks four rounds on the same prompter and settings: a declined
 * single file, an accepted pair, a batch containing an open file, and a cancelled dialog. The
 * return value is the count of files deleted.
 */
#include "commands/delete_files.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "support/test_support.h"

namespace korvi::commands {
namespace {

using platform::Answer;
using platform::FileExists;

TEST(DeleteFiles, AsksOnceNamingTheFilesAndKeepsFilesThatAreOpen) {
    test::TempDir dir;
    platform::ScriptedPrompter prompter;
    platform::IniFile settings(dir.File("korvi.ini"));
    for (const char* name : {"a.wav", "b.wav", "c.wav", "open.wav"}) test::WriteWave(dir.File(name), 1, 8000, {1, 2});
    // Only this path counts as open in a window.
    auto isOpen = [&](const std::string& path) { return path == dir.File("open.wav"); };

    // One file: its name in the question; No keeps it.
    prompter.QueuePaths({dir.File("a.wav")});
    prompter.QueueAnswer(Answer::No);
    EXPECT_EQ(0, DeleteFilesCommand(prompter, settings, isOpen));
    ASSERT_EQ(1u, prompter.Questions().size());
    EXPECT_EQ("Are you sure you want to delete the file a.wav", prompter.Questions()[0].text);
    EXPECT_EQ("Delete File", prompter.Questions()[0].caption);
    EXPECT_TRUE(FileExists(dir.File("a.wav")));

    // Several: their names joined; Yes deletes them all and remembers the folder.
    prompter.Clear();
    prompter.QueuePaths({dir.File("a.wav"), dir.File("b.wav")});
    prompter.QueueAnswer(Answer::Yes);
    EXPECT_EQ(2, DeleteFilesCommand(prompter, settings, isOpen));
    EXPECT_EQ("Are you sure you want to delete the following files:\na.wav, b.wav", prompter.Questions()[0].text);
    EXPECT_EQ("Delete Files", prompter.Questions()[0].caption);
    EXPECT_FALSE(FileExists(dir.File("a.wav")));
    EXPECT_FALSE(FileExists(dir.File("b.wav")));
    // LastPath holds the full path of the first chosen file.
    EXPECT_EQ(dir.File("a.wav"), settings.ReadString("KORVI", "LastPath", ""));

    // A file open in a window: refused before any question, nothing deleted.
    prompter.Clear();
    prompter.QueuePaths({dir.File("c.wav"), dir.File("open.wav")});
    // One open file refuses the whole batch, so c.wav is kept too.
    EXPECT_EQ(0, DeleteFilesCommand(prompter, settings, isOpen));
    EXPECT_TRUE(prompter.Questions().empty());
    ASSERT_EQ(1u, prompter.Messages().size());
    EXPECT_NE(std::string::npos, prompter.Messages()[0].text.find("open.wav"));
    EXPECT_TRUE(FileExists(dir.File("c.wav")));
    EXPECT_TRUE(FileExists(dir.File("open.wav")));

    // Cancel in the file dialog.
    prompter.Clear();
    // Nothing is queued, so the file dialog returns no paths.
    EXPECT_EQ(0, DeleteFilesCommand(prompter, settings, isOpen));
    EXPECT_TRUE(prompter.Questions().empty());
}

}  // namespace
}  // namespace korvi::commands

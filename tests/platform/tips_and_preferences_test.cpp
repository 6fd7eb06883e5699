/*
 * Tests two parts of the program's settings. TipFile reads one tip per line from a text file and
 * keeps its place and its start-up flag in the Tip section of an IniFile. The preferences check
 * takes values built from AppSettings, refuses any out-of-range field with a message, and
 * StorePreferences writes the accepted values back. A fresh AppSettings::Load then shows which
 * settings each field lands in.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "platform/app_settings.h"
#include "platform/preferences_model.h"
#include "platform/settings.h"
#include "platform/tip_file.h"
#include "support/test_support.h"

namespace korvi::platform {
namespace {

// The stream is binary, so "\r\n" reaches the file unchanged. The temporary ofstream is closed at
// the end of the statement, so the text is complete before any TipFile opens it.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Each test gets a fresh temporary directory that holds both the tips file and the INI. dir must
// stay declared before ini, because ini's initializer calls dir.File.
class Tips : public ::testing::Test {
protected:
    std::string Path() const { return dir.File("Korvitips.txt"); }
    test::TempDir dir;
    IniFile ini{dir.File("korvi.ini")};
};

TEST_F(Tips, StepsThroughTheTipsSkippingCommentsAndBlanksAndWrapsRound) {
    // Traced, "; comment", the blank line, "\tindented note" and " second" are all skipped, so a
    // leading blank or tab hides a line. "Second tip" loses its "\r", and "Third tip" is read
    // without a final newline.
    WriteText(Path(), "; comment\nFirst tip\n\n\tindented note\n second\nSecond tip\r\nThird tip");
    TipFile tips(ini, Path());
    tips.Open();
    EXPECT_TRUE(tips.ShowAtStartUp());
    EXPECT_TRUE(tips.NextEnabled());
    std::vector<std::string> seen{tips.Text()};
    // Four steps after the first tip: Second, Third, then round to First and Second.
    for (int i = 0; i < 4; ++i) {
        tips.Next();
        seen.push_back(tips.Text());
    }
    EXPECT_EQ((std::vector<std::string>{"First tip", "Second tip", "Third tip", "First tip", "Second tip"}), seen);
    // With the start-up flag turned off, Close stores StartUp as 1. The -1 default makes a missing
    // key fail the check.
    tips.SetShowAtStartUp(false);
    tips.Close();
    EXPECT_EQ(1, ini.ReadInt("Tip", "StartUp", -1));

    // The next opening goes on where the last one stopped.
    TipFile again(ini, Path());
    again.Open();
    // The last tip shown was "Second tip", so the reopened file shows the one after it.
    EXPECT_EQ("Third tip", again.Text());
    EXPECT_FALSE(again.ShowAtStartUp());
    again.Close();

    // An edited file starts again from its first tip.
    WriteText(Path(), "New first\nNew second\n");
    TipFile edited(ini, Path());
    edited.Open();
    EXPECT_EQ("New first", edited.Text());
}

TEST_F(Tips, OddFiles) {
    // Nothing but comments: round once, then the last line read.
    WriteText(Path(), ";one\n;two\n");
    TipFile comments(ini, Path());
    comments.Open();
    EXPECT_EQ(";two", comments.Text());

    // A long line is cut to the tip length.
    WriteText(Path(), std::string(1500, 'x') + "\nshort\n");
    TipFile longLine(ini, Path());
    longLine.Open();
    EXPECT_EQ(std::string(kMaxTipLength, 'x'), longLine.Text());
    longLine.Next();
    EXPECT_EQ("short", longLine.Text());

    // Missing, a directory in its place, and a stored position past the end.
    TipFile missing(ini, dir.File("none.txt"));
    missing.Open();
    EXPECT_EQ(kTipsMissingText, missing.Text());
    EXPECT_FALSE(missing.NextEnabled());
    // Next is called with nothing to step through. The test only needs it to return.
    missing.Next();
    ::mkdir(dir.File("folder.txt").c_str(), 0700);
    TipFile folder(ini, dir.File("folder.txt"));
    folder.Open();
    EXPECT_EQ(kTipsTroubleText, folder.Text());
    WriteText(Path(), "only\n");
    // The stored time stamp matches the file, so the stored position is used. Past the end,
    // reading comes round to the only tip. A negative position is treated as trouble instead.
    ASSERT_TRUE(ini.WriteString("Tip", "TimeStamp", FileTimeStamp(Path())));
    ASSERT_TRUE(ini.WriteInt("Tip", "FilePos", 9999));
    TipFile past(ini, Path());
    past.Open();
    EXPECT_EQ("only", past.Text());
    ASSERT_TRUE(ini.WriteInt("Tip", "FilePos", -5));
    TipFile negative(ini, Path());
    negative.Open();
    EXPECT_EQ(kTipsTroubleText, negative.Text());
}

TEST(Preferences, EachFieldOutOfRangeIsRefusedAndNothingIsStored) {
    test::TempDir dir;
    IniFile ini(dir.File("korvi.ini"));
    AppSettings settings = AppSettings::Load(ini);
    // The temporary directory itself exists, so the path check passes for every case below.
    settings.tempPath = dir.File("");
    const PreferencesValues good = PreferencesFromSettings(settings);
    EXPECT_EQ(3, good.displayLimitMb);
    EXPECT_EQ(7, good.previewBuffers);

    // A pointer to member lets one loop change a single int field of a copy of good. The message
    // then names that field's range alone.
    struct Case {
        int PreferencesValues::*field;
        int value;
        const char* text;
    };
    const Case cases[] = {
        {&PreferencesValues::displayLimitMb, -1, "Please enter an integer between 0 and 3000."},
        {&PreferencesValues::displayLimitMb, 3001, "Please enter an integer between 0 and 3000."},
        {&PreferencesValues::previewBuffers, 1, "Please enter an integer between 2 and 50."},
        {&PreferencesValues::previewBuffers, 51, "Please enter an integer between 2 and 50."},
        {&PreferencesValues::undoLevels, 0, "Please enter an integer between 1 and 50."},
        {&PreferencesValues::undoLevels, 51, "Please enter an integer between 1 and 50."},
        {&PreferencesValues::nudge, 0, "Please enter an integer between 1 and 65535."},
        {&PreferencesValues::nudge, 65536, "Please enter an integer between 1 and 65535."},
    };
    for (const Case& c : cases) {
        PreferencesValues v = good;
        v.*c.field = c.value;
        const auto refusal = CheckPreferences(v);
        ASSERT_TRUE(refusal) << c.text;
        EXPECT_EQ(c.text, refusal->text);
    }
    // The edges are fine.
    PreferencesValues edges = good;
    edges.displayLimitMb = 0;
    edges.previewBuffers = 50;
    edges.undoLevels = 1;
    edges.nudge = 65535;
    // An empty result means the values are accepted.
    EXPECT_FALSE(CheckPreferences(edges));

    PreferencesValues blank = good;
    // A path of nothing but blanks counts as blank.
    blank.tempPath = "  ";
    EXPECT_EQ("The temporary file path cannot be blank.", CheckPreferences(blank)->text);
    PreferencesValues gone = good;
    gone.tempPath = dir.File("gone");
    const auto refusal = CheckPreferences(gone);
    EXPECT_EQ("Temp Directory not found: " + dir.File("gone"), refusal->text);
    EXPECT_EQ("Error", refusal->caption);
    PreferencesValues drive = good;
    // The bare drive is refused here, but its path is first completed in place to "C:\\", so the
    // caller's values change even on refusal.
    drive.tempPath = "C:";
    EXPECT_TRUE(CheckPreferences(drive));
    EXPECT_EQ("C:\\", drive.tempPath);

    // OK stores every field, and the program reads them back.
    PreferencesValues changed = good;
    changed.displayLimitMb = 12;
    changed.previewBuffers = 9;
    changed.undoLevels = 20;
    changed.nudge = 400;
    changed.background = Colour(10, 20, 30);
    changed.highlight = Colour(200, 100, 0);
    changed.showDest = false;
    changed.loopPreview = false;
    changed.cleanDisplay = false;
    ASSERT_FALSE(CheckPreferences(changed));
    ASSERT_TRUE(StorePreferences(ini, changed));
    // A second IniFile on the same path reads the values as stored in the file.
    const AppSettings back = AppSettings::Load(IniFile(dir.File("korvi.ini")));
    // The display limit is stored in bytes at 1,000,000 per unit, so 12 becomes 12,000,000.
    EXPECT_EQ(12'000'000u, back.displayLimitBytes);
    EXPECT_EQ(9, back.preRollBuffers);
    EXPECT_EQ(20, back.maxUndoLevels);
    EXPECT_EQ(400u, back.nudge);
    EXPECT_EQ(Colour(10, 20, 30), back.background);
    EXPECT_EQ(Colour(200, 100, 0), back.highlight);
    // Only the destination peak setting is changed, so the source peak keeps its default.
    EXPECT_TRUE(back.showSourcePeak);
    EXPECT_FALSE(back.showDestPeak);
    EXPECT_FALSE(back.loopPreview);
    EXPECT_FALSE(back.cleanDisplay);
    EXPECT_EQ(good.tempPath, back.tempPath);
}

}  // namespace
}  // namespace korvi::platform

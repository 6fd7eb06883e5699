/*
 * Checks how AppSettings::Load turns an IniFile into program settings. An empty file yields the
 * defaults, and keys in the KORVI and korvipaths sections override them. Out-of-range numbers are
 * either held at a limit or dropped for the default. Also covers parsing warning flags in any
 * base, and reading and writing the ten-number text of a window placement.
 */
#include "platform/app_settings.h"

#include <gtest/gtest.h>

#include "platform/settings.h"
#include "support/test_support.h"

namespace korvi::platform {
namespace {

TEST(AppSettings, EmptyFileGivesTheDefaults) {
    test::TempDir dir;
    IniFile ini(dir.File("korvi.ini"));
    const auto s = AppSettings::Load(ini);
    EXPECT_EQ(CacheDirectory(), s.tempPath);
    EXPECT_EQ(7, s.preRollBuffers);
    EXPECT_TRUE(s.cleanDisplay);
    EXPECT_EQ(0, s.deviceIn);
    EXPECT_EQ(0, s.deviceOut);
    EXPECT_EQ(3000000u, s.displayLimitBytes);
    EXPECT_EQ(100u, s.nudge);
    EXPECT_EQ(2352, s.cdBlockSize);
    // 0x00BBGGRR of (255, 255, 192) and (255, 255, 0).
    EXPECT_EQ(0x00C0FFFFu, s.background);
    EXPECT_EQ(0x0000FFFFu, s.highlight);
    EXPECT_EQ(0xFFFFFFFFu, s.warningFlags);
    EXPECT_TRUE(s.showSourcePeak);
    EXPECT_TRUE(s.showDestPeak);
    EXPECT_EQ(10, s.maxUndoLevels);
    EXPECT_TRUE(s.loopPreview);
    EXPECT_TRUE(s.syncMode);
    EXPECT_EQ("", s.lastPath);
}

TEST(AppSettings, StoredValuesAndTheirLimits) {
    test::TempDir dir;
    IniFile ini(dir.File("korvi.ini"));
    EXPECT_TRUE(ini.WriteString("korvipaths", "TempPath", dir.Path()));
    EXPECT_TRUE(ini.WriteInt("KORVI", "PreRollBuffs", 80));
    // DispLimit counts thousands of bytes, so 3000 gives 3,000,000,000.
    EXPECT_TRUE(ini.WriteInt("KORVI", "DispLimit", 3000));
    EXPECT_TRUE(ini.WriteInt("KORVI", "BkColorR", 1));
    EXPECT_TRUE(ini.WriteInt("KORVI", "BkColorG", 2));
    EXPECT_TRUE(ini.WriteInt("KORVI", "BkColorB", 3));
    EXPECT_TRUE(ini.WriteInt("KORVI", "MaxUndoLevs", 501));
    EXPECT_TRUE(ini.WriteInt("KORVI", "CleanDisp", 0));
    EXPECT_TRUE(ini.WriteString("KORVI", "WarningFlags", "0x2"));
    auto s = AppSettings::Load(ini);
    // 80 is held at the upper limit 51, while the undo count below falls back to its default.
    EXPECT_EQ(51, s.preRollBuffers);
    EXPECT_EQ(3000000000u, s.displayLimitBytes);
    // R = 1, G = 2 and B = 3 pack as 0x00BBGGRR.
    EXPECT_EQ(0x00030201u, s.background);
    EXPECT_EQ(10, s.maxUndoLevels);  // outside 1..500
    EXPECT_FALSE(s.cleanDisplay);
    EXPECT_EQ(kWarnSyncLength, s.warningFlags & kWarnSyncLength);
    EXPECT_TRUE(s.TempDirectoryExists());
    EXPECT_TRUE(ini.WriteInt("KORVI", "MaxUndoLevs", 500));
    EXPECT_TRUE(ini.WriteString("korvipaths", "TempPath", dir.File("missing")));
    s = AppSettings::Load(ini);
    EXPECT_EQ(500, s.maxUndoLevels);
    EXPECT_FALSE(s.TempDirectoryExists());
}

// The base follows the prefix: 0x means hex and a leading 0 means octal, so 010 is 8. Text with no
// number gives 0.
TEST(AppSettings, WarningFlagsInAnyBase) {
    for (auto [text, value] : std::vector<std::pair<const char*, uint32_t>>{
             {"0xFFFFFFFF", 0xFFFFFFFFu}, {"0", 0}, {"0x2", 2}, {"010", 8}, {"12", 12}, {"none", 0}})
        EXPECT_EQ(value, ParseWarningFlags(text)) << text;
}

// Fields 2, 5, 7 and 10 are showCommand, maxX, left and bottom. A missing, extra or non-numeric
// field is refused, as are a trailing comma, empty text and a negative first field.
TEST(WindowPos, ExactlyTenNumbers) {
    const auto w = ParseWindowPos("0,3,-1,-1,-8,-8,10,20,810,620");
    ASSERT_TRUE(w);
    EXPECT_EQ(3u, w->showCommand);
    EXPECT_EQ(-8, w->maxX);
    EXPECT_EQ(10, w->left);
    EXPECT_EQ(620, w->bottom);
    for (const char* bad : {"0,3,-1,-1,-8,-8,10,20,810", "0,3,-1,-1,-8,-8,10,20,810,620,5", "", "0,3,a,-1,-8,-8,10,20,810,620",
                            "0,3,-1,-1,-8,-8,10,20,810,620,", "-1,3,-1,-1,-8,-8,10,20,810,620"})
        EXPECT_FALSE(ParseWindowPos(bad)) << bad;
}

TEST(WindowPos, WrittenWithZeroFlagsAndReadBack) {
    WindowPlacement w;
    w.flags = 7;
    w.showCommand = 1;
    w.left = 5;
    w.top = 6;
    w.right = 700;
    w.bottom = 500;
    // The first field is written as 0 whatever flags holds, and the unset min and max points come
    // out as -1.
    EXPECT_EQ("0,1,-1,-1,-1,-1,5,6,700,500", FormatWindowPos(w));
    const auto back = ParseWindowPos(FormatWindowPos(w));
    ASSERT_TRUE(back);
    EXPECT_EQ(0u, back->flags);
    EXPECT_EQ(700, back->right);
}

}  // namespace
}  // namespace korvi::platform

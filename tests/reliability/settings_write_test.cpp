// Writing a settings file that has lines with a value and no key: the settings
// library would stop on an assertion there. The lines are kept, as comments,
// and everything else of the file stays as it was.
#include <gtest/gtest.h>

#include <wx/debug.h>

#include <filesystem>

#include "platform/settings.h"
#include "support/test_support.h"

namespace korvi::platform {
namespace {

TEST(SettingsWrite, KeylessLinesBecomeCommentsAndTheRestStays) {
    static int asserts = 0;
    wxSetAssertHandler([](const wxString&, int, const wxString&, const wxString&, const wxString&) { ++asserts; });
    test::TempDir dir;
    const std::string path = dir.File("korvi.ini");
    const std::string before = "[Settings]\n=orphan\nNudge=5\n  = 7\n[KORVI]\nLoopPreview=1\n";
    test::WriteAll(path, std::vector<uint8_t>(before.begin(), before.end()));
    asserts = 0;
    IniFile ini(path);
    ASSERT_TRUE(ini.WriteString("Settings", "Nudge", "9"));
    ASSERT_TRUE(ini.WriteInt("KORVI", "Added", 3));
    ASSERT_TRUE(ini.DeleteKey("KORVI", "LoopPreview"));
    EXPECT_EQ(0, asserts);
    const auto bytes = test::ReadAll(path);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find(";=orphan\n"), std::string::npos) << text;
    EXPECT_NE(text.find(";  = 7\n"), std::string::npos) << text;
    EXPECT_EQ("9", ini.ReadString("Settings", "Nudge", ""));
    EXPECT_EQ(3, ini.ReadInt("KORVI", "Added", 0));
    EXPECT_FALSE(ini.HasKey("KORVI", "LoopPreview"));
    EXPECT_FALSE(std::filesystem::exists(path + ".korvi-new"));
    wxSetDefaultAssertHandler();
}

}  // namespace
}  // namespace korvi::platform

// The presets that come with the program: listed beside the user's own,
// read-only, and overridden by a user's preset of the same name.
#include <gtest/gtest.h>

#include "platform/prompter.h"
#include "platform/settings.h"
#include "presets/factory_presets.h"
#include "presets/preset_store.h"
#include "support/test_support.h"

using namespace korvi;
using namespace korvi::presets;

namespace {

// The factory file holds Warm and Bright. Its path is set through a free function, so the
// destructor clears it, and the setting does not carry into later tests.
class FactoryPresetsTest : public ::testing::Test {
protected:
    // store_ takes prompter_ and a path from dir_, so both must stay declared before it.
    FactoryPresetsTest() : store_(prompter_, dir_.File("KorviPresets.INI")) {
        Write("factory.ini", "[EQSet]\nWarm=40,40,50,50,50,50,50,50,50,50,50\nBright=50,50,50,50,50,50,50,40,40,40,50\n");
        SetFactoryPresetsFilePath(dir_.File("factory.ini"));
        store_.SetSection("EQ");
    }
    ~FactoryPresetsTest() override { SetFactoryPresetsFilePath(""); }
    void Write(const std::string& name, const std::string& text) {
        test::WriteAll(dir_.File(name), std::vector<uint8_t>(text.begin(), text.end()));
    }
    // Selects the name and loads all eleven values into v. A return of 0 means the record was
    // read.
    PresetValues Load(const std::string& name) {
        combo_.Select(combo_.Find(name));
        PresetValues v{};
        EXPECT_EQ(store_.LoadSelectedPreset(combo_, AllTargets(v)), 0) << name;
        return v;
    }
    test::TempDir dir_;
    platform::ScriptedPrompter prompter_;
    PresetStore store_;
    PresetList combo_;
};

TEST_F(FactoryPresetsTest, ListedWithTheUsersOwnAndTheUsersWinOnAClash) {
    Write("KorviPresets.INI", "[EQSet]\nMine=1,2,3,4,5,6,7,8,9,10,11\nWarm=45,45,50,50,50,50,50,50,50,50,50\n");
    store_.FillCombo(combo_);
    // Warm is in both files but is listed once, and the list is sorted.
    EXPECT_EQ(combo_.Entries(), (std::vector<std::string>{"Bright", "Mine", "Warm"}));
    EXPECT_EQ(Load("Bright")[7], 40);
    EXPECT_EQ(Load("Warm")[0], 45);  // the user's
    EXPECT_EQ(Load("Mine")[10], 11);

    PresetValues v{};
    bool factory = true;
    // The user's file is searched before the factory file. The optional flag reports which one
    // held the record, and it may be left out.
    ASSERT_TRUE(FindPresetRecord(dir_.File("KorviPresets.INI"), "EQSet", "Warm", v, &factory));
    EXPECT_FALSE(factory);
    ASSERT_TRUE(FindPresetRecord(dir_.File("KorviPresets.INI"), "EQSet", "Bright", v, &factory));
    EXPECT_TRUE(factory);
    EXPECT_FALSE(FindPresetRecord(dir_.File("KorviPresets.INI"), "EQSet", "None", v));
}

TEST_F(FactoryPresetsTest, AFactoryPresetCannotBeDeletedButTheUsersOverrideCan) {
    Write("KorviPresets.INI", "[EQSet]\nWarm=45,45,50,50,50,50,50,50,50,50,50\n");
    store_.FillCombo(combo_);
    combo_.Select(combo_.Find("Bright"));
    // The refusal is a message with no question, and the factory file keeps the record.
    EXPECT_FALSE(store_.DeletePreset(combo_));
    ASSERT_EQ(prompter_.Messages().size(), 1u);
    EXPECT_EQ(prompter_.Messages()[0].text, "The preset Bright comes with Korvi and cannot be deleted.");
    EXPECT_TRUE(prompter_.Questions().empty());
    EXPECT_TRUE(platform::IniFile(dir_.File("factory.ini")).HasKey("EQSet", "Bright"));

    // Deleting the user's Warm brings the factory Warm back.
    prompter_.SetDefaultAnswer(platform::Answer::Yes);
    combo_.Select(combo_.Find("Warm"));
    EXPECT_TRUE(store_.DeletePreset(combo_));
    EXPECT_FALSE(platform::IniFile(dir_.File("KorviPresets.INI")).HasKey("EQSet", "Warm"));
    // The factory Warm still exists, so the name stays listed and selected, and it now loads 40.
    EXPECT_EQ(combo_.CurrentText(), "Warm");
    EXPECT_EQ(Load("Warm")[0], 40);
}

// No user file exists here either, so an empty path and a missing factory file both leave the list
// empty.
TEST_F(FactoryPresetsTest, WithoutAFactoryFileNothingChanges) {
    SetFactoryPresetsFilePath("");
    store_.FillCombo(combo_);
    EXPECT_EQ(combo_.Count(), 0);
    SetFactoryPresetsFilePath(dir_.File("missing.ini"));
    store_.FillCombo(combo_);
    EXPECT_EQ(combo_.Count(), 0);
}

}  // namespace

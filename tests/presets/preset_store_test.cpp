/*
 * Tests PresetStore, which keeps named presets of eleven integers in one INI section. The store
 * fills a PresetList, a sorted list with a selection that stands for the combo box. Load and save
 * return 0 when done and 1 when not, and DeletePreset returns a bool. Questions, name prompts and
 * messages go through a ScriptedPrompter. It hands out queued text and answers, or a default
 * answer, and records every call so each test can check the exact wording.
 */
#include <gtest/gtest.h>

#include <string>

#include <wx/log.h>

#include "platform/prompter.h"
#include "platform/settings.h"
#include "presets/preset_store.h"
#include "support/test_support.h"

using namespace korvi;
using namespace korvi::presets;
using platform::Answer;
using platform::ScriptedPrompter;

namespace {

// Reads the raw bytes, so format checks see exactly what was written, blanks included.
std::string FileText(const std::string& path) {
    auto bytes = test::ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
}

// Every test starts with no presets file. dir_ and prompter_ must stay declared before store_,
// whose constructor uses both.
class PresetStoreTest : public ::testing::Test {
protected:
    PresetStoreTest() : store_(prompter_, dir_.File("KorviPresets.INI")) { store_.SetSection("EQ"); }
    void WriteRaw(const std::string& text) {
        test::WriteAll(dir_.File("KorviPresets.INI"), std::vector<uint8_t>(text.begin(), text.end()));
    }
    test::TempDir dir_;
    ScriptedPrompter prompter_;
    PresetStore store_;
    PresetList combo_;
};

// Negative values appear both in the middle and in the last place, so both write formats are
// checked with a minus sign.
const PresetValues kSample = {1200, 200, 1, -5, 0, 7, 0, 0, 0, 9, -11};

}  // namespace

// "Set" is appended even to a name that already ends in it, so "MMSQSet" becomes "MMSQSetSet".
TEST_F(PresetStoreTest, SectionAlwaysGetsSetAppended) {
    EXPECT_EQ(store_.Section(), "EQSet");
    store_.SetSection("MMSQSet");
    EXPECT_EQ(store_.Section(), "MMSQSetSet");
    // An existing file written with the doubled name keeps being found.
    WriteRaw("[MMSQSetSet]\nHeavy=3,4,0,0,0,0,0,0,0,0,0\n");
    store_.FillCombo(combo_);
    ASSERT_EQ(combo_.Count(), 1);
    combo_.Select(0);
    PresetValues v{};
    EXPECT_EQ(store_.LoadSelectedPreset(combo_, AllTargets(v)), 0);
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(v[1], 4);
}

// Loading the missing Default returns 1 and leaves every target at 77. It still adds "Default" to
// the list and selects it.
TEST_F(PresetStoreTest, WithoutAFileOnlyDefaultIsListedAndClosingCreatesIt) {
    store_.FillCombo(combo_);
    PresetValues v{};
    v.fill(77);
    EXPECT_EQ(store_.LoadDefaultPreset(combo_, AllTargets(v)), 1);
    EXPECT_EQ(combo_.Entries(), std::vector<std::string>{"Default"});
    EXPECT_EQ(combo_.CurrentText(), "Default");
    for (int x : v) EXPECT_EQ(x, 77);

    store_.SaveDefaultPreset(combo_, {1200, 200, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    // The Default record is written with a blank before its last value.
    EXPECT_NE(FileText(dir_.File("KorviPresets.INI")).find("Default=1200,200,1,0,0,0,0,0,0,0, 0"), std::string::npos);
    EXPECT_TRUE(prompter_.Records().empty());
}

// Default is written with the blank before the last value and Mine without it. Both must read back
// as the same eleven values.
TEST_F(PresetStoreTest, BothWriteFormatsReadBackIdentically) {
    store_.FillCombo(combo_);
    store_.SaveDefaultPreset(combo_, kSample);
    prompter_.QueueText("Mine");
    ASSERT_EQ(store_.SavePreset(combo_, kSample), 0);
    const std::string text = FileText(dir_.File("KorviPresets.INI"));
    EXPECT_NE(text.find("Default=1200,200,1,-5,0,7,0,0,0,9, -11"), std::string::npos);
    EXPECT_NE(text.find("Mine=1200,200,1,-5,0,7,0,0,0,9,-11"), std::string::npos);

    for (const char* name : {"Default", "Mine"}) {
        combo_.Select(combo_.Find(name));
        PresetValues v{};
        ASSERT_EQ(store_.LoadSelectedPreset(combo_, AllTargets(v)), 0) << name;
        EXPECT_EQ(v, kSample) << name;
    }
}

TEST_F(PresetStoreTest, HandWrittenBlankBeforeLastValueLoads) {
    WriteRaw("[EQSet]\nDefault=1200,200,1,0,0,0,0,0,0,0, 0\n");
    store_.FillCombo(combo_);
    PresetValues v{};
    v.fill(-1);
    ASSERT_EQ(store_.LoadDefaultPreset(combo_, AllTargets(v)), 0);
    EXPECT_EQ(v, (PresetValues{1200, 200, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A value part of ten characters or fewer is refused, as in "1,2,3,4,56". Garbage has valid first
// fields, yet no target changes, so the whole record is parsed before anything is stored.
TEST_F(PresetStoreTest, UnreadableEntriesLeaveTheTargetsWithoutAMessage) {
    WriteRaw(
        "[EQSet]\n"
        "Short=1,2,3,4,5\n"  // 10 characters or fewer
        "Ten=1,2,3,4,56\n"   // exactly 10
        "Garbage=1,2,3,x,5,6,7,8,9,10,11\n"
        "Nine=1,2,3,4,5,6,7,8,9\n"
        "Empty=\n");
    store_.FillCombo(combo_);
    for (const char* name : {"Short", "Ten", "Garbage", "Nine", "Empty"}) {
        combo_.Select(combo_.Find(name));
        ASSERT_EQ(combo_.CurrentText(), name);
        PresetValues v{};
        v.fill(42);
        EXPECT_EQ(store_.LoadSelectedPreset(combo_, AllTargets(v)), 1) << name;
        for (int x : v) EXPECT_EQ(x, 42) << name;
    }
    // A name the file does not hold, and no selection at all.
    combo_.Add("Gone");
    combo_.Select(combo_.Find("Gone"));
    PresetValues v{};
    EXPECT_EQ(store_.LoadSelectedPreset(combo_, AllTargets(v)), 1);
    combo_.Select(-1);
    EXPECT_EQ(store_.LoadSelectedPreset(combo_, AllTargets(v)), 1);
    EXPECT_TRUE(prompter_.Records().empty());
}

// Null entries in PresetTargets are skipped, and each pointer gets the value at its own index: 1
// gives 20, 10 gives 110.
TEST_F(PresetStoreTest, AbsentTargetsAreSkipped) {
    WriteRaw("[EQSet]\nP=10,20,30,40,50,60,70,80,90,100,110\n");
    store_.FillCombo(combo_);
    combo_.Select(0);
    int32_t second = 0, last = 0;
    PresetTargets targets{};
    targets[1] = &second;
    targets[10] = &last;
    ASSERT_EQ(store_.LoadSelectedPreset(combo_, targets), 0);
    EXPECT_EQ(second, 20);
    EXPECT_EQ(last, 110);
}

TEST_F(PresetStoreTest, SavePresetAsksForNamesAndOverwrites) {
    store_.FillCombo(combo_);
    (void)store_.LoadDefaultPreset(combo_, PresetTargets{});  // only to select "Default"

    // Cancel in the name box: nothing stored.
    prompter_.QueueText(std::nullopt);
    EXPECT_EQ(store_.SavePreset(combo_, kSample), 1);
    ASSERT_EQ(prompter_.Records().size(), 1u);
    EXPECT_EQ(prompter_.Records()[0].caption, "Preset Name");
    EXPECT_EQ(prompter_.Records()[0].text, "Enter a name for this preset");

    // An empty name is refused with its message.
    prompter_.Clear();
    prompter_.QueueText("");
    EXPECT_EQ(store_.SavePreset(combo_, kSample), 1);
    ASSERT_EQ(prompter_.Messages().size(), 1u);
    EXPECT_EQ(prompter_.Messages()[0].text, "Please enter a name to save these settings with.");

    // A new name is stored without a question and selected.
    prompter_.Clear();
    prompter_.QueueText("Rock");
    EXPECT_EQ(store_.SavePreset(combo_, kSample), 0);
    EXPECT_TRUE(prompter_.Questions().empty());
    EXPECT_EQ(combo_.CurrentText(), "Rock");

    // The same name again asks; No keeps the old values, Yes replaces them.
    PresetValues other = kSample;
    other[0] = 5;
    prompter_.Clear();
    prompter_.QueueText("Rock");
    // With No, the file keeps the earlier first value of 1200.
    prompter_.QueueAnswer(Answer::No);
    EXPECT_EQ(store_.SavePreset(combo_, other), 1);
    ASSERT_EQ(prompter_.Questions().size(), 1u);
    EXPECT_EQ(prompter_.Questions()[0].text, "The preset Rock already exists. Do you want to overwrite it?");
    EXPECT_EQ(prompter_.Questions()[0].caption, "Setting Exists");
    PresetValues read{};
    ASSERT_TRUE(ReadPresetRecord(store_.File(), "EQSet", "Rock", read));
    EXPECT_EQ(read[0], 1200);

    prompter_.QueueText("Rock");
    prompter_.QueueAnswer(Answer::Yes);
    EXPECT_EQ(store_.SavePreset(combo_, other), 0);
    ASSERT_TRUE(ReadPresetRecord(store_.File(), "EQSet", "Rock", read));
    EXPECT_EQ(read[0], 5);

    // "Default" is overwritten without asking.
    prompter_.Clear();
    prompter_.QueueText("Default");
    EXPECT_EQ(store_.SavePreset(combo_, other), 0);
    EXPECT_TRUE(prompter_.Questions().empty());
    ASSERT_TRUE(ReadPresetRecord(store_.File(), "EQSet", "Default", read));
    EXPECT_EQ(read, other);
    EXPECT_EQ(combo_.Entries(), (std::vector<std::string>{"Default", "Rock"}));
}

// The 70-character name is cut to 64, both in the list and as the key in the file.
TEST_F(PresetStoreTest, NamesAreLimitedTo64Characters) {
    store_.FillCombo(combo_);
    prompter_.QueueText(std::string(70, 'a'));
    ASSERT_EQ(store_.SavePreset(combo_, kSample), 0);
    EXPECT_EQ(combo_.CurrentText(), std::string(64, 'a'));
    platform::IniFile ini(store_.File());
    EXPECT_EQ(ini.Keys("EQSet"), std::vector<std::string>{std::string(64, 'a')});
}

// Ordering ignores case: "beta" sorts between "Alpha" and "Default".
TEST_F(PresetStoreTest, DeleteRefusesDefaultAndUnknownNamesAndAsksFirst) {
    WriteRaw("[EQSet]\nDefault=1,2,3,4,5,6,7,8,9,10,11\nbeta=1,2,3,4,5,6,7,8,9,10,11\nAlpha=1,2,3,4,5,6,7,8,9,10,11\n");
    store_.FillCombo(combo_);
    EXPECT_EQ(combo_.Entries(), (std::vector<std::string>{"Alpha", "beta", "Default"}));
    platform::IniFile ini(store_.File());

    combo_.Select(combo_.Find("Default"));
    EXPECT_FALSE(store_.DeletePreset(combo_));
    ASSERT_EQ(prompter_.Messages().size(), 1u);
    EXPECT_EQ(prompter_.Messages()[0].text, "The Default Settings cannot be deleted.");
    EXPECT_TRUE(ini.HasKey("EQSet", "Default"));

    prompter_.Clear();
    combo_.Select(-1);
    EXPECT_FALSE(store_.DeletePreset(combo_));
    ASSERT_EQ(prompter_.Messages().size(), 1u);
    // With no selection the name is empty, which leaves two blanks in the message.
    EXPECT_EQ(prompter_.Messages()[0].text, "The Preset  was not found");
    EXPECT_EQ(prompter_.Messages()[0].caption, "Delete Setting");

    prompter_.Clear();
    combo_.Select(combo_.Find("beta"));
    prompter_.QueueAnswer(Answer::No);
    EXPECT_FALSE(store_.DeletePreset(combo_));
    ASSERT_EQ(prompter_.Questions().size(), 1u);
    EXPECT_EQ(prompter_.Questions()[0].text, "Are you sure you want to delete the preset: beta ?");
    EXPECT_EQ(prompter_.Questions()[0].caption, "Delete the preset beta");
    EXPECT_TRUE(ini.HasKey("EQSet", "beta"));

    prompter_.QueueAnswer(Answer::Yes);
    EXPECT_TRUE(store_.DeletePreset(combo_));
    EXPECT_FALSE(ini.HasKey("EQSet", "beta"));
    EXPECT_EQ(combo_.Entries(), (std::vector<std::string>{"Alpha", "Default"}));
    // After beta is deleted, the selection moves to index 0, which is "Alpha".
    EXPECT_EQ(combo_.Selection(), 0);
}

// Add returns the index the entry was placed at. Of "B" and "b" the capital comes first, though it
// was added later.
TEST(PresetList, KeepsSortedOrderAndTheSelectedEntry) {
    PresetList list;
    list.Add("b");
    list.Select(list.Add("Mid"));
    list.Add("a");
    list.Add("Z");
    list.Add("B");
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"a", "B", "b", "Mid", "Z"}));
    EXPECT_EQ(list.CurrentText(), "Mid");
    EXPECT_EQ(list.Find("m"), -1);  // names are keys: exact match
    // Removing an entry before the selection keeps the same name selected. Removing the selected
    // entry clears the selection to -1.
    EXPECT_TRUE(list.Remove(0));
    EXPECT_EQ(list.CurrentText(), "Mid");
    EXPECT_TRUE(list.Remove(list.Find("Mid")));
    EXPECT_EQ(list.Selection(), -1);
    EXPECT_FALSE(list.Remove(10));
}

// The name is refused outright. No key x appears in section Other, and nothing is listed.
TEST_F(PresetStoreTest, NamesThatWouldEscapeTheSectionAreRefused) {
    store_.FillCombo(combo_);
    prompter_.QueueText("../Other/x");
    EXPECT_EQ(store_.SavePreset(combo_, kSample), 1);
    ASSERT_EQ(prompter_.Messages().size(), 1u);
    EXPECT_EQ(prompter_.Messages()[0].text, "A preset name cannot contain the character /.");
    platform::IniFile ini(store_.File());
    EXPECT_FALSE(ini.HasKey("Other", "x"));
    EXPECT_EQ(combo_.Find("../Other/x"), -1);

    // Blanks around a name are dropped, as the file would drop them.
    prompter_.QueueText("  Live  ");
    EXPECT_EQ(store_.SavePreset(combo_, kSample), 0);
    EXPECT_EQ(combo_.CurrentText(), "Live");
    PresetValues v{};
    EXPECT_EQ(store_.LoadSelectedPreset(combo_, AllTargets(v)), 0);
    EXPECT_EQ(v, kSample);
}

// A presets file that cannot be written (here: its directory is a plain file)
// is reported, and neither the list nor the file claims the preset.
TEST(PresetStoreWriteFailure, SaveSaysItFailedAndListsNothing) {
    test::TempDir dir;
    // A plain file named "plain" stands where the directory should be, so the presets file under
    // it cannot be created.
    test::WriteAll(dir.File("plain"), {1});
    ScriptedPrompter prompter;
    PresetStore store(prompter, dir.File("plain/KorviPresets.INI"));
    store.SetSection("EQ");
    PresetList combo;
    store.FillCombo(combo);
    const int before = combo.Count();
    prompter.QueueText("Rock");
    {
        // wxLogNull silences wxWidgets log output only while it is in scope.
        const wxLogNull quiet;  // the library's own complaint about the failed write
        EXPECT_EQ(store.SavePreset(combo, kSample), 1);
    }
    ASSERT_EQ(prompter.Messages().size(), 1u);
    EXPECT_EQ(prompter.Messages()[0].text, "The presets file " + dir.File("plain/KorviPresets.INI") +
                                               " could not be written.");
    // The failed save adds nothing to the list.
    EXPECT_EQ(combo.Count(), before);
    EXPECT_LT(combo.Find("Rock"), 0);
}

/*
 * Checks the static command table against the menus, context menu and toolbars built from it, the
 * accelerator keys it binds, and the rules IsEnabled and IsChecked apply to a CommandState.
 * Commands, FindCommand and the menu lists are only read. Each state test builds its own
 * CommandState, so nothing is shared between tests. Menu and help texts are compared exactly, so
 * any edit to them in the table must be made here too.
 */
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

#include "engine/audio_state.h"

namespace korvi::commands {
namespace {

// Walks every command once, collecting ids and rendered key texts. It then checks that each menu,
// submenu, context item and toolbar button refers back to a command in a consistent way.
TEST(CommandTable, IdentifiersKeysAndPlacesAreConsistent) {
    std::set<int> ids;
    std::map<std::string, int> keys;
    for (const auto& c : Commands()) {
        EXPECT_TRUE(ids.insert(c.id).second) << "identifier " << c.id << " twice";
        EXPECT_FALSE(IsUndoEntry(c.id)) << c.id;
        for (const auto& k : c.keys) {
            const auto text = AcceleratorText(k);
            // Keys are compared by their rendered text, so two bindings that print the same count
            // as a clash.
            EXPECT_TRUE(keys.emplace(text, c.id).second) << text << " bound twice";
        }
    }
    // Menu entries may also be the separator or the recent-files placeholder, which have no
    // command entry.
    auto known = [&](int id) { return id == kSeparator || id == kRecentFiles || ids.count(id); };
    std::set<int> inMenus;
    for (const auto* menus : {&DocumentMenus(), &ApplicationMenus()})
        for (const auto& menu : *menus)
            for (const auto& item : menu.items) {
                EXPECT_TRUE(known(item.id)) << menu.title << " " << item.id;
                inMenus.insert(item.id);
                for (int sub : item.items) {
                    EXPECT_TRUE(known(sub)) << sub;
                    inMenus.insert(sub);
                }
            }
    // Without a document window only application commands are offered.
    for (const auto& menu : ApplicationMenus())
        for (const auto& item : menu.items) {
            // Only positive ids are looked up with FindCommand; known() above already covered
            // every entry.
            if (item.id > 0) {
                EXPECT_FALSE(FindCommand(item.id)->needsDocument) << item.id;
            }
        }
    // Every command with a menu text has its place in a menu or the context menu.
    std::set<int> inContext;
    for (const auto& item : ContextMenu()) {
        EXPECT_TRUE(known(item.id)) << item.text;
        inContext.insert(item.id);
    }
    for (const auto& c : Commands()) {
        // menuText is read as a C string, so it must never be null. An empty text marks a command
        // with no menu place to check.
        if (*c.menuText) {
            EXPECT_TRUE(inMenus.count(c.id) || inContext.count(c.id)) << c.menuText;
        }
    }
    for (auto bar : {Toolbar::File, Toolbar::Filter, Toolbar::Play})
        for (int id : ToolbarButtons(bar))
            if (id != kSeparator) {
                // Asserted first so the next line never dereferences a null result.
                ASSERT_TRUE(FindCommand(id)) << id;
                EXPECT_EQ(bar, FindCommand(id)->toolbar) << id;
            }
}

// Keys are compared as ordered lists, so reordering a command's bindings fails this test.
TEST(CommandTable, KeysOfTheDocumentWindow) {
    auto keysOf = [](int id) {
        std::vector<std::string> texts;
        for (const auto& k : FindCommand(id)->keys) texts.push_back(AcceleratorText(k));
        return texts;
    };
    EXPECT_EQ((std::vector<std::string>{"Ctrl+C", "Ctrl+Insert"}), keysOf(kCmdCopy));
    EXPECT_EQ((std::vector<std::string>{"Ctrl+X", "Shift+Delete"}), keysOf(kCmdCut));
    EXPECT_EQ((std::vector<std::string>{"Ctrl+V", "Shift+Insert"}), keysOf(kCmdPasteOver));
    EXPECT_EQ((std::vector<std::string>{"Ctrl+Z", "Alt+Backspace"}), keysOf(kCmdUndo));
    EXPECT_EQ((std::vector<std::string>{"Ctrl+S"}), keysOf(kCmdSaveDestinationAs));
    EXPECT_EQ((std::vector<std::string>{"Space"}), keysOf(kCmdPlayStopToggle));
    EXPECT_EQ((std::vector<std::string>{"Enter"}), keysOf(kCmdPauseKey));
    EXPECT_EQ((std::vector<std::string>{"I"}), keysOf(kCmdInterpolate));
    EXPECT_EQ((std::vector<std::string>{"Shift+Left"}), keysOf(kCmdNudgeStartLeft));
}

// Each case starts from an open document with 400 to 800 of 1000 selected, checks IsEnabled,
// applies one change and checks again. Rewind is on because selStart 400 > 0, and goes off at 0.
// Fast forward is on because selEnd 800 < 1000, and goes off at 1000. An open LowPass dialog greys
// Notch but not Averaging.
TEST(CommandTable, EnabledStates) {
    CommandState open;
    open.hasDocument = true;
    open.selStart = 400;
    open.selEnd = 800;
    open.dataLength = 1000;
    struct Case {
        const char* what;
        int id;
        void (*change)(CommandState&);
        bool before, after;
    };
    const Case cases[] = {
        {"document commands need a window", kCmdCut, [](CommandState& s) { s.hasDocument = false; }, true, false},
        {"application commands do not", kCmdOpenSource, [](CommandState& s) { s.hasDocument = false; }, true, true},
        {"pastes need wave data on the clipboard", kCmdPasteInsert,
         [](CommandState& s) { s.clipboardHasWave = true; }, false, true},
        {"crossfade needs a destination", kCmdCrossfade, [](CommandState& s) { s.hasDestination = true; }, false,
         true},
        {"make destination the source too", kCmdMakeDestinationSource,
         [](CommandState& s) { s.hasDestination = true; }, false, true},
        {"chop needs a marker", kCmdChopFile, [](CommandState& s) { s.activePaneMarkers = 1; }, false, true},
        {"zoom to markers too", kCmdZoomToMarkers, [](CommandState& s) { s.activePaneMarkers = 3; }, false, true},
        {"rewind while the selection starts after 0", kCmdRewind, [](CommandState& s) { s.selStart = 0; }, true,
         false},
        {"fast forward while it ends before the end", kCmdFastForward, [](CommandState& s) { s.selEnd = 1000; },
         true, false},
        {"reverb while its dialog is closed", kCmdReverb, [](CommandState& s) { s.openDialogs.insert(kCmdReverb); },
         true, false},
        {"the shared filter dialog greys notch", kCmdNotch,
         [](CommandState& s) { s.openDialogs.insert(kCmdLowPass); }, true, false},
        {"but not averaging", kCmdAveraging, [](CommandState& s) { s.openDialogs.insert(kCmdLowPass); }, true, true},
        {"pause while playing", kCmdPause, [](CommandState& s) { s.audioState = engine::kAudioPlaying; }, false,
         true},
        {"record not while playing", kCmdRecordFile, [](CommandState& s) { s.audioState = engine::kAudioPaused; },
         true, false},
        {"play not while recording", kCmdPlay, [](CommandState& s) { s.audioState = engine::kAudioRecording; }, true,
         false},
        {"the silence paste never", kCmdPasteSilence, [](CommandState& s) { s.clipboardHasWave = true; }, false,
         false},
        {"undo always in a window", kCmdUndo, [](CommandState&) {}, true, true},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so one change never leaks into the next.
        CommandState s = open;
        EXPECT_EQ(c.before, IsEnabled(*FindCommand(c.id), s)) << c.what;
        c.change(s);
        EXPECT_EQ(c.after, IsEnabled(*FindCommand(c.id), s)) << c.what;
    }
}

// With only a document, the filter toolbar entry is already checked, because a default
// CommandState counts that toolbar as shown. Each flag set below then turns its own mark. Record
// is checked while its dialog is open, and Copy is never checked.
TEST(CommandTable, CheckMarks) {
    CommandState s;
    s.hasDocument = true;
    EXPECT_FALSE(IsChecked(*FindCommand(kCmdPlayLooped), s));
    EXPECT_FALSE(IsChecked(*FindCommand(kCmdSyncFiles), s));
    EXPECT_TRUE(IsChecked(*FindCommand(kCmdViewFilterToolbar), s));
    s.loopPlay = true;
    s.syncMode = true;
    s.filterToolbarShown = false;
    s.recordDialogOpen = true;
    EXPECT_TRUE(IsChecked(*FindCommand(kCmdPlayLooped), s));
    EXPECT_TRUE(IsChecked(*FindCommand(kCmdSyncFiles), s));
    EXPECT_FALSE(IsChecked(*FindCommand(kCmdViewFilterToolbar), s));
    EXPECT_TRUE(IsChecked(*FindCommand(kCmdRecordFile), s));
    EXPECT_FALSE(IsChecked(*FindCommand(kCmdCopy), s));
}

}  // namespace
}  // namespace korvi::commands

namespace korvi::commands {
namespace {

// The menu is found by its title with the & included. Separators are dropped before the exact
// order is compared.
TEST(CommandTable, TheRestorationMenuOffersHumRemovalFirstThenTheClassicFilters) {
    const Menu* restoration = nullptr;
    for (const auto& m : DocumentMenus())
        if (std::string(m.title) == "&Restoration") restoration = &m;
    ASSERT_NE(nullptr, restoration);
    std::vector<int> ids;
    for (const auto& item : restoration->items)
        if (item.id != kSeparator) ids.push_back(item.id);
    const std::vector<int> expected = {kCmdHarmonicReject, kCmdLowPass, kCmdHighPass, kCmdBandPass,
                                       kCmdNotch,          kCmdAveraging, kCmdMedian, kCmdMMSqerr};
    EXPECT_EQ(expected, ids);
    // Each opens its own operation, with a menu text of its own and no key of its own.
    std::set<char> mnemonics;
    for (int id : ids) {
        const CommandInfo* c = FindCommand(id);
        ASSERT_NE(nullptr, c);
        EXPECT_GE(c->operationType, 0) << id;
        EXPECT_TRUE(c->keys.empty()) << id;
        const std::string text = c->menuText;
        const auto amp = text.find('&');
        ASSERT_NE(std::string::npos, amp) << text;
        // Mnemonics are lower-cased before the set insert, so &L and &l in two texts count as a
        // clash.
        EXPECT_TRUE(mnemonics.insert(static_cast<char>(std::tolower(text[amp + 1]))).second) << text;
    }
    // The help text is two parts joined by a newline, compared exactly.
    EXPECT_EQ("Remove harmonically rich noise.\nHarmonic Noise", std::string(FindCommand(kCmdHarmonicReject)->help));
}

TEST(CommandTable, TheDialogCommandsCarryTheirPromptsWordForWord) {
    const struct {
        int id;
        const char* help;
    } prompts[] = {
        {kCmdFileConversions, "Convert mono or stereo files\nFile conversions"},
        {kCmdMakeWaves, "Create a test signal wave file \nCreate waveforms"},
        {kCmdFindSilence, "Place a marker at the start of each silent passage in the file\nMark Silence"},
        {kCmdDynamics, "Compresor, expander, Noise Gate\nCompressor"},
        {kCmdGraphicEq, "Equalize the destination file\nGraphic Equalizer"},
        {kCmdReverb, "Add realistic Reverb\nReverb"},
    };
    // Compared byte for byte, spelling and trailing spaces included.
    for (const auto& p : prompts) EXPECT_EQ(p.help, std::string(FindCommand(p.id)->help)) << p.id;
}

}  // namespace
}  // namespace korvi::commands

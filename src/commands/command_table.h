// Every command of the program in one table: identifier, menu text with its
// mnemonic, status-bar help, keys, toolbar, and whether it is enabled or
// checked in a given state of the document, view and audio. The desktop
// frame builds its menus, accelerators and toolbars from this and asks it on
// every menu or toolbar update.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace korvi::commands {

enum CommandId : int {
    // Application commands (work without a document window).
    kCmdOpenSource = 33100,
    kCmdDeleteFiles,
    kCmdRecordFile,
    kCmdMakeWaves,
    kCmdDeviceSelection,
    kCmdPreferences,
    kCmdTipOfTheDay,
    kCmdHelpContents,
    kCmdHelpSearch,
    kCmdAbout,
    kCmdExit,
    kCmdViewFileToolbar,
    kCmdViewFilterToolbar,
    kCmdViewPlayToolbar,
    kCmdViewStatusBar,
    // Document commands.
    kCmdSaveSourceAs = 33200,
    kCmdCloseSource,
    kCmdOpenPlaylist,
    kCmdOpenDestination,
    kCmdSaveDestinationAs,
    kCmdCloseDestination,
    kCmdMakeDestinationSource,
    kCmdFileInfo,
    kCmdUndo,
    kCmdCopy,
    kCmdCut,
    kCmdPasteOver,
    kCmdPasteInsert,
    kCmdPasteMix,
    kCmdPasteCrossfade,
    kCmdAsNewFile,
    kCmdPasteSilence,
    kCmdInterpolate,
    kCmdSelectAll,
    kCmdMute,
    kCmdFadeIn,
    kCmdFadeOut,
    kCmdGainChange,
    kCmdReverseFile,
    kCmdRewind,
    kCmdPause,
    kCmdFastForward,
    kCmdStop,
    kCmdPlay,
    kCmdPlayLooped,
    kCmdPlayStopToggle,
    kCmdPauseKey,
    kCmdPlayWithinMarkers,
    kCmdPlayFromHere,
    kCmdCrossfade,
    kCmdAddMarker,
    kCmdAddMarkerHere,
    kCmdDeleteMarker,
    kCmdClearAllMarkers,
    kCmdHighlightMarkedArea,
    kCmdZoomToMarkers,
    kCmdSetMarkersToSelection,
    kCmdQuantizeForCd,
    kCmdChopFile,
    kCmdGainNormalize,
    kCmdFindSilence,
    kCmdZoomIn,
    kCmdZoomOut,
    kCmdSyncFiles,
    kCmdSpectrumAnalyzer,
    kCmdSelectSourcePane,
    kCmdSelectDestPane,
    kCmdPageDown,
    kCmdPageUp,
    kCmdNudgeEndLeft,
    kCmdNudgeEndRight,
    kCmdNudgeStartLeft,
    kCmdNudgeStartRight,
    // Other formats at the door.
    kCmdExportDestination,
    kCmdWriteCueSheet,
    kCmdResample,
    kCmdReadCueSheet,
    // Filters and effects, with the identifiers their help texts use.
    kCmdGraphicEq = 32820,
    kCmdChangeSpeed = 32851,
    kCmdValve = 32853,
    kCmdReverb = 32867,
    kCmdDynamics = 32882,
    kCmdParagraphicEq = 33007,
    kCmdFileConversions = 33300,
    kCmdHarmonicReject,
    kCmdLowPass,
    kCmdHighPass,
    kCmdBandPass,
    kCmdNotch,
    kCmdAveraging,
    kCmdMedian,
    kCmdMMSqerr,
    // The entries of the "Undo " submenu: kCmdUndoEntry + position, newest first.
    kCmdUndoEntry = 34000,
};

constexpr int kMaxUndoEntries = 500;
constexpr bool IsUndoEntry(int id) { return id >= kCmdUndoEntry && id < kCmdUndoEntry + kMaxUndoEntries; }

enum class Key { Char, Insert, Delete, Back, Space, Return, PageUp, PageDown, Left, Right };
enum Modifier : int { kNoModifier = 0, kCtrl = 1, kShift = 2, kAlt = 4 };

struct Accelerator {
    int modifiers = kNoModifier;
    Key key = Key::Char;
    char ch = 0;  // for Key::Char, upper case
    bool operator==(const Accelerator&) const = default;
};
// "Ctrl+C", "Shift+Delete", "Alt+Backspace", "Space", "I".
std::string AcceleratorText(const Accelerator& a);

enum class Toolbar { None, File, Filter, Play };

// What the enabled and checked states depend on.
struct CommandState {
    bool hasDocument = false;
    bool hasDestination = false;
    bool clipboardHasWave = false;
    int activePaneMarkers = 0;
    uint32_t selStart = 0, selEnd = 0, dataLength = 0;
    int audioState = 103;
    bool syncMode = false;
    bool loopPlay = false;
    bool recordDialogOpen = false;
    // Commands whose single-instance dialog is open.
    std::set<int> openDialogs;
    bool fileToolbarShown = true, filterToolbarShown = true, playToolbarShown = true, statusBarShown = true;
};

struct CommandInfo {
    int id = 0;
    const char* menuText = "";  // with its mnemonic; "" for keys without a menu item
    const char* help = "";      // status-bar text
    std::vector<Accelerator> keys;
    Toolbar toolbar = Toolbar::None;
    bool needsDocument = true;
    bool (*enabled)(const CommandState&) = nullptr;  // none: enabled whenever it can run
    bool (*checked)(const CommandState&) = nullptr;  // none: not a check item
    int operationType = -1;  // the filter or effect it opens, if any
};

const std::vector<CommandInfo>& Commands();
const CommandInfo* FindCommand(int id);
bool IsEnabled(const CommandInfo& command, const CommandState& state);
bool IsChecked(const CommandInfo& command, const CommandState& state);

// Menus as the frame builds them: a command, a separator (0), a submenu, or
// the recent-file list (kRecentFiles).
constexpr int kSeparator = 0;
constexpr int kRecentFiles = -1;
struct MenuItem {
    MenuItem(int id = kSeparator) : id(id) {}
    // A submenu titled `title` made of `items`; the "Undo " submenu carries the
    // Undo command's identifier and gets its entries from the journal.
    MenuItem(int id, const char* title, std::vector<int> items) : id(id), submenu(title), items(std::move(items)) {}
    int id = kSeparator;
    const char* submenu = nullptr;
    std::vector<int> items;
};
struct Menu {
    const char* title;
    std::vector<MenuItem> items;
};
// The frame's menus with a document window open, or without one.
const std::vector<Menu>& DocumentMenus();
const std::vector<Menu>& ApplicationMenus();
// The waveform's right-click menu, with its own texts.
struct ContextItem {
    int id;
    const char* text;
};
const std::vector<ContextItem>& ContextMenu();
// Toolbar buttons left to right, kSeparator between groups.
const std::vector<int>& ToolbarButtons(Toolbar bar);

}  // namespace korvi::commands

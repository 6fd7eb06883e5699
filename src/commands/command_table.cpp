/*
 * Holds the program's command table, together with the menus, context menu and toolbars, which are
 * lists of command ids. MakeCommands builds each CommandInfo by nesting small builders: App or Doc
 * first, then keys, toolbar, enable and check predicates and an operation type. Commands keeps
 * that list in a function-local static, and FindCommand indexes it by id. IsEnabled and IsChecked
 * judge a command against a CommandState snapshot.
 */
#include "commands/command_table.h"

#include <algorithm>
#include <map>

#include "engine/audio_state.h"
#include "engine/run_state.h"

namespace korvi::commands {

// Modifiers come first, in the fixed order Ctrl, Alt, Shift, then the key. {kCtrl | kShift,
// Key::Char, 'Z'} gives Ctrl+Shift+Z, and With(kAlt, Key::Back) gives Alt+Backspace.
std::string AcceleratorText(const Accelerator& a) {
    std::string text;
    if (a.modifiers & kCtrl) text += "Ctrl+";
    if (a.modifiers & kAlt) text += "Alt+";
    if (a.modifiers & kShift) text += "Shift+";
    switch (a.key) {
    // Character keys append the stored character as it is, so Plain('I') reads I.
    case Key::Char: text += a.ch; break;
    case Key::Insert: text += "Insert"; break;
    case Key::Delete: text += "Delete"; break;
    case Key::Back: text += "Backspace"; break;
    case Key::Space: text += "Space"; break;
    case Key::Return: text += "Enter"; break;
    case Key::PageUp: text += "PageUp"; break;
    case Key::PageDown: text += "PageDown"; break;
    case Key::Left: text += "Left"; break;
    case Key::Right: text += "Right"; break;
    }
    return text;
}

namespace {

using engine::kAudioPaused;
using engine::kAudioPlaying;
using engine::kAudioRecording;
using engine::kAudioRecordPaused;

// Shorthands for accelerators; With sets the character to 0, since only Key::Char uses it.
Accelerator Ctrl(char c) { return {kCtrl, Key::Char, c}; }
Accelerator Plain(char c) { return {kNoModifier, Key::Char, c}; }
Accelerator With(int modifiers, Key key) { return {modifiers, key, 0}; }

// Paused playback still counts as playing, and a paused recording as recording. So Stop stays
// enabled and, while a recording is paused, Play stays disabled.
bool Playing(const CommandState& s) { return s.audioState == kAudioPlaying || s.audioState == kAudioPaused; }
bool Recording(const CommandState& s) {
    return s.audioState == kAudioRecording || s.audioState == kAudioRecordPaused;
}
// A command's dialog is open when its id is in openDialogs.
bool DialogOpen(const CommandState& s, int id) { return s.openDialogs.count(id) != 0; }

// These read the state's own flags. Has Destination gates Make Destination the Source, Export
// Destination and Crossfade.
bool HasDestination(const CommandState& s) { return s.hasDestination; }
// Every paste command but Silence, and As New File, needs a wave on the clipboard.
bool ClipboardHasWave(const CommandState& s) { return s.clipboardHasWave; }
// Zoom To Markers and Chop File look only at the active pane's marker count.
bool HasMarkers(const CommandState& s) { return s.activePaneMarkers > 0; }
// Keeps a command disabled in every state; Silence uses it.
bool Never(const CommandState&) { return false; }
// Keeps Record File disabled while playing or paused, but allows it while recording.
bool NotWhilePlaying(const CommandState& s) { return !Playing(s); }
bool NotRecording(const CommandState& s) { return !Recording(s); }
bool WhilePlaying(const CommandState& s) { return Playing(s); }
// Covers all four audio states, so Stop is enabled for playback and recording alike.
bool WhileBusy(const CommandState& s) { return Playing(s) || Recording(s); }
// Rewind needs a selection start past 0, and Fast Forward a selection end short of the data
// length.
bool CanRewind(const CommandState& s) { return s.selStart != 0; }
bool CanFastForward(const CommandState& s) { return s.selEnd < s.dataLength; }
// Reverb greys itself while its own dialog is open.
bool ReverbClosed(const CommandState& s) { return !DialogOpen(s, kCmdReverb); }
// The shared classic-filter dialog greys these while it is open.
bool FilterDialogClosed(const CommandState& s) { return !DialogOpen(s, kCmdLowPass); }

// Check-mark tests read flags straight from the state.
bool LoopPlay(const CommandState& s) { return s.loopPlay; }
bool SyncMode(const CommandState& s) { return s.syncMode; }
bool RecordOpen(const CommandState& s) { return s.recordDialogOpen; }
bool FileBarShown(const CommandState& s) { return s.fileToolbarShown; }
bool FilterBarShown(const CommandState& s) { return s.filterToolbarShown; }
bool PlayBarShown(const CommandState& s) { return s.playToolbarShown; }
bool StatusShown(const CommandState& s) { return s.statusBarShown; }

// App commands set needsDocument to false, so IsEnabled allows them with no document open.
CommandInfo App(int id, const char* text, const char* help) {
    CommandInfo c;
    c.id = id;
    c.menuText = text;
    c.help = help;
    c.needsDocument = false;
    return c;
}

// Doc leaves needsDocument at the CommandInfo default; only App clears it.
CommandInfo Doc(int id, const char* text, const char* help) {
    CommandInfo c;
    c.id = id;
    c.menuText = text;
    c.help = help;
    return c;
}

// The builders take and return CommandInfo by value, so they nest in any order, each setting one
// field. Keys replaces the whole key list.
CommandInfo Keys(CommandInfo c, std::vector<Accelerator> keys) {
    c.keys = std::move(keys);
    return c;
}
CommandInfo On(CommandInfo c, Toolbar bar) {
    c.toolbar = bar;
    return c;
}
CommandInfo When(CommandInfo c, bool (*enabled)(const CommandState&)) {
    c.enabled = enabled;
    return c;
}
CommandInfo Check(CommandInfo c, bool (*checked)(const CommandState&)) {
    c.checked = checked;
    return c;
}
// Ties the command to an operation type. In the table only the filters, effects, restoration
// filters and Find Silence get one.
CommandInfo Runs(CommandInfo c, int operationType) {
    c.operationType = operationType;
    return c;
}

// The list order is the table order. FilterDialogClosed looks up only the low-pass id, so low
// pass, high pass, band pass, notch and median grey together while that dialog is open. Averaging,
// MMSqerr and Harmonic Reject do not use that test.
std::vector<CommandInfo> MakeCommands() {
    using namespace engine;
    // Commands with empty menu text appear in none of the menus below, and most of them are
    // reached through their keys. A key list may hold several accelerators, as Copy does with
    // Ctrl+C and Ctrl+Insert.
    return {
        On(Keys(App(kCmdOpenSource, "&Open Source...", "Open a wave file as the source of a new window"), {Ctrl('O')}),
           Toolbar::File),
        App(kCmdDeleteFiles, "De&lete Files...", "Delete wave files"),
        On(Check(When(App(kCmdRecordFile, "&Record File...", "Record a new wave file"), NotWhilePlaying), RecordOpen),
           Toolbar::Play),
        App(kCmdMakeWaves, "Ma&ke Waves...", "Create a test signal wave file \nCreate waveforms"),
        App(kCmdDeviceSelection, "&Device I/O Selection...", "Choose the audio input and output devices"),
        App(kCmdPreferences, "P&references...", "Change the program's settings"),
        App(kCmdTipOfTheDay, "Ti&p of the Day...", "Show a tip"),
        App(kCmdHelpContents, "&Help Contents", "Open the user guide"),
        App(kCmdHelpSearch, "&Search for help on...", "Search the user guide"),
        App(kCmdAbout, "&About Korvi...", "Program information"),
        App(kCmdExit, "E&xit", "Close every window and quit"),
        Check(App(kCmdViewFileToolbar, "&Toolbar", "Show or hide the file toolbar"), FileBarShown),
        Check(App(kCmdViewFilterToolbar, "&Filter Toolbar", "Show or hide the filter toolbar"), FilterBarShown),
        Check(App(kCmdViewPlayToolbar, "&Play Controls", "Show or hide the play controls"), PlayBarShown),
        Check(App(kCmdViewStatusBar, "&Status Bar", "Show or hide the status bar"), StatusShown),

        Doc(kCmdSaveSourceAs, "Sa&ve Source As...", "Rename the source file"),
        Doc(kCmdCloseSource, "&Close Source", "Close this window"),
        App(kCmdOpenPlaylist, "Open &Playlist...", "Edit and play a play list"),
        Doc(kCmdOpenDestination, "Open D&estination...", "Choose the file that processing writes"),
        On(Keys(Doc(kCmdSaveDestinationAs, "Save Destination &As...", "Save the processed file under a name"),
                {Ctrl('S')}),
           Toolbar::File),
        Doc(kCmdCloseDestination, "Close &Destination", "Close the processed file"),
        When(Doc(kCmdMakeDestinationSource, "&Make Destination the source...",
                 "Open the processed file as the source of a new window"),
             HasDestination),
        Doc(kCmdFileInfo, "File &Info...", "Information about the active file"),
        When(Doc(kCmdExportDestination, "Expor&t Destination...",
                 "Save the processed file as FLAC or another format, with tags"),
             HasDestination),
        Doc(kCmdResample, "Re&sample...", "Make a copy of the active file at another sample rate"),
        Doc(kCmdWriteCueSheet, "&Write CUE Sheet", "Write the markers as a CUE sheet beside the file"),
        Doc(kCmdReadCueSheet, "&Read CUE Sheet...", "Set the markers from the tracks of a CUE sheet"),

        Keys(Doc(kCmdUndo, "&Undo", "Undo an edit"), {Ctrl('Z'), With(kAlt, Key::Back)}),
        On(Keys(Doc(kCmdCopy, "&Copy", "Copy the selection to the clipboard"), {Ctrl('C'), With(kCtrl, Key::Insert)}),
           Toolbar::File),
        On(Keys(Doc(kCmdCut, "Cu&t", "Cut the selection to the clipboard"), {Ctrl('X'), With(kShift, Key::Delete)}),
           Toolbar::File),
        On(When(Keys(Doc(kCmdPasteOver, "&Paste Over", "Replace the selection with the clipboard"),
                     {Ctrl('V'), With(kShift, Key::Insert)}),
                ClipboardHasWave),
           Toolbar::File),
        When(Doc(kCmdPasteInsert, "Paste &Insert", "Insert the clipboard at the selection start"), ClipboardHasWave),
        When(Doc(kCmdPasteMix, "Paste Mix...", "Mix the clipboard into the selection"), ClipboardHasWave),
        When(Doc(kCmdPasteCrossfade, "Paste Crossfade...", "Crossfade the clipboard into the selection"),
             ClipboardHasWave),
        When(Doc(kCmdAsNewFile, "As New File...", "Save the clipboard as a new file"), ClipboardHasWave),
        When(Doc(kCmdPasteSilence, "Silence...", ""), Never),
        Keys(Doc(kCmdInterpolate, "Interpolate ", "Fill a short gap from the audio around it"), {Plain('I')}),
        Keys(Doc(kCmdSelectAll, "Select &All", "Select the whole file"), {Ctrl('A')}),
        Doc(kCmdMute, "&Mute", "Silence the selection"),
        Doc(kCmdFadeIn, "&Fade &In...", "Fade the selection in"),
        Doc(kCmdFadeOut, "Fade &Out...", "Fade the selection out"),
        Doc(kCmdGainChange, "&Gain Change...", "Change the level of the selection"),
        Doc(kCmdReverseFile, "Reverse &File", "Write the selection backwards into the destination"),

        On(When(Doc(kCmdRewind, "Re&wind File", "Go to the start of the file"), CanRewind), Toolbar::Play),
        On(When(Doc(kCmdPause, "Pa&use File", "Pause playback"), WhilePlaying), Toolbar::Play),
        On(When(Doc(kCmdFastForward, "&Fast Forward", "Go to the end of the file"), CanFastForward), Toolbar::Play),
        On(When(Doc(kCmdStop, "&Stop File", "Stop playback"), WhileBusy), Toolbar::Play),
        On(When(Doc(kCmdPlay, "P&lay File", "Play the selection"), NotRecording), Toolbar::Play),
        On(Check(When(Doc(kCmdPlayLooped, "Play Looped", "Play the selection again and again"), NotRecording),
                 LoopPlay),
           Toolbar::Play),
        Keys(Doc(kCmdPlayStopToggle, "", "Play, or stop"), {With(kNoModifier, Key::Space)}),
        Keys(Doc(kCmdPauseKey, "", "Pause"), {With(kNoModifier, Key::Return)}),
        Doc(kCmdPlayWithinMarkers, "", "Play the section of the file within the markers"),
        When(Doc(kCmdPlayFromHere, "Play from here", "Play from the right-click position"), NotRecording),

        On(When(Doc(kCmdCrossfade, "C&rossfade...", "Crossfade between source and destination"), HasDestination),
           Toolbar::Filter),
        Doc(kCmdAddMarker, "&Add Marker", "Add a marker at the selection start"),
        Doc(kCmdAddMarkerHere, "Add a Marker", "Add a marker here"),
        Doc(kCmdDeleteMarker, "Delete Marker", "Delete the marker here"),
        Doc(kCmdClearAllMarkers, "&Clear All Markers", "Remove every marker"),
        Doc(kCmdHighlightMarkedArea, "&Highlight Marked Area", "Select between the markers around the selection"),
        When(Doc(kCmdZoomToMarkers, "&Zoom To Markers", "Show the span of the markers"), HasMarkers),
        Doc(kCmdSetMarkersToSelection, "Set &Markers to Selection", "Put the begin and end markers on the selection"),
        Doc(kCmdQuantizeForCd, "&Quantize for CD Audio", "Move markers onto CD block boundaries"),
        When(Doc(kCmdChopFile, "&Chop file into pieces", "Cut the file into pieces at its markers"), HasMarkers),
        Doc(kCmdGainNormalize, "&Gain Normalize...", "Raise the selection to full scale"),
        Runs(Doc(kCmdFindSilence, "&Find and Mark Silent Passages",
                 "Place a marker at the start of each silent passage in the file\nMark Silence"),
             kOpMarkSilence),
        On(Doc(kCmdZoomIn, "Zoom &In", "Show the selection"), Toolbar::Play),
        On(Doc(kCmdZoomOut, "Zoom &Out", "Go back to the view before"), Toolbar::Play),
        Check(Doc(kCmdSyncFiles, "S&ync files", "Write processing at the same place in the destination"), SyncMode),
        Doc(kCmdSpectrumAnalyzer, "Spectrum &Analyzer...", "Show the spectrum of what plays"),
        Keys(Doc(kCmdSelectSourcePane, "", "Make the source pane active"), {Plain('S')}),
        Keys(Doc(kCmdSelectDestPane, "", "Make the destination pane active"), {Plain('D')}),
        Keys(Doc(kCmdPageDown, "", "Move the selection one length on"), {With(kNoModifier, Key::PageDown)}),
        Keys(Doc(kCmdPageUp, "", "Move the selection one length back"), {With(kNoModifier, Key::PageUp)}),
        Keys(Doc(kCmdNudgeEndLeft, "", "Nudge the selection end left"), {With(kNoModifier, Key::Left)}),
        Keys(Doc(kCmdNudgeEndRight, "", "Nudge the selection end right"), {With(kNoModifier, Key::Right)}),
        Keys(Doc(kCmdNudgeStartLeft, "", "Nudge the selection start left"), {With(kShift, Key::Left)}),
        Keys(Doc(kCmdNudgeStartRight, "", "Nudge the selection start right"), {With(kShift, Key::Right)}),

        Runs(On(Doc(kCmdGraphicEq, "Graphic &Equalizer...", "Equalize the destination file\nGraphic Equalizer"),
                Toolbar::Filter),
             kOpGraphicEq),
        Runs(On(Doc(kCmdParagraphicEq, "&Paragraphic Equalizer...", "Perform Parametric EQ\nParagraphic"),
                Toolbar::Filter),
             kOpParagraphicEq),
        Runs(On(Doc(kCmdFileConversions, "File &Conversions...", "Convert mono or stereo files\nFile conversions"),
                Toolbar::Filter),
             kOpConvert),
        Runs(On(Doc(kCmdChangeSpeed, "Change &Speed...", "Speed up, or slow down\nChange Speed"), Toolbar::Filter),
             kOpChangeSpeed),
        Runs(On(When(Doc(kCmdReverb, "&Reverb...", "Add realistic Reverb\nReverb"), ReverbClosed), Toolbar::Filter),
             kOpReverb),
        Runs(On(Doc(kCmdValve, "&Virtual Valve Amplifier", "Simulate that tube sound\nVirtual Valve"), Toolbar::Filter),
             kOpValve),
        Runs(On(Doc(kCmdDynamics, "&Dynamics Processor...", "Compresor, expander, Noise Gate\nCompressor"),
                Toolbar::Filter),
             kOpDynamics),
        Runs(Doc(kCmdHarmonicReject, "&Harmonic Reject Filter...", "Remove harmonically rich noise.\nHarmonic Noise"),
             kOpHarmonicReject),
        Runs(When(Doc(kCmdLowPass, "&Lowpass Filter...", "Low pass filter"), FilterDialogClosed), kOpLowPass),
        Runs(When(Doc(kCmdHighPass, "Hi&ghpass Filter...", "High pass filter"), FilterDialogClosed), kOpHighPass),
        Runs(When(Doc(kCmdBandPass, "&Bandpass Filter...", "Band pass filter"), FilterDialogClosed), kOpBandPass),
        Runs(When(Doc(kCmdNotch, "&Notch Filter...", "Notch filter"), FilterDialogClosed), kOpNotch),
        Runs(Doc(kCmdAveraging, "&Averaging Filter...", "Averaging filter"), kOpAveraging),
        Runs(When(Doc(kCmdMedian, "M&edian Filter...", "Median filter"), FilterDialogClosed), kOpMedian),
        Runs(Doc(kCmdMMSqerr, "MMS&qerr Filter...", "Mark outliers by least squares"), kOpMMSqerr),
    };
}

}  // namespace

// Built once, on the first call, as a function-local static. The vector never changes afterwards,
// so references and pointers into it stay valid for the rest of the program.
const std::vector<CommandInfo>& Commands() {
    static const std::vector<CommandInfo> commands = MakeCommands();
    return commands;
}

const CommandInfo* FindCommand(int id) {
    // The index holds pointers into the Commands() vector and is built once. If two entries shared
    // an id, the later one would win.
    static const std::map<int, const CommandInfo*> index = [] {
        std::map<int, const CommandInfo*> m;
        for (const auto& c : Commands()) m[c.id] = &c;
        return m;
    }();
    // An id that is not in the table gives nullptr, so callers must check.
    auto it = index.find(id);
    return it == index.end() ? nullptr : it->second;
}

// The document test comes first, so Paste Over stays disabled with no document open even when the
// clipboard holds a wave. A command with no predicate is enabled whenever the document test
// passes.
bool IsEnabled(const CommandInfo& command, const CommandState& state) {
    if (command.needsDocument && !state.hasDocument) return false;
    // A second command while its single-instance dialog is open does nothing;
    // the menu item stays enabled and brings the dialog forward.
    return command.enabled ? command.enabled(state) : true;
}

// A command without a check predicate is never shown checked.
bool IsChecked(const CommandInfo& command, const CommandState& state) {
    return command.checked ? command.checked(state) : false;
}

const std::vector<Menu>& DocumentMenus() {
    // Each menu is a title and its items in order. An item may carry its own text, as Undo does,
    // and the Paste item holds a nested list of six paste commands under kSeparator. The whole
    // list is built once, like the command table.
    static const std::vector<Menu> menus = {
        {"&File",
         {{kCmdOpenSource}, {kCmdSaveSourceAs}, {kCmdCloseSource}, {}, {kCmdOpenDestination}, {kCmdSaveDestinationAs},
          {kCmdCloseDestination}, {kCmdMakeDestinationSource}, {kCmdExportDestination}, {kCmdResample}, {},
          {kCmdOpenPlaylist}, {kCmdDeleteFiles},
          {kCmdFileInfo}, {}, {kCmdRecordFile}, {kCmdMakeWaves}, {}, {kRecentFiles}, {}, {kCmdExit}}},
        {"&Edit",
         {{kCmdUndo, "Undo ", {}},
          {},
          {kCmdCut},
          {kCmdCopy},
          {kSeparator, "&Paste", {kCmdPasteOver, kCmdPasteInsert, kCmdPasteMix, kCmdPasteCrossfade, kCmdAsNewFile,
                                  kCmdPasteSilence}},
          {},
          {kCmdInterpolate},
          {kCmdSelectAll},
          {kCmdMute},
          {},
          {kCmdFadeIn},
          {kCmdFadeOut},
          {kCmdGainChange},
          {kCmdReverseFile}}},
        {"F&ilter",
         {{kCmdGraphicEq}, {kCmdParagraphicEq}, {kCmdFileConversions}, {kCmdChangeSpeed}, {}, {kCmdCrossfade}}},
        {"Effe&cts", {{kCmdReverb}, {kCmdValve}, {kCmdDynamics}}},
        // The classic filters had no way in but their identifiers; hum first,
        // as it is what old recordings need most.
        {"&Restoration",
         {{kCmdHarmonicReject}, {}, {kCmdLowPass}, {kCmdHighPass}, {kCmdBandPass}, {kCmdNotch}, {}, {kCmdAveraging},
          {kCmdMedian}, {kCmdMMSqerr}}},
        {"&Play", {{kCmdPlay}, {kCmdPlayLooped}, {kCmdPause}, {kCmdStop}, {}, {kCmdRewind}, {kCmdFastForward}}},
        {"&Marker",
         {{kCmdAddMarker}, {kCmdClearAllMarkers}, {kCmdHighlightMarkedArea}, {kCmdZoomToMarkers},
          {kCmdSetMarkersToSelection}}},
        {"C&D-Prep",
         {{kCmdQuantizeForCd}, {kCmdChopFile}, {kCmdGainNormalize}, {kCmdFindSilence}, {}, {kCmdWriteCueSheet},
          {kCmdReadCueSheet}}},
        {"&View",
         {{kCmdZoomIn}, {kCmdZoomOut}, {}, {kCmdViewFileToolbar}, {kCmdViewFilterToolbar}, {kCmdViewPlayToolbar},
          {kCmdViewStatusBar}, {}, {kCmdSpectrumAnalyzer}, {kCmdSyncFiles}}},
        {"&Options", {{kCmdPreferences}, {kCmdDeviceSelection}}},
        {"&Help", {{kCmdTipOfTheDay}, {kCmdHelpContents}, {kCmdHelpSearch}, {}, {kCmdAbout}}},
    };
    return menus;
}

const std::vector<Menu>& ApplicationMenus() {
    // Every table command listed here is built with App, so none of them needs a document;
    // kRecentFiles is not a table command.
    static const std::vector<Menu> menus = {
        {"&File",
         {{kCmdOpenSource}, {kCmdOpenPlaylist}, {kCmdDeleteFiles}, {}, {kCmdRecordFile}, {kCmdMakeWaves}, {},
          {kRecentFiles}, {},
          {kCmdExit}}},
        {"&View", {{kCmdViewFileToolbar}, {kCmdViewFilterToolbar}, {kCmdViewPlayToolbar}, {kCmdViewStatusBar}}},
        {"&Options", {{kCmdPreferences}, {kCmdDeviceSelection}}},
        {"&Help", {{kCmdTipOfTheDay}, {kCmdHelpContents}, {kCmdHelpSearch}, {}, {kCmdAbout}}},
    };
    return menus;
}

const std::vector<ContextItem>& ContextMenu() {
    // Context items carry their own labels, without the & mnemonics of the menu texts. Three of
    // them are found in no menu: Play from here, Add a Marker and Delete Marker.
    static const std::vector<ContextItem> items = {
        {kCmdPlayFromHere, "Play from here"}, {kCmdZoomIn, "Zoom In"},       {kCmdZoomOut, "Zoom Out"},
        {kCmdCopy, "Copy"},                   {kCmdPasteOver, "Paste Over"}, {kCmdMute, "Mute"},
        {kCmdAddMarkerHere, "Add a Marker"},  {kCmdDeleteMarker, "Delete Marker"},
    };
    return items;
}

// Button order is set here, not by the table, and kSeparator splits the groups. Every command
// tagged with a toolbar in MakeCommands appears in that toolbar's list; the Paragraphic Equalizer
// comes last on the filter bar though it is second among the filter commands.
const std::vector<int>& ToolbarButtons(Toolbar bar) {
    static const std::vector<int> none;
    static const std::vector<int> file = {kCmdOpenSource, kCmdSaveDestinationAs, kCmdCut, kCmdCopy, kCmdPasteOver};
    static const std::vector<int> filter = {kCmdGraphicEq, kCmdFileConversions, kCmdChangeSpeed, kCmdCrossfade,
                                            kSeparator,    kCmdReverb,          kCmdValve,       kCmdDynamics,
                                            kCmdParagraphicEq};
    static const std::vector<int> play = {kCmdRewind, kCmdPause, kCmdFastForward, kSeparator, kCmdRecordFile,
                                          kCmdStop,   kCmdPlay,  kCmdPlayLooped,  kSeparator, kCmdZoomIn,
                                          kCmdZoomOut};
    switch (bar) {
    case Toolbar::File: return file;
    case Toolbar::Filter: return filter;
    case Toolbar::Play: return play;
    // Toolbar::None, and any value outside the enum, fall through to the empty list.
    case Toolbar::None: break;
    }
    return none;
}

}  // namespace korvi::commands

// The edit commands of a document window: clipboard copy and pastes, cut,
// interpolate, mute, gain normalize, reverse, chop, fades, selection moves,
// markers and undo. Each acts on the active pane's file within its selection,
// records an undo entry first where the edit destroys data, runs a file-level
// edit and refreshes the pane. Dialog answers come in as arguments or through
// the document's prompter.
// Results in this layer: true (or the edit's kEditOk) when the command was
// carried out; whatever failed has already told the user.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/crossfade_model.h"
#include "document/document.h"
#include "document/fade_model.h"
#include "view/wave_view.h"

namespace korvi::engine {
struct Services;
}

namespace korvi::commands {

extern const char* const kUndoQuestion;          // "Could not save data for Undo, Continue anyway?"
extern const char* const kAppCaption;            // the application's own message boxes

class EditCommands {
public:
    EditCommands(document::CMirelDoc& doc, view::CWaveView& view, platform::IniFile& settings);

    // --- clipboard
    void Copy();
    void Cut();
    void PasteOver();
    void PasteInsert();
    // Levels from the "Paste Mix Levels" dialog in tenths of a dB; nullopt = Cancel.
    void PasteMix(std::optional<std::pair<int, int>> levelsTenthsDb);
    void AsNewFile();
    // "Do Crossfade" (and Preview in file mode). Clipboard mode crossfades the
    // clipboard into the active file and records undo; file mode the source
    // selection into the destination selection. Returns WaveCrossfade's result
    // (0 also when nothing could run).
    int Crossfade(document::CrossfadeModel& model, bool clipboardMode, bool preview = false,
                  engine::Services* services = nullptr);
    bool PasteEnabled() const;

    // --- edits
    void Interpolate();
    void Mute();
    void GainNormalize();
    void ReverseFile();
    // The pieces made, in file order; empty when the command stopped.
    std::vector<std::string> ChopFile();
    // OK of the Fade dialog; false when the dialog stays open.
    bool FadeOk(document::FadeModel& model);
    // Undo menu entry at index (0 = newest).
    void Undo(int index);

    // --- selection
    void SelectAll();
    void PageDown();
    void PageUp();
    void NudgeEnd(int direction);    // arrow keys: -1 left, +1 right
    void NudgeStart(int direction);  // with Shift

    // --- markers
    void AddMarker();            // at the selection start
    void AddMarkerHere();        // at the right-click position (or the selection start)
    void DeleteMarker();         // near the right-click position
    void ClearAllMarkers();
    void SetMarkersToSelection();
    void HighlightMarkedArea();
    void ZoomToMarkers();
    void QuantizeForCd();
    bool HasMarkers() { return !view_.ActivePane().Markers().empty(); }

    uint32_t Nudge() const { return nudge_; }
    void SetNudge(uint32_t nudge) { nudge_ = nudge; }

private:
    platform::Prompter& Prompter() { return doc_.Prompter(); }
    view::CWavePane& Pane() { return view_.ActivePane(); }
    // Records an undo entry over [start, end) of the active file; when that
    // fails, asks whether to go on. *recorded tells which happened.
    bool RecordOrAsk(int kind, uint32_t start, uint32_t end, const std::string& caption,
                     const char* question, bool* recorded = nullptr);
    // The entry just recorded for an edit that then failed before it changed anything.
    void DropNewest();
    void RefreshPane(view::CWavePane& pane, uint32_t viewEnd);
    // Reads the clipboard file's length; reports and returns false when it cannot be read.
    bool ClipboardLength(uint32_t& bytes);

    document::CMirelDoc& doc_;
    view::CWaveView& view_;
    platform::IniFile& settings_;
    uint32_t nudge_ = 100;
};

}  // namespace korvi::commands

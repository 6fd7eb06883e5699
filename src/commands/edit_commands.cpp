/*
 * Carries out the clipboard, edit, selection and marker commands on the active pane of a document
 * window. Most destructive edits follow one order: check the active file, record an undo entry
 * over the affected range (or let the user go on without one), run the edit, then refresh the
 * pane. A cut or insert that fails after its entry was recorded has that entry dropped. The
 * clipboard is a temporary wave file whose name ClipboardFile holds and whose presence the
 * clipboard flag announces. The fade and crossfade commands also store their dialog's values as
 * its Default preset.
 */
#include "commands/edit_commands.h"

#include <sys/stat.h>

#include <algorithm>

#include "document/clipboard.h"
#include "platform/temp_name.h"
#include "platform/file_system.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "presets/preset_store.h"
#include "edits/file_ops.h"
#include "wavefile/wave_file.h"

namespace korvi::commands {

using namespace korvi::document;

using platform::Answer;
using platform::Buttons;
using platform::Icon;

// Asked when an undo entry cannot be recorded; Mute asks its own wording instead.
const char* const kUndoQuestion = "Could not save data for Undo, Continue anyway?";
const char* const kAppCaption = "Korvi";

namespace {

const char* const kMuteUndoQuestion = "Could not save data for Undo. Continue anyway?";
const char* const kCopyError =
    "Error copying file to destination. Make sure the destination file is writable and the drive has enough free "
    "space";
// Interpolate refuses selections of this many bytes or more.
constexpr uint32_t kInterpolateRefuse = 2049;
// Normalize asks whether to keep undo data only for selections at least this long.
constexpr uint32_t kNormalizeAskUndo = 5000001;

// Uses lstat, so a dangling symbolic link also counts as existing.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Stores a dialog's values as its current settings: its "Default" preset.
void StoreCurrentSettings(const engine::SettingsModel& model) {
    // Writes the Default key under the section named by the model's preset name plus "Set".
    platform::IniFile ini(presets::PresetsFilePath());
    platform::Remember(ini, model.PresetName() + "Set", "Default", presets::FormatPresetValue(model.Record(), true));
}

}  // namespace

EditCommands::EditCommands(CMirelDoc& doc, view::CWaveView& view, platform::IniFile& settings)
    : doc_(doc), view_(view), settings_(settings) {
    // Nudge step in selection units; values outside 1..65535 fall back to 100, so 0 or 70000 both
    // give 100.
    int nudge = settings_.ReadInt("KORVI", "Nudge", 100);
    nudge_ = static_cast<uint32_t>(nudge >= 1 && nudge <= 65535 ? nudge : 100);
}

bool EditCommands::RecordOrAsk(int kind, uint32_t start, uint32_t end, const std::string& caption,
                               const char* question, bool* recorded) {
    // Records the range of the active pane's file before the edit; only on failure does the user
    // decide.
    const bool ok = doc_.m_undo.Record(Prompter(), kind, start, end, view_.m_bSourceActive, view_.ActiveFile());
    // Tells the caller whether an entry exists to drop if the edit fails. A Yes answer returns
    // true with recorded false.
    if (recorded) *recorded = ok;
    if (ok) return true;
    return Prompter().Ask(question, caption, Buttons::YesNo, Icon::Question) == Answer::Yes;
}

void EditCommands::DropNewest() {
    // Undoing a cut or insert that never happened would itself damage the file.
    doc_.m_undo.DiscardNewest();
}

void EditCommands::RefreshPane(view::CWavePane& pane, uint32_t viewEnd) {
    // A view of the whole file stays whole when an edit changes its length.
    if (pane.ViewStart() == 0 && pane.ViewEnd() >= pane.DataLength()) viewEnd = 0;
    pane.Refresh(Prompter(), pane.ViewStart(), viewEnd, true);
}

bool EditCommands::PasteEnabled() const { return Clipboard().WaveAvailable(); }

// Reads the data length from the clipboard file's wave header. Returns false when there is no
// clipboard file or the header cannot be read.
bool EditCommands::ClipboardLength(uint32_t& bytes) {
    int channels = 0;
    uint32_t rate = 0;
    if (ClipboardFile().empty()) return false;
    return wavefile::GetWaveInfo(&Prompter(), ClipboardFile(), bytes, channels, rate) == wavefile::kWaveOk;
}

// --- clipboard ------------------------------------------------------------------

void EditCommands::Copy() {
    const std::string file = view_.ActiveFile();
    if (file.empty()) return;
    ClipboardFlag& clip = Clipboard();
    if (!clip.Open()) {
        Prompter().Message("Cannot open the clipboard, it may be in use by another program", "Copy", Icon::Warning);
        return;
    }
    // The previous clipboard file is deleted and a fresh temporary name made, so each copy goes
    // into a new file.
    if (!ClipboardFile().empty()) platform::DeleteFile(ClipboardFile());
    // An empty name from MakeTempName is handled as a failed copy below.
    ClipboardFile() = platform::MakeTempName(Prompter());
    const edits::EditResult rc =
        ClipboardFile().empty()
            ? edits::kEditFailed
            : edits::WaveCopyRange(Prompter(), file, ClipboardFile(), Pane().SelStart(), Pane().SelEnd(), 0, 0);
    if (rc == edits::kEditOk) {
        // Emptying before announcing replaces whatever the clipboard held with the wave notice.
        clip.Empty();
        clip.AnnounceWave();
    } else {
        // The old contents are gone; no paste may offer them any more.
        clip.Empty();
        // A cancelled copy clears the clipboard but shows no message.
        if (rc != edits::kEditCancelled)
            Prompter().Message("Error copying wave file to clipboard", "Copy", Icon::Warning);
    }
    clip.Close();
}

void EditCommands::Cut() {
    const std::string file = view_.ActiveFile();
    if (file.empty()) return;
    view::CWavePane& pane = Pane();
    bool recorded = false;
    if (!RecordOrAsk(kUndoCut, pane.SelStart(), pane.SelEnd(), "Cut", kUndoQuestion, &recorded)) return;
    // The entry is dropped only if one was recorded. The pane refreshes whether or not the cut
    // worked.
    if (edits::WaveCutRange(Prompter(), file, pane.SelStart(), pane.SelEnd()) != edits::kEditOk && recorded)
        DropNewest();
    RefreshPane(pane, pane.ViewEnd());
}

void EditCommands::PasteOver() {
    const std::string file = view_.ActiveFile();
    uint32_t clipBytes = 0;
    if (file.empty() || !PasteEnabled() || !ClipboardLength(clipBytes)) return;
    view::CWavePane& pane = Pane();
    // The entry covers the selection the clipboard overwrites.
    if (!RecordOrAsk(kUndoPasteOver, pane.SelStart(), pane.SelEnd(), "Paste Over", kUndoQuestion)) return;
    // A failed paste has told the user; its undo entry restores the bytes it held either way.
    (void)edits::WaveCopyRange(Prompter(), ClipboardFile(), file, 0, 0, pane.SelStart(), pane.SelEnd());
    RefreshPane(pane, pane.ViewEnd());
}

void EditCommands::PasteInsert() {
    const std::string file = view_.ActiveFile();
    uint32_t clipBytes = 0;
    if (file.empty() || !PasteEnabled() || !ClipboardLength(clipBytes)) return;
    view::CWavePane& pane = Pane();
    const uint32_t at = pane.SelStart();
    bool recorded = false;
    // An insert grows the file, so the entry covers the bytes to be inserted. For example, a
    // selection at 1000 with a 4000-byte clipboard records 1000..5000.
    if (!RecordOrAsk(kUndoPasteInsert, at, at + clipBytes, "Paste Insert", kUndoQuestion, &recorded)) return;
    if (edits::WaveInsertFile(Prompter(), file, at, ClipboardFile()) != edits::kEditOk && recorded) DropNewest();
    // Widens the view end to at least the end of the inserted data.
    RefreshPane(pane, std::max(pane.ViewEnd(), at + clipBytes));
}

void EditCommands::PasteMix(std::optional<std::pair<int, int>> levels) {
    const std::string file = view_.ActiveFile();
    uint32_t clipBytes = 0;
    // No levels from the dialog means nothing is done.
    if (file.empty() || !PasteEnabled() || !levels || !ClipboardLength(clipBytes)) return;
    // The first level is for the clipboard and the second for the file; each is converted by
    // TenthsDbToPercent.
    const int clipLevel = TenthsDbToPercent(levels->first);
    const int fileLevel = TenthsDbToPercent(levels->second);
    view::CWavePane& pane = Pane();
    if (!RecordOrAsk(kUndoPasteMix, pane.SelStart(), pane.SelEnd(), "Paste Mix", kUndoQuestion)) return;
    // As for a paste over: reported by the edit, and its undo entry stays valid.
    (void)edits::WaveMixInto(Prompter(), ClipboardFile(), file, 0, 0, pane.SelStart(), pane.SelEnd(), clipLevel,
                             fileLevel);
    RefreshPane(pane, pane.ViewEnd());
}

void EditCommands::AsNewFile() {
    if (!PasteEnabled() || ClipboardFile().empty()) return;
    // Proposes the document's own path numbered 1 as the new file's name.
    const std::string proposed = MakeNumberedName(doc_.GetPathName(), 1);
    GoToLastPath(settings_);
    auto chosen = Prompter().AskSavePath("As New File", kWaveFileFilter, proposed);
    if (!chosen || chosen->empty()) return;
    // A cross-device rename falls back to a copy that asks the user; any other failure stops with
    // a message.
    switch (RenameNoReplace(ClipboardFile(), *chosen)) {
    case RenameOutcome::Ok: break;
    case RenameOutcome::Failed:
        Prompter().Message("Could not rename temporary file to the new name. Paths must be on the same drive.",
                           "Error", Icon::Warning);
        return;
    case RenameOutcome::CrossDevice:
        if (!CopyFileAsk(Prompter(), ClipboardFile(), *chosen)) {
            Prompter().Message(kCopyError, "File error", Icon::Warning);
            return;
        }
        break;
    }
    // The new file opens only when the host supplies an openDocument callback.
    if (doc_.Host().openDocument) doc_.Host().openDocument(*chosen);
}

int EditCommands::Crossfade(CrossfadeModel& model, bool clipboardMode, bool preview, engine::Services* services) {
    // Clipboard mode needs a wave on the clipboard; file mode needs a destination path.
    if (clipboardMode ? !PasteEnabled() : doc_.GetDestPath().empty()) return 0;
    platform::Remember(settings_, "CrossFade", "Slope", model.GetCurve());
    // The model's four percentages go to the edit in index order 0 to 3.
    const int s0 = model.Percent(0), s1 = model.Percent(1), d0 = model.Percent(2), d1 = model.Percent(3);
    const int type = model.CurveType();
    int result = 0;
    if (clipboardMode) {
        const std::string file = view_.ActiveFile();
        uint32_t clipBytes = 0;
        if (file.empty() || !ClipboardLength(clipBytes)) return 0;
        view::CWavePane& pane = Pane();
        const uint32_t start = pane.SelStart();
        // The entry ends at the start plus the clipboard length, computed in 64 bits and capped at
        // the data length. For example, start 9000, clipboard 4000 and length 10000 record
        // 9000..10000.
        const uint32_t end = static_cast<uint32_t>(
            std::min<uint64_t>(static_cast<uint64_t>(start) + clipBytes, pane.DataLength()));
        if (!RecordOrAsk(kUndoCrossfade, start, end, "Crossfade", kUndoQuestion)) return 0;
        result = edits::WaveCrossfade(Prompter(), ClipboardFile(), file, 0, 0, start, pane.SelEnd(), s0, s1, d0,
                                         d1, type, false, nullptr);
        RefreshPane(pane, pane.ViewEnd());
    } else {
        // File mode crossfades the source selection into the destination; a destination pane
        // without a file passes 0..0 as its range.
        view::CWavePane& src = view_.m_source;
        view::CWavePane& dst = view_.m_dest;
        edits::CrossfadeOutput output{services};
        result = edits::WaveCrossfade(Prompter(), doc_.GetPathName(), doc_.GetDestPath(), src.SelStart(),
                                         src.SelEnd(), dst.HasFile() ? dst.SelStart() : 0,
                                         dst.HasFile() ? dst.SelEnd() : 0, s0, s1, d0, d1, type, preview, &output);
        // A preview leaves the panes alone. Otherwise the destination pane refreshes, or every
        // view updates when the destination had no file open.
        if (!preview) {
            if (dst.HasFile())
                RefreshPane(dst, dst.ViewEnd());
            else
                doc_.UpdateAllViews();
        }
    }
    // Stored in both modes, for previews too, and whatever the edit returned.
    StoreCurrentSettings(model);
    return result;
}

// --- edits ----------------------------------------------------------------------

void EditCommands::Interpolate() {
    const std::string file = view_.ActiveFile();
    if (file.empty()) return;
    view::CWavePane& pane = Pane();
    // For example, 1000..3049 (2049 bytes) is refused while 1000..3048 passes.
    if (pane.SelEnd() - pane.SelStart() >= kInterpolateRefuse) {  // unsigned: an end before the start is too large
        Prompter().Message("The selected section is too large to interpolate. Select a shorter section.",
                           "Interpolate", Icon::Warning);
        return;
    }
    if (!RecordOrAsk(kUndoPasteOver, pane.SelStart(), pane.SelEnd(), "Paste Interpolate", kUndoQuestion)) return;
    // A failure has been reported; the pane shows the file as it is either way.
    (void)edits::WaveInterpolateGap(Prompter(), file, pane.SelStart(), pane.SelEnd(), 5);
    RefreshPane(pane, pane.ViewEnd());
}

void EditCommands::Mute() {
    const std::string file = view_.ActiveFile();
    if (file.empty()) return;
    // Asked before the undo entry, so declining records nothing.
    if (Prompter().Ask("Mute will set the selected section of the wave file to silence. Do you want to continue?",
                       "Mute", Buttons::YesNo, Icon::Question) != Answer::Yes)
        return;
    view::CWavePane& pane = Pane();
    if (!RecordOrAsk(kUndoMute, pane.SelStart(), pane.SelEnd(), "Mute", kMuteUndoQuestion)) return;
    // A failure has been reported; the pane shows the file as it is either way.
    (void)edits::WaveGainRange(Prompter(), file, pane.SelStart(), pane.SelEnd(), 0, 0, edits::kGainSilence, 0, 0);
    RefreshPane(pane, pane.ViewEnd());
}

void EditCommands::GainNormalize() {
    const std::string file = view_.ActiveFile();
    if (file.empty()) return;
    const char* ask =
        view_.m_bSourceActive
            ? "This function will increase the gain of the SOURCE wavefile so that the Peak amplitude is 0dB. Do you "
              "want to continue?"
            : "This function will increase the gain of the DESTINATION wavefile so that the peak amplitude is 0dB. Do "
              "you want to continue?";
    if (Prompter().Ask(ask, kAppCaption, Buttons::YesNo, Icon::Question) != Answer::Yes) return;
    view::CWavePane& pane = Pane();
    const uint32_t start = pane.SelStart(), end = pane.SelEnd();
    bool wantUndo = true;
    // Shorter selections always record undo; only long ones let the user skip it.
    if (end > start && end - start >= kNormalizeAskUndo)
        wantUndo = Prompter().Ask("Do you want to save UNDO information for the operation? ", kAppCaption,
                                  Buttons::YesNo, Icon::Question) == Answer::Yes;
    // Afresh: the file may have changed since a peak file was last built.
    pane.DeletePeakFile();
    // The peak file is built, read, and then deleted on every path out of this method.
    const int rc = pane.BuildPeakFile(0, 0);
    const int peak = rc == 0 ? pane.PeakLevel() : 0;
    // A failed build or a peak of 0 ends the command silently.
    if (peak == 0) {
        pane.DeletePeakFile();
        return;
    }
    // Scales the peak to 32767. A peak of 16384 gives a factor of about 2.0, and a peak near 32767
    // gives about 1.0, which makes the check below ask again.
    const double factor = 32767.0 / peak;
    if (factor < 1.02 &&
        Prompter().Ask("The gain increase from this operation will be less than 0.2dB. Do you still want to perform "
                       "gain normalization?",
                       kAppCaption, Buttons::YesNo, Icon::Question) != Answer::Yes) {
        pane.DeletePeakFile();
        return;
    }
    // When wantUndo is false, no recording is attempted at all.
    if (wantUndo && !RecordOrAsk(kUndoGainChange, start, end, kAppCaption, kUndoQuestion)) {
        pane.DeletePeakFile();
        return;
    }
    // A failure has been reported; the pane shows the file as it is either way.
    (void)edits::WaveGainRange(Prompter(), file, start, end, factor, factor, edits::kGainLinear, 0, 0);
    pane.DeletePeakFile();
    // Refreshes exactly the normalized range.
    pane.Refresh(Prompter(), start, end, true);
}

void EditCommands::ReverseFile() {
    view::CWavePane& src = view_.m_source;
    // The destination must exist or be made first; the reversed source selection is written into
    // it.
    if (!doc_.EnsureDestination()) return;
    const edits::EditResult rc = edits::WaveReverseCopy(Prompter(), doc_.GetPathName(), doc_.GetDestPath(),
                                                        src.SelStart(), src.SelEnd(), src.SelStart());
    if (rc == edits::kEditOk) {
        // The destination now holds audio the user has not saved.
        doc_.SetModifiedFlag(true);
        view_.m_strDestName = doc_.GetDestPath();
        doc_.UpdateAllViews();
    } else if (rc != edits::kEditCancelled) {
        Prompter().Message("Error Creating the Reverse File", "Reverse File", Icon::Warning);
    }
}

std::vector<std::string> EditCommands::ChopFile() {
    view::CWavePane& pane = Pane();
    const std::string file = view_.ActiveFile();
    if (file.empty()) return {};
    if (pane.Markers().empty()) {
        Prompter().Message(
            "There are no markers present in the file. At least one marker must be added to perform this operation.",
            kAppCaption, Icon::Warning);
        return {};
    }
    const Answer preserve =
        Prompter().Ask("Preserve the original file ? (Note, this will double the amount of disk space required for "
                       "this operation)",
                       kAppCaption, Buttons::YesNo, Icon::Question);
    std::vector<uint32_t> marks;
    for (const auto& m : pane.Markers()) marks.push_back(m.position);
    std::vector<std::string> created;
    const char* const kCreateError = "Error creating the new file. The operation has been halted.";
    // A piece never goes into a file that exists already.
    auto copyPiece = [&](const std::string& name, uint32_t from, uint32_t to, bool toEnd) {
        if (Exists(name)) return false;
        // An end of 0 would mean the end of the data; a limit under one frame keeps a piece at 0 empty.
        return edits::WaveCopyRange(Prompter(), file, name, from, toEnd ? 0 : to, 0, (!toEnd && to == 0) ? 1 : 0) ==
               edits::kEditOk;
    };
    // Preserve copies pieces forward in marker order, with names numbered 1 to n+1. For example,
    // markers at 100 and 300 give 0..100, 100..300 and 300..end.
    if (preserve == Answer::Yes) {
        uint32_t c = 0;
        for (size_t i = 0; i < marks.size(); ++i) {
            const std::string name = MakeNumberedName(file, static_cast<int>(i + 1));
            if (!copyPiece(name, c, marks[i], false)) {
                Prompter().Message(kCreateError, kAppCaption, Icon::Warning);
                return {};
            }
            created.push_back(name);
            c = marks[i];
        }
        const std::string name = MakeNumberedName(file, static_cast<int>(marks.size() + 1));
        if (!copyPiece(name, c, 0, true)) {
            Prompter().Message("Error creating the new file.", kAppCaption, Icon::Warning);
            return {};
        }
        created.push_back(name);
    } else {
        // Without preserve, the file is used up from the end. Each piece from a marker to the
        // current end is copied and then cut from the original, and the remaining head is renamed
        // last. With markers 100 and 300, number 1 holds 300..end, number 2 holds 100..300 and
        // number 3 holds 0..100.
        uint32_t currentEnd = pane.DataLength();
        int counter = 1;
        for (size_t i = marks.size(); i-- > 0;) {
            const std::string name = MakeNumberedName(file, counter);
            if (!copyPiece(name, marks[i], currentEnd, false)) {
                Prompter().Message(kCreateError, kAppCaption, Icon::Warning);
                return {};
            }
            // Inserting at the front keeps the created list in file order although numbering runs
            // backwards.
            created.insert(created.begin(), name);
            if (edits::WaveCutRange(Prompter(), file, marks[i], currentEnd) != edits::kEditOk) {
                Prompter().Message("Error deleting part of the original file. Operation halted.", kAppCaption,
                                   Icon::Warning);
                return {};
            }
            currentEnd = marks[i];
            ++counter;
        }
        const std::string name = MakeNumberedName(file, counter);
        if (RenameNoReplace(file, name) != RenameOutcome::Ok) {
            Prompter().Message("Error renaming initial segment a new name.", "Error", Icon::Warning);
            return {};
        }
        created.insert(created.begin(), name);
    }
    std::string text = "The following files were created:";
    for (const auto& n : created) text += n + "\n";
    text += "Would you like to create a Playlist from these files?";
    // The playlist opens only if the host provides openPlaylist; the created names are returned
    // either way.
    if (Prompter().Ask(text, kAppCaption, Buttons::YesNo, Icon::Question) == Answer::Yes && doc_.Host().openPlaylist)
        doc_.Host().openPlaylist(created);
    return created;
}

bool EditCommands::FadeOk(FadeModel& model) {
    const std::string file = view_.ActiveFile();
    if (file.empty()) return false;
    // The fade's levels, type and control values come from the dialog model's request.
    const FadeModel::GainRequest g = model.Request();
    view::CWavePane& pane = Pane();
    if (!RecordOrAsk(kUndoGainChange, pane.SelStart(), pane.SelEnd(), "Fade", kUndoQuestion)) return false;
    // A failure has been reported; the dialog closes either way.
    (void)edits::WaveGainRange(Prompter(), file, pane.SelStart(), pane.SelEnd(), g.level1, g.level2, g.type,
                               g.control1, g.control2);
    RefreshPane(pane, pane.ViewEnd());
    StoreCurrentSettings(model);
    return true;
}

void EditCommands::Undo(int index) {
    UndoEntry e;
    // No entry at this index: nothing is undone or refreshed.
    if (!doc_.m_undo.Entry(index)) return;
    // A failed undo has been reported; the pane shows the file as it is either way.
    (void)doc_.m_undo.Undo(Prompter(), index, &e);
    // Undo fills e with the entry's side and range, so the pane refreshed is the one edited, not
    // necessarily the active one.
    view::CWavePane& pane = view_.Pane(e.side);
    uint32_t viewEnd = pane.ViewEnd();
    // Undoing a cut puts bytes back, so the view end widens by the cut length.
    if (e.kind == kUndoCut) viewEnd += e.end - e.start;
    RefreshPane(pane, viewEnd);
}

// --- selection ------------------------------------------------------------------

void EditCommands::SelectAll() { Pane().SetSelection(0, Pane().DataLength()); }

// The next page starts at the old end with the same width, clamped into the data. For example,
// 1000..3000 in 4000 bytes becomes 3000..4000.
void EditCommands::PageDown() {
    view::CWavePane& p = Pane();
    const int64_t s = p.SelStart(), e = p.SelEnd(), len = p.DataLength();
    const int64_t ns = std::clamp<int64_t>(e, 0, len), ne = std::clamp<int64_t>(e + (e - s), 0, len);
    p.SetSelection(static_cast<uint32_t>(ns), static_cast<uint32_t>(ne));
}

// The previous page ends at the old start and reaches back by the width, never below 0. For
// example, 3000..5000 becomes 1000..3000, and 1000..5000 becomes 0..1000.
void EditCommands::PageUp() {
    view::CWavePane& p = Pane();
    const int64_t s = p.SelStart(), e = p.SelEnd(), len = p.DataLength();
    const int64_t ne = std::clamp<int64_t>(s, 0, len);
    const int64_t ns = std::clamp<int64_t>(s - std::min(s, e - s), 0, len);
    p.SetSelection(static_cast<uint32_t>(ns), static_cast<uint32_t>(ne));
}

void EditCommands::NudgeEnd(int direction) {
    view::CWavePane& p = Pane();
    // Computed in 64 bits and clamped into 0..data length, so a left nudge near 0 stops at 0
    // instead of wrapping.
    const int64_t v = static_cast<int64_t>(p.SelEnd()) + (direction < 0 ? -1 : 1) * static_cast<int64_t>(nudge_);
    p.SetSelEnd(static_cast<uint32_t>(std::clamp<int64_t>(v, 0, p.DataLength())));
}

void EditCommands::NudgeStart(int direction) {
    view::CWavePane& p = Pane();
    const int64_t v = static_cast<int64_t>(p.SelStart()) + (direction < 0 ? -1 : 1) * static_cast<int64_t>(nudge_);
    p.SetSelStart(static_cast<uint32_t>(std::clamp<int64_t>(v, 0, p.DataLength())));
}

// --- markers --------------------------------------------------------------------

void EditCommands::AddMarker() { Pane().AddMarker(Pane().SelStart()); }

void EditCommands::AddMarkerHere() {
    // A right-click position of 0 counts as none, so the marker goes at the selection start.
    const uint32_t at = Pane().RightClickPosition();
    Pane().AddMarker(at != 0 ? at : Pane().SelStart());
}

void EditCommands::DeleteMarker() { Pane().DeleteMarkersNear(Pane().RightClickPosition()); }
void EditCommands::ClearAllMarkers() { Pane().ClearMarkers(); }
void EditCommands::SetMarkersToSelection() { Pane().SetMarkersToSelection(); }

void EditCommands::HighlightMarkedArea() {
    // Selects the area between the markers around the selection start.
    auto [lo, hi] = Pane().MarkedArea(Pane().SelStart());
    Pane().SetSelection(lo, hi);
}

void EditCommands::ZoomToMarkers() {
    // Without markers the view is left as it is.
    if (!HasMarkers()) return;
    auto [lo, hi] = Pane().MarkedArea(Pane().SelStart());
    Pane().Refresh(Prompter(), lo, hi, false);
}

void EditCommands::QuantizeForCd() {
    // The block size defaults to 2352; a zero or negative setting leaves the markers unchanged.
    const int block = settings_.ReadInt("KORVI", "CDBlockSize", 2352);
    if (block > 0) Pane().QuantizeMarkers(static_cast<uint32_t>(block));
}

}  // namespace korvi::commands

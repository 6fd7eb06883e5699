/*
 * Keeps a document's undo history, newest first and bounded by a clamped limit. Record runs before
 * an edit. For most kinds it copies the affected range of the file into a new temporary wave file
 * and reads that file's format. A paste insert keeps no copy and takes its format from the edited
 * file. Undo picks the reverse operation by kind and removes the entry when it succeeds or has no
 * snapshot. Every removal goes through Remove, which deletes the snapshot file. Listeners hear of
 * list changes, and of restored data with the affected range.
 */
#include "document/undo_journal.h"

#include <cstdio>

#include "platform/temp_name.h"
#include "platform/file_system.h"
#include "platform/prompter.h"
#include "edits/file_ops.h"
#include "wavefile/wave_file.h"

namespace korvi::document {
namespace {

int ClampLimit(int levels) {
    // For example, 0 or -3 become 1, and 800 becomes 500.
    if (levels <= 0) return 1;
    return levels > 500 ? 500 : levels;
}

// "MM:SS.mmm": minutes within the hour, seconds, thousandths.
std::string TimeText(uint32_t bytes, const UndoEntry& e) {
    // Assumes 16-bit samples. For example, 44100 Hz stereo gives 176400 bytes per second, so
    // 176400 bytes read "00:01.000". 3725 s reads "02:05.000" because minutes wrap at the hour.
    const double perSecond = static_cast<double>(e.sampleRate) * e.channels * 2.0;
    const double seconds = perSecond > 0 ? bytes / perSecond : 0.0;
    const long long whole = static_cast<long long>(seconds);
    const int thousandths = static_cast<int>((seconds - static_cast<double>(whole)) * 1000.0);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld.%03d", (whole / 60) % 60, whole % 60, thousandths);
    return text;
}

}  // namespace

std::string UndoKindName(int kind) {
    // Most names end in a space, ready for the text that follows. "CrossFade" has none.
    switch (kind) {
    case kUndoMute: return "Mute ";
    case kUndoLinearFade: return "Linear Fade ";
    case kUndoLogFadeIn: return "Log Fade In ";
    case kUndoLogFadeOut: return "Log Fade Out ";
    case kUndoPasteOver: return "Paste Over ";
    case kUndoPasteInsert: return "Paste Insert ";
    case kUndoCut: return "Cut ";
    case kUndoGainChange: return "Gain Change ";
    case kUndoPasteMix: return "Paste Mix ";
    case kUndoCrossfade: return "CrossFade";
    default: return "Unknown Action ";
    }
}

CUndoJournal::CUndoJournal(int levels) : limit_(ClampLimit(levels)) {}
// Clear deletes every snapshot file, so none outlive the journal.
CUndoJournal::~CUndoJournal() { Clear(); }

void CUndoJournal::SetLimit(int levels) { limit_ = ClampLimit(levels); }

const UndoEntry* CUndoJournal::Entry(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return &entries_[static_cast<size_t>(index)];
}

bool CUndoJournal::Record(platform::Prompter& prompter, int kind, uint32_t start, uint32_t end, int side,
                          const std::string& file) {
    UndoEntry e;
    e.kind = kind;
    e.start = start;
    e.end = end;
    e.side = side;
    e.file = file;
    uint32_t bytes = 0, rate = 0;
    int channels = 0;
    if (kind == kUndoPasteInsert) {
        // If the file's format cannot be read, the entry keeps its defaults of 1 channel at 44100
        // Hz.
        if (wavefile::GetWaveInfo(nullptr, file, bytes, channels, rate) == wavefile::kWaveOk) {
            e.channels = channels;
            e.sampleRate = static_cast<int>(rate);
        }
    } else {
        e.snapshot = platform::MakeTempName(prompter);
        // No temporary name means no snapshot, so the edit gets no entry.
        if (e.snapshot.empty()) return false;
        if (edits::WaveCopyRange(prompter, file, e.snapshot, start, end, 0, 0) != edits::kEditOk ||
            wavefile::GetWaveInfo(&prompter, e.snapshot, bytes, channels, rate) != wavefile::kWaveOk) {
            // A partly written snapshot is deleted so that no stray file remains.
            platform::DeleteFile(e.snapshot);
            return false;
        }
        e.channels = channels;
        e.sampleRate = static_cast<int>(rate);
    }
    // Two bytes per sample on each channel.
    e.bytesPerFrame = e.channels * 2;
    // Entries past the limit go from the oldest end, each with its snapshot file.
    entries_.push_front(std::move(e));
    while (Count() > limit_) Remove(entries_.size() - 1);
    changes_.Emit({DocumentChange::kUndoList});
    return true;
}

void CUndoJournal::Remove(size_t index) {
    if (!entries_[index].snapshot.empty()) platform::DeleteFile(entries_[index].snapshot);
    entries_.erase(entries_.begin() + static_cast<long>(index));
}

bool CUndoJournal::Undo(platform::Prompter& prompter, int index, UndoEntry* done) {
    const UndoEntry* found = Entry(index);
    if (!found) return false;
    // A copy is taken because Remove below destroys the stored entry.
    const UndoEntry e = *found;
    bool ok = false;
    switch (e.kind) {
    case kUndoCut:
        // A cut is undone by inserting the saved bytes back at start. A paste insert is undone by
        // cutting [start, end) out again. Every other kind copies the snapshot back, with source
        // and destination swapped from Record.
        ok = edits::WaveInsertFile(prompter, e.file, e.start, e.snapshot) == edits::kEditOk;
        if (!ok)
            prompter.Message("Error restoring cut wavefile, source may be corupt", "Undo", platform::Icon::Warning);
        break;
    case kUndoPasteInsert: ok = edits::WaveCutRange(prompter, e.file, e.start, e.end) == edits::kEditOk; break;
    default: ok = edits::WaveCopyRange(prompter, e.snapshot, e.file, 0, 0, e.start, e.end) == edits::kEditOk; break;
    }
    // A paste insert has no snapshot, so it is dropped even when its undo failed.
    if (ok || e.snapshot.empty()) Remove(static_cast<size_t>(index));
    if (done) *done = e;
    DocumentChange change;
    change.what = DocumentChange::kUndoList;
    if (ok) {
        change.what |= DocumentChange::kData;
        change.file = e.side == 1 ? DocumentChange::File::Source : DocumentChange::File::Destination;
        change.start = e.start;
        // A restored cut or an undone insert moves everything after it.
        const bool lengthChanged = e.kind == kUndoCut || e.kind == kUndoPasteInsert;
        // An end of 0 tells listeners that everything from start onward changed.
        change.end = lengthChanged ? 0 : e.end;
    }
    changes_.Emit(change);
    return ok;
}

std::string CUndoJournal::Describe(int index) const {
    const UndoEntry* e = Entry(index);
    if (!e) return std::string();
    std::string text = (e->side == 1 ? "Undo Source: " : "Undo Dest: ") + UndoKindName(e->kind);
    // Only kinds 1..10 other than 4 show a time range. Mute (0) and unknown kinds show the name
    // alone.
    const bool known = e->kind >= 1 && e->kind <= 10 && e->kind != 4;
    if (known) text += " " + TimeText(e->start, *e) + "-" + TimeText(e->end, *e);
    return text;
}

std::vector<std::string> CUndoJournal::MenuTexts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < Count(); ++i) texts.push_back(Describe(i));
    return texts;
}

void CUndoJournal::DiscardNewest() {
    if (entries_.empty()) return;
    Remove(0);
    // Listeners are told only when an entry was actually removed, and Clear below does the same.
    changes_.Emit({DocumentChange::kUndoList});
}

void CUndoJournal::Clear() {
    if (entries_.empty()) return;
    while (!entries_.empty()) Remove(0);
    changes_.Emit({DocumentChange::kUndoList});
}

}  // namespace korvi::document

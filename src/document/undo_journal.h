// The undo journal of a document: a bounded list of destructive edits, newest
// first, each with a temporary wave file holding the bytes the edit overwrote
// or removed.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "document/document_change.h"

namespace korvi::platform {
class Prompter;
}

namespace korvi::document {

enum UndoKind : int {
    kUndoMute = 0,
    kUndoLinearFade = 1,
    kUndoLogFadeIn = 2,
    kUndoLogFadeOut = 3,
    kUndoPasteOver = 5,
    kUndoPasteInsert = 6,
    kUndoCut = 7,
    kUndoGainChange = 8,
    kUndoPasteMix = 9,
    kUndoCrossfade = 10,
};

// Menu command of the entry at position i is kUndoCommandBase + i; only the
// first kUndoCommandCount entries get one.
constexpr int kUndoCommandBase = 34000;
constexpr int kUndoCommandCount = 20;

struct UndoEntry {
    int kind = 0;
    int side = 0;  // 1: the source file, 0: the destination
    uint32_t start = 0;
    uint32_t end = 0;
    std::string file;
    std::string snapshot;  // empty for a paste insert
    int channels = 1;
    int sampleRate = 44100;
    int bytesPerFrame = 4;
};

// The menu name of a kind ("Cut ", "CrossFade", "Unknown Action ", ...).
std::string UndoKindName(int kind);

class CUndoJournal {
public:
    explicit CUndoJournal(int levels = 10);
    ~CUndoJournal();
    CUndoJournal(const CUndoJournal&) = delete;
    CUndoJournal& operator=(const CUndoJournal&) = delete;

    // Clamped to 1..500; a limit of 0 or less becomes 1. Entries beyond a
    // lowered limit go at the next recording.
    void SetLimit(int levels);
    int Limit() const { return limit_; }
    int Count() const { return static_cast<int>(entries_.size()); }
    const UndoEntry* Entry(int index) const;

    // Adds an entry for an edit of file about to happen on [start, end); a paste
    // insert takes end = start + the inserted length and keeps no snapshot.
    // True when the entry (and its snapshot) exist.
    [[nodiscard]] bool Record(platform::Prompter& prompter, int kind, uint32_t start, uint32_t end, int side,
                              const std::string& file);

    // Performs and removes the entry at index (0 = newest). False when there is
    // none or its file operation failed. An entry that failed to restore from
    // its snapshot is kept, snapshot and all, so that the saved audio is not
    // thrown away with it. *done (optional) receives the entry.
    [[nodiscard]] bool Undo(platform::Prompter& prompter, int index, UndoEntry* done = nullptr);

    // The menu text of the entry at index; empty when there is none.
    std::string Describe(int index) const;
    // Every entry's menu text, newest first.
    std::vector<std::string> MenuTexts() const;

    // Drops the newest entry and its snapshot: its edit failed before it
    // changed anything, and undoing it would do harm (a cut or an insert).
    void DiscardNewest();

    // Deletes every entry and its snapshot file.
    void Clear();

    // Told after entries come or go, and after an undo changed a file's bytes.
    [[nodiscard]] platform::Subscription Subscribe(DocumentSignal::Slot listener) {
        return changes_.Subscribe(std::move(listener));
    }

private:
    DocumentSignal changes_;
    void Remove(size_t index);
    std::deque<UndoEntry> entries_;  // newest first
    int limit_ = 10;
};

}  // namespace korvi::document

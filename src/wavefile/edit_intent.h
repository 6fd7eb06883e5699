// Records that make an in-place edit survive the process being killed. Before
// an edit changes a file in place it leaves a record beside it
// (".NAME.korvi-intent"), flushed to disk before the first byte changes and
// removed when the edit is done. Whoever opens the file next finds the record
// and finishes or takes back the edit first, so the file holds the bytes from
// before the edit or from after it.
//  - Rollback records hold the original bytes of every region the edit will
//    overwrite and the original length: used by edits that change samples in
//    place, where the old samples cannot be worked out again.
//  - Shift records hold what a cut needs to go on: where the moved bytes come
//    from and go to, the sizes to write at the end, and how far it got.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace korvi::wavefile {

// The record's name: beside the file a path leads to, through symbolic links.
std::string IntentPath(const std::string& path);

// Where a new file is written before it takes its name: ".NAME.korvi-part"
// beside it. Its writer holds a lock on it; one found without a lock was left
// by a killed process and goes at the next open of NAME.
std::string PartPath(const std::string& path);

// Told once for every interrupted edit found and dealt with (path, text).
// Without one, the text goes to standard error.
void SetRecoveryNotice(std::function<void(const std::string& path, const std::string& text)> notice);

enum RecoveryResult : int { kRecoveryNone = 0, kRecoveryDone = 1, kRecoveryFailed = 2 };
// Finishes or takes back an interrupted edit of path. kRecoveryFailed leaves
// the record where it is, so nothing is lost and a later open tries again.
RecoveryResult RecoverInterruptedEdit(const std::string& path);

// Block size of the edits: kEditTransferBytes, unless a test asks for small
// blocks so that it can stop an edit part way on a small file.
size_t EditBlockBytes(size_t normal);
// Called after every block an edit has written; lets a test kill the process
// there, and starts the writeback of files under an armed record now and then.
void EditBlockWritten();

// A rollback record being built. Regions are added, the original bytes put
// in, then Arm makes the record count; Disarm, after the edit, flushes the
// target and removes the record. Destroyed unarmed, it leaves nothing behind.
class RollbackIntent {
public:
    RollbackIntent() = default;
    ~RollbackIntent();
    RollbackIntent(const RollbackIntent&) = delete;
    RollbackIntent& operator=(const RollbackIntent&) = delete;

    // The target's path and its length now. False when the record cannot be made.
    bool Begin(const std::string& target, uint64_t originalLength);
    // Room for len bytes from fileOffset of the target; returns the region's index.
    int AddRegion(uint64_t fileOffset, uint64_t len);
    // Writes bytes at offset `at` inside region `region`.
    bool Put(int region, uint64_t at, const void* bytes, size_t n);
    // Reads them back.
    bool Get(int region, uint64_t at, void* bytes, size_t n) const;
    // Fills every region with the target's bytes as they are now.
    bool Capture();
    // A region filled bit by bit while the edit runs: SetSaved(region, 0)
    // before Arm; then, after each Put, Saved(region, len) notes (and flushes)
    // that the first len bytes are kept, and the target's bytes up to there
    // may change. A rollback puts back only what is noted.
    void SetSaved(int region, uint64_t len);
    bool Saved(int region, uint64_t len);
    // Starts writing what was Put to the disk, without waiting.
    void StartFlush();
    // After Arm, for a region left at SetSaved(region, 0): a thread of its own
    // keeps the region's bytes step by step ahead of the edit, each step
    // flushed and noted before it counts. The edit waits in WaitSaved only
    // when it catches up, so keeping costs little more than the edit itself.
    bool StartCapturing(int region);
    // Blocks until the first len bytes of the region are kept; false when
    // they cannot be (the edit must then not write there).
    bool WaitSaved(int region, uint64_t len);
    uint64_t RegionLength(int region) const;
    uint64_t RegionOffset(int region) const;
    // Flushed and in place: from now on an interrupted edit is rolled back.
    bool Arm();
    // Before Arm: len bytes that belong at fileOffset of the target are kept
    // from srcOffset of the file at path (absolute), not in the record. Until
    // ElsewhereReady (called once that file is complete and flushed, with
    // where the bytes start in it), a
    // rollback leaves those bytes of the target alone; the next open after a
    // kill removes that file.
    bool KeepElsewhere(const std::string& path, uint64_t fileOffset, uint64_t len, uint64_t srcOffset);
    bool ElsewhereReady(uint64_t srcOffset);
    // The edit is complete (or put back): flushes the target, removes the
    // record, and with removeElsewhere the file kept by KeepElsewhere.
    bool Disarm(bool removeElsewhere = false);
    bool Done(bool removeElsewhere = false) { return Disarm(removeElsewhere); }
    // The edit failed: puts the original bytes and length back, then removes
    // the record. False (and the record kept for the next open) when that failed.
    bool RollBack();
    bool armed() const { return armed_; }

private:
    bool WriteHeader();
    void StopKicking();
    void StopCapturing();
    void CaptureAhead(int region, uint64_t from);
    std::string target_, path_, building_;
    int fd_ = -1;
    bool armed_ = false;
    uint64_t originalLength_ = 0;
    int regions_ = 0;
    uint64_t fileOffset_[4] = {}, length_[4] = {}, saved_[4] = {}, at_[4] = {};
    int kickFd_ = -1;
    std::string extPath_;
    uint64_t extOffset_ = 0, extLen_ = 0, extSrc_ = 0;
    uint64_t end_ = 0;
    // The capturing thread and what it has kept so far.
    std::thread capture_;
    std::mutex captureMutex_;
    std::condition_variable captureMoved_;
    uint64_t captured_ = 0;
    int captureRegion_ = 0;
    bool captureFailed_ = false, captureStop_ = false;
};

// A cut: bytes [from, moveEnd) of the file move down by shift; then the data
// size at dataSizeOffset, the RIFF size and the length are set. Recorded,
// done, and the record removed; an interruption is finished on the next open.
struct CutPlan {
    uint64_t from = 0, moveEnd = 0, shift = 0;
    uint64_t dataSizeOffset = 0;
    uint32_t newDataSize = 0, newRiffSize = 0;
    uint64_t newLength = 0;
};
// True when the whole cut is done; on false the record may remain and the
// next open finishes the cut.
bool RunCut(const std::string& path, const CutPlan& plan);

}  // namespace korvi::wavefile

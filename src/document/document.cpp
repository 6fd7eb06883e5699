/*
 * Provides path and file helpers for the file commands and CMirelDoc, which tracks a window's
 * source path, destination path with its m_bDestIsTemp flag, the modified flag and the views. Each
 * change of names, data or flags is emitted through changes_, and undo journal changes are
 * forwarded there too. Questions and errors go through the host's prompter, and the last path and
 * sync mode are kept in the host settings under KORVI.
 */
#include "document/document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/temp_name.h"
#include "platform/file_system.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "wavefile/wave_file.h"

namespace korvi::document {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

const char* const kWaveFileFilter = "Wave File (*.wav)|*.wav|All files (*.*)|*.*||";

namespace {

const char* const kCopyError =
    "Error copying file to destination. Make sure the destination file is writable and the drive has enough free "
    "space";

// lstat looks at the link itself, so a dangling symbolic link still counts as existing.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Splits a path into its directory (with the trailing '/'), name and extension (with the dot).
void SplitPath(const std::string& path, std::string& dir, std::string& name, std::string& ext) {
    // Only the part after the last slash is split at its last dot: "/a/b.c.wav" gives "/a/", "b.c"
    // and ".wav"; a name with no dot gets an empty extension.
    const size_t slash = path.find_last_of('/');
    dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = file.find_last_of('.');
    if (dot == std::string::npos) {
        name = file;
        ext.clear();
    } else {
        name = file.substr(0, dot);
        ext = file.substr(dot);
    }
}

}  // namespace

// Keeps everything before the last slash: "/home/u/x.wav" gives "/home/u", "/x.wav" gives "/", and
// a value with no slash gives an empty string.
std::string GoToLastPath(platform::IniFile& settings) {
    std::string last = settings.ReadString("KORVI", "LastPath", "");
    const size_t slash = last.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : last.substr(0, slash);
}

std::string MakeNumberedName(const std::string& path, int first) {
    std::string dir, name, ext;
    SplitPath(path, dir, name, ext);
    // Only the first six characters of the name are kept: "recording" becomes "record", so
    // "/d/recording.wav" with first 1 yields "/d/record1.wav".
    name = name.substr(0, 6);
    int number = first < 1 ? 1 : first;
    std::string formed = dir + name + std::to_string(number) + ext;
    // Stops at 99 even when that name exists, so the caller may get an existing path.
    while (Exists(formed) && number < 99) {
        ++number;
        formed = dir + name + std::to_string(number) + ext;
    }
    return formed;
}

bool CopyFileAsk(platform::Prompter& prompter, const std::string& existing, const std::string& newPath) {
    if (!Exists(newPath)) return platform::CopyFileContents(existing, newPath);
    // Only an existing target is worth the question; any other failure is a failure.
    auto answer = prompter.Ask("The new file exists. Do you wish to overwrite it? ", newPath, Buttons::YesNo,
                               Icon::Question);
    // Declining counts as success: the existing file is kept and no copy is made.
    if (answer != Answer::Yes) return true;
    return platform::CopyFileContents(existing, newPath);
}

RenameOutcome RenameNoReplace(const std::string& from, const std::string& to) {
    // RENAME_NOREPLACE makes the kernel refuse an existing target atomically instead of
    // overwriting it.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return RenameOutcome::Ok;
    if (errno == EXDEV) return RenameOutcome::CrossDevice;
    // EINVAL or ENOSYS means the file system or kernel lacks the flag; any other error is a real
    // failure.
    if (errno != EINVAL && errno != ENOSYS) return RenameOutcome::Failed;
    // A file system without the flag: a link cannot replace anything either.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return RenameOutcome::Ok;
    }
    if (errno == EXDEV) return RenameOutcome::CrossDevice;
    // EEXIST, or a target that now exists, means a file is already there and must not be replaced.
    if (errno == EEXIST || Exists(to)) return RenameOutcome::Failed;
    // Reached only when linking failed for another reason and no target exists, so a plain rename
    // is tried last.
    switch (platform::RenameFile(from, to)) {
    case platform::RenameResult::Ok: return RenameOutcome::Ok;
    case platform::RenameResult::CrossDevice: return RenameOutcome::CrossDevice;
    default: return RenameOutcome::Failed;
    }
}

FileInfoValues GetFileInfo(const std::string& path) {
    FileInfoValues v;
    std::string dir, name, ext;
    SplitPath(path, dir, name, ext);
    v.name = name + ext;
    v.path = dir;
    uint32_t bytes = 0, rate = 0;
    int channels = 0;
    if (wavefile::GetWaveInfo(nullptr, path, bytes, channels, rate) != wavefile::kWaveOk) {
        v.length = "Error Reading File";
        return v;
    }
    char text[64];
    const int64_t ms = wavefile::WaveDurationMs(bytes, channels, rate);
    // Minutes, then seconds with milliseconds: 75500 ms gives "01:15.500".
    std::snprintf(text, sizeof text, "%02d:%05.3f", static_cast<int>(ms / 60000),
                  static_cast<double>(ms % 60000) * 0.001);
    v.length = text;
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(rate));
    v.rate = text;
    v.bits = "16";
    v.channels = channels == 2 ? "Stereo" : "Mono";
    std::snprintf(text, sizeof text, "%ld bytes", static_cast<long>(bytes));
    v.size = text;
    struct stat st {};
    // A failed stat or strftime leaves modified empty rather than failing the whole lookup.
    if (::stat(path.c_str(), &st) == 0) {
        std::tm local{};
        localtime_r(&st.st_mtime, &local);
        char when[128];
        if (std::strftime(when, sizeof when, "%x, %X", &local) > 0) v.modified = when;
    }
    return v;
}

// ---------------------------------------------------------------------------

CMirelDoc::CMirelDoc(DocumentHost& host) : host_(host) {
    m_bSyncMode = host_.settings.ReadInt("KORVI", "SYNCMODE", 1);
    int levels = host_.settings.ReadInt("KORVI", "MaxUndoLevs", 10);
    // An undo depth outside 1..500 falls back to 10.
    if (levels < 1 || levels > 500) levels = 10;
    m_undo.SetLimit(levels);
    // Undo journal changes reach document listeners for as long as undoChanges_ holds the
    // subscription, which ends with the document.
    undoChanges_ = m_undo.Subscribe([this](const DocumentChange& change) { changes_.Emit(change); });
}

CMirelDoc::~CMirelDoc() = default;

bool CMirelDoc::OnOpenDocument(const std::string& path) {
    pathName_ = path;
    modified_ = false;
    // Sets the name directly instead of through SetPathName so a single change announces both the
    // new name and new data for the source.
    changes_.Emit({DocumentChange::kNames | DocumentChange::kData, DocumentChange::File::Source});
    return true;
}

void CMirelDoc::SetPathName(const std::string& path) {
    if (path == pathName_) return;
    pathName_ = path;
    changes_.Emit({DocumentChange::kNames, DocumentChange::File::Source});
}

void CMirelDoc::SetDestPath(const std::string& path) {
    if (path == m_strDestPath) return;
    m_strDestPath = path;
    changes_.Emit({DocumentChange::kNames, DocumentChange::File::Destination});
}

void CMirelDoc::SetModifiedFlag(bool modified) {
    if (modified == modified_) return;
    modified_ = modified;
    changes_.Emit({DocumentChange::kModified});
}

bool CMirelDoc::EnsureDestination() {
    // An existing destination, temporary or not, is kept; a new one is marked temporary so
    // SaveModified will offer to keep it.
    if (!m_strDestPath.empty()) return true;
    std::string name = platform::MakeTempName(host_.prompter);
    // An empty name from MakeTempName means none could be made; the document is left without a
    // destination.
    if (name.empty()) return false;
    SetDestPath(name);
    m_bDestIsTemp = 1;
    return true;
}

void CMirelDoc::AddView(DocumentView* view) {
    if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}
void CMirelDoc::RemoveView(DocumentView* view) { views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end()); }
void CMirelDoc::UpdateAllViews() {
    // Iterates over a copy so a view may add or remove views during OnUpdate without breaking the
    // loop.
    for (auto* v : std::vector<DocumentView*>(views_)) v->OnUpdate();
    changes_.Emit({DocumentChange::kData});
}

void CMirelDoc::StoreLastPath(const std::string& path) { platform::Remember(host_.settings, "KORVI", "LastPath", path); }

void CMirelDoc::OnOpenDestination() {
    std::string start = GoToLastPath(host_.settings);
    auto chosen = host_.prompter.AskOpenPath("Open Destination", kWaveFileFilter, start);
    if (!chosen || chosen->empty()) return;
    SetDestPath(*chosen);
    StoreLastPath(*chosen);
    m_bDestIsTemp = 0;
    UpdateAllViews();
}

bool CMirelDoc::MoveDestination(const std::string& chosen, bool deleteAfterCopy, const std::string& renameError) {
    // Tries a non-replacing rename first; only a cross-device outcome falls through to copying.
    switch (RenameNoReplace(m_strDestPath, chosen)) {
    case RenameOutcome::Ok: return true;
    case RenameOutcome::Failed: host_.prompter.Message(renameError, "Error", Icon::Warning); return false;
    case RenameOutcome::CrossDevice: break;
    }
    if (!CopyFileAsk(host_.prompter, m_strDestPath, chosen)) {
        host_.prompter.Message(kCopyError, "File error", Icon::Warning);
        return false;
    }
    // After a cross-device copy the old destination is removed only when asked.
    if (deleteAfterCopy) platform::DeleteFile(m_strDestPath);
    return true;
}

void CMirelDoc::OnSaveDestinationAs() {
    if (m_strDestPath.empty()) return;
    // The proposal comes from the source name: source "/d/take.wav" suggests "/d/take1.wav" when
    // that file does not exist.
    const std::string proposed = MakeNumberedName(pathName_, 1);
    GoToLastPath(host_.settings);
    auto chosen = host_.prompter.AskSavePath("Save Destination As", kWaveFileFilter, proposed);
    if (!chosen || chosen->empty()) return;
    // Choosing the current path just keeps the temporary file as saved: no move, no rename notice.
    if (*chosen == m_strDestPath) {
        m_bDestIsTemp = 0;
        SetModifiedFlag(false);
        return;
    }
    if (Exists(*chosen)) {
        auto answer = host_.prompter.Ask("The file " + *chosen + " already exists, Do you want to overwrite it?",
                                         "File Replace", Buttons::YesNo, Icon::Question);
        if (answer != Answer::Yes) return;
        // The existing file is deleted first because RenameNoReplace would otherwise report
        // Failed.
        platform::DeleteFile(*chosen);
    }
    if (!MoveDestination(*chosen, false,
                         "Could not rename temporary file to the new name. Paths must be on the same drive."))
        return;
    SetDestPath(*chosen);
    m_bDestIsTemp = 0;
    for (auto* v : std::vector<DocumentView*>(views_)) v->OnDestRenamed(*chosen);
    UpdateAllViews();
    SetModifiedFlag(false);
}

bool CMirelDoc::SaveModified() {
    // Nothing needs asking when nothing is unsaved or the destination is a file the user chose.
    if (!IsModified() || !m_bDestIsTemp) return true;
    auto answer = host_.prompter.Ask("The Current processed file " + m_strDestPath +
                                         " is not saved, Do you want to save it?",
                                     "Save File", Buttons::YesNoCancel, Icon::Question);
    if (answer == Answer::Cancel) return false;
    if (answer == Answer::No) {
        // Choosing No discards the temporary file and clears the destination, then lets the caller
        // continue.
        platform::DeleteFile(m_strDestPath);
        // The file is gone, so the document no longer names it.
        SetDestPath(std::string());
        m_bDestIsTemp = 0;
        SetModifiedFlag(false);
        UpdateAllViews();
        return true;
    }
    auto chosen = host_.prompter.AskSavePath("Save File", kWaveFileFilter, m_strDestPath);
    // Cancelling the save dialog stops the caller, as Cancel does.
    if (!chosen || chosen->empty()) return false;
    // Saving under the temporary name itself continues without clearing the modified or temporary
    // flags.
    if (*chosen == m_strDestPath) return true;
    // The save dialog has already asked before an existing file is replaced.
    switch (platform::RenameFile(m_strDestPath, *chosen)) {
    case platform::RenameResult::Ok: break;
    case platform::RenameResult::Failed:
        host_.prompter.Message("Could not rename temporary file to the new name.", "Error", Icon::Warning);
        return false;
    case platform::RenameResult::CrossDevice:
        if (!CopyFileAsk(host_.prompter, m_strDestPath, *chosen)) {
            host_.prompter.Message(kCopyError, "File error", Icon::Warning);
            return false;
        }
        break;
    }
    SetModifiedFlag(false);
    StoreLastPath(*chosen);
    // Should the window stay open after all, the document names the saved file.
    SetDestPath(*chosen);
    m_bDestIsTemp = 0;
    for (auto* v : std::vector<DocumentView*>(views_)) v->OnDestRenamed(*chosen);
    return true;
}

void CMirelDoc::OnCloseDestination() {
    // On stop the destination stays open with its file.
    if (IsModified() && m_bDestIsTemp && !SaveModified()) return;
    SetDestPath(std::string());
    m_bDestIsTemp = 0;
    UpdateAllViews();
}

void CMirelDoc::OnCloseSource() {
    OnCloseDestination();
    if (host_.closeDocument) host_.closeDocument(*this);
}

void CMirelDoc::OnMakeDestSource() {
    if (m_strDestPath.empty()) return;
    std::string chosen = m_strDestPath;
    // A destination that is already a real file becomes the new source as it is; a temporary one
    // is first saved under a chosen name.
    if (m_bDestIsTemp) {
        const std::string proposed = MakeNumberedName(pathName_, 1);
        GoToLastPath(host_.settings);
        auto picked = host_.prompter.AskSavePath("Save Destination As", kWaveFileFilter, proposed);
        if (!picked || picked->empty()) return;
        chosen = *picked;
        if (chosen != m_strDestPath) {
            if (Exists(chosen)) {
                auto answer = host_.prompter.Ask("The file " + chosen + " already exists, Do you want to overwrite it?",
                                                 "File Replace", Buttons::YesNo, Icon::Question);
                if (answer != Answer::Yes) return;
                platform::DeleteFile(chosen);
            }
            // deleteAfterCopy is true here because the temporary copy is no longer tracked once
            // the destination is cleared below.
            if (!MoveDestination(chosen, true, "Could not rename temporary file to the new name.")) return;
            StoreLastPath(chosen);
        }
        SetModifiedFlag(false);
    }
    // The file opens as the source of a new document; this document then drops it as its
    // destination.
    if (host_.openDocument) host_.openDocument(chosen);
    SetDestPath(std::string());
    m_bDestIsTemp = 0;
    for (auto* v : std::vector<DocumentView*>(views_)) v->ActivateSourcePane();
    UpdateAllViews();
}

void CMirelDoc::OnSaveSourceAs() {
    GoToLastPath(host_.settings);
    auto chosen = host_.prompter.AskSavePath("Save Source As", kWaveFileFilter, pathName_);
    if (!chosen || chosen->empty() || *chosen == pathName_) return;
    // Moves the source file itself; on another drive it is copied and the original stays.
    switch (RenameNoReplace(pathName_, *chosen)) {
    case RenameOutcome::Ok: break;
    case RenameOutcome::CrossDevice:
        if (!CopyFileAsk(host_.prompter, pathName_, *chosen)) {
            host_.prompter.Message(kCopyError, "File error", Icon::Warning);
            return;
        }
        break;
    case RenameOutcome::Failed:
        host_.prompter.Message(
            "Could not rename source file to the new name. The file already exists, or could not be created.",
            "Error", Icon::Warning);
        return;
    }
    SetPathName(*chosen);
    if (host_.addRecentFile) host_.addRecentFile(*chosen);
    for (auto* v : std::vector<DocumentView*>(views_)) v->OnSourceRenamed(*chosen);
    UpdateAllViews();
    SetModifiedFlag(false);
}

void CMirelDoc::OnSyncFiles() {
    // Any nonzero value read from settings toggles to 0, and zero toggles to 1.
    m_bSyncMode = m_bSyncMode ? 0 : 1;
    platform::Remember(host_.settings, "KORVI", "SYNCMODE", m_bSyncMode);
}

}  // namespace korvi::document

// The document of a window: a source file and a destination file, the flags
// that go with them, and the undo journal. Sample data is never held here; all
// file work goes through the wave file layer and the file-level edits.
// Results in this layer: true when it worked, after the user has been told of
// any failure; the edits' codes are passed on as they are.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "document/document_change.h"
#include "document/undo_journal.h"

namespace korvi::platform {
class Prompter;
class IniFile;
}  // namespace korvi::platform

namespace korvi::document {

class CMirelDoc;

// What a document needs from the application around it.
struct DocumentHost {
    platform::Prompter& prompter;
    platform::IniFile& settings;
    // Opens a file as the source of a new document window; false when it could not.
    std::function<bool(const std::string&)> openDocument;
    // Closes the document's window (Close Source).
    std::function<void(CMirelDoc&)> closeDocument;
    // Adds a path to the recent-file list.
    std::function<void(const std::string&)> addRecentFile;
    // Opens the play-list editor, pre-filled with new files.
    std::function<void(const std::vector<std::string>&)> openPlaylist;
};

// A view of the document, told when the document changed.
class DocumentView {
public:
    virtual ~DocumentView() = default;
    virtual void OnUpdate() = 0;
    // The source file got a new name (Save Source As).
    virtual void OnSourceRenamed(const std::string& path) = 0;
    // The destination file got a new name (Save Destination As).
    virtual void OnDestRenamed(const std::string& path) = 0;
    // Make Destination the Source: the source pane becomes the active one.
    virtual void ActivateSourcePane() = 0;
};

// The filter of every wave file dialog.
extern const char* const kWaveFileFilter;

// "LastPath" of section "KORVI", reduced to its directory: where the next file
// dialog starts. (The process's current directory is left alone.)
std::string GoToLastPath(platform::IniFile& settings);

// drive + directory + the first six characters of the name + number +
// extension, from first (at least 1) up to 99 until no such file exists; the
// last name formed is returned even when it exists.
std::string MakeNumberedName(const std::string& path, int first);

// Copies existing to a new file, never over an existing file without asking.
// True when the copy was made, or when the user chose to keep an existing file.
[[nodiscard]] bool CopyFileAsk(platform::Prompter& prompter, const std::string& existing, const std::string& newPath);

enum class RenameOutcome { Ok, CrossDevice, Failed };
// Renames without ever replacing an existing file (that counts as Failed).
[[nodiscard]] RenameOutcome RenameNoReplace(const std::string& from, const std::string& to);

// What the File Information dialog shows for a file.
struct FileInfoValues {
    std::string name;      // name and extension
    std::string path;      // directory, ending in '/'
    std::string length;    // "%02d:%05.3f", or "Error Reading File"
    std::string rate;      // "%ld"
    std::string bits;      // always "16"
    std::string channels;  // "Mono" or "Stereo"
    std::string size;      // "%ld bytes" of the data
    std::string modified;  // "%x, %X"
};
FileInfoValues GetFileInfo(const std::string& path);

class CMirelDoc {
public:
    explicit CMirelDoc(DocumentHost& host);
    ~CMirelDoc();
    CMirelDoc(const CMirelDoc&) = delete;
    CMirelDoc& operator=(const CMirelDoc&) = delete;

    // Takes path as the source; reads no sample data.
    [[nodiscard]] bool OnOpenDocument(const std::string& path);
    const std::string& GetPathName() const { return pathName_; }
    void SetPathName(const std::string& path);
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true);

    const std::string& GetDestPath() const { return m_strDestPath; }
    // Paths are kept exactly as given.
    void SetDestPath(const std::string& path);
    // Gives the document a temporary destination when it has none; false when
    // no temporary name could be made.
    [[nodiscard]] bool EnsureDestination();

    void AddView(DocumentView* view);
    void RemoveView(DocumentView* view);
    // Tells every view and listener that the files may have changed anywhere.
    void UpdateAllViews();

    // Listeners hear every change of names, data, the modified flag and the
    // undo list; the subscription ends the listening when it goes away.
    [[nodiscard]] platform::Subscription Subscribe(DocumentSignal::Slot listener) {
        return changes_.Subscribe(std::move(listener));
    }
    // Commands that changed a known range of a file say so here.
    void NotifyChanged(const DocumentChange& change) { changes_.Emit(change); }

    // File commands of the window.
    void OnOpenDestination();
    void OnSaveDestinationAs();
    // The save-modified step: true = continue, false = stop.
    [[nodiscard]] bool SaveModified();
    void OnCloseDestination();
    void OnCloseSource();
    void OnMakeDestSource();
    void OnSaveSourceAs();
    // Sync files: toggles sync mode and stores it for windows opened later.
    void OnSyncFiles();

    DocumentHost& Host() { return host_; }
    platform::Prompter& Prompter() { return host_.prompter; }

    CUndoJournal m_undo{10};
    int m_bDestIsTemp = 0;
    std::string m_strDestPath;
    int m_bSyncMode = 1;
    int m_bLoopPlay = 0;

private:
    // Save Destination As and Make Destination the Source share this: moves the
    // temporary destination to chosen. False (reported) when it could not.
    [[nodiscard]] bool MoveDestination(const std::string& chosen, bool deleteAfterCopy, const std::string& renameError);
    void StoreLastPath(const std::string& path);

    DocumentHost& host_;
    std::string pathName_;
    bool modified_ = false;
    std::vector<DocumentView*> views_;
    DocumentSignal changes_;
    platform::Subscription undoChanges_;
};

}  // namespace korvi::document

/*
 * Holds the replaceable clipboard flag and the clipboard wave file's path; releasing clears the
 * flag, deletes the file and tells ClipboardChanges listeners.
 */
#include "document/clipboard.h"

#include "platform/file_system.h"

namespace korvi::document {
namespace {
InProcessClipboard gInProcess;
ClipboardFlag* gClipboard = &gInProcess;
}  // namespace

ClipboardFlag& Clipboard() { return *gClipboard; }
void SetClipboard(ClipboardFlag* clipboard) {
    gClipboard = clipboard ? clipboard : &gInProcess;
    ClipboardChanges().Emit();
}

platform::Signal<>& ClipboardChanges() {
    static platform::Signal<> changes;
    return changes;
}

std::string& ClipboardFile() {
    static std::string path;
    return path;
}

void ReleaseClipboardFile() {
    if (ClipboardFile().empty()) return;
    // When another program holds the clipboard the flag stays set, yet the file is still deleted
    // and its path forgotten.
    if (Clipboard().Open()) {
        Clipboard().Empty();
        Clipboard().Close();
    }
    platform::DeleteFile(ClipboardFile());
    ClipboardFile().clear();
    ClipboardChanges().Emit();
}

}  // namespace korvi::document

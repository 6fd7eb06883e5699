#include "document/clipboard.h"

#include "platform/file_system.h"

namespace korvi::document {
namespace {
InProcessClipboard gInProcess;
ClipboardFlag* gClipboard = &gInProcess;
}  // namespace

ClipboardFlag& Clipboard() { return *gClipboard; }
void SetClipboard(ClipboardFlag* clipboard) { gClipboard = clipboard ? clipboard : &gInProcess; }

std::string& ClipboardFile() {
    static std::string path;
    return path;
}

void ReleaseClipboardFile() {
    if (ClipboardFile().empty()) return;
    if (Clipboard().Open()) {
        Clipboard().Empty();
        Clipboard().Close();
    }
    platform::DeleteFile(ClipboardFile());
    ClipboardFile().clear();
}

}  // namespace korvi::document

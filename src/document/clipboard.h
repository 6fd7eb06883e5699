// The program-wide clipboard: the wave data lives in one temporary wave file,
// ClipboardFile; the platform clipboard only carries a flag that wave data is
// available (announced without the data itself).
#pragma once
#include <string>

#include "platform/signal.h"

namespace korvi::document {

class ClipboardFlag {
public:
    virtual ~ClipboardFlag() = default;
    // False when the clipboard is in use elsewhere.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual void Empty() = 0;
    // Announces wave data (without rendering it).
    virtual void AnnounceWave() = 0;
    virtual bool WaveAvailable() const = 0;
};

// The headless clipboard: a flag in this process.
class InProcessClipboard final : public ClipboardFlag {
public:
    bool Open() override { return !busy; }
    void Close() override {}
    void Empty() override { wave_ = false; }
    void AnnounceWave() override { wave_ = true; }
    bool WaveAvailable() const override { return wave_; }
    // Tests set this to play another program holding the clipboard.
    bool busy = false;

private:
    bool wave_ = false;
};

// The clipboard in use (the in-process one unless the desktop program installs its own).
ClipboardFlag& Clipboard();
void SetClipboard(ClipboardFlag* clipboard);

// The path of the wave file holding the clipboard contents; empty at start.
std::string& ClipboardFile();
// When a window's view goes: empties the clipboard, deletes the file and forgets it.
void ReleaseClipboardFile();

// Told when the clipboard's wave data went away or the clipboard itself was
// replaced, so Paste commands can be enabled or greyed out.
platform::Signal<>& ClipboardChanges();

}  // namespace korvi::document

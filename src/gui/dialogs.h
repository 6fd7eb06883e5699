// The small dialogs of the document window.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <wx/dialog.h>

class wxSlider;
class wxTextCtrl;

namespace korvi::gui {

// "Paste Mix Levels": the clipboard's and the file's level, -100.0 .. +12.0 dB.
class PasteMixDialog : public wxDialog {
public:
    explicit PasteMixDialog(wxWindow* parent);
    // Tenths of a dB, clipboard first.
    std::pair<int, int> Levels() const { return {levels_[0], levels_[1]}; }
    void SetLevels(int clipboardTenths, int fileTenths);

private:
    void Show(int which);
    int levels_[2] = {0, 0};
    wxSlider* sliders_[2] = {};
    wxTextCtrl* edits_[2] = {};
};

// Asks for the levels; nothing when cancelled.
std::optional<std::pair<int, int>> AskPasteMixLevels(wxWindow* parent);

// The File Information box of a wave file.
class FileInfoDialog : public wxDialog {
public:
    FileInfoDialog(wxWindow* parent, const std::string& path);
};

// Shows a dialog modally, or hands it, shown, to the driver a test installed,
// which answers it and returns the button's identifier.
int RunDialog(wxDialog& dialog);
void SetDialogDriver(std::function<int(wxDialog&)> driver);

}  // namespace korvi::gui

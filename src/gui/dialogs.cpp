/*
 * Holds the Paste Mix Levels dialog, the File Information box and the RunDialog test hook. The
 * paste-mix dialog keeps two levels in tenths of a dB, each clamped to -1000..120 (-100.0..+12.0
 * dB). Each level is mirrored in a slider and a text field. A slider move sets the level, and Show
 * rewrites the field. Text is parsed, rounded to a tenth and clamped, and Show then moves the
 * slider. OK parses both fields once more before the levels are read.
 */
#include "gui/dialogs.h"

#include <cmath>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/document.h"

namespace korvi::gui {
namespace {
// Empty until a test installs a driver; while empty, dialogs run truly modally.
std::function<int(wxDialog&)> gDriver;
constexpr int kMinTenths = -1000;
constexpr int kMaxTenths = 120;
}  // namespace

void SetDialogDriver(std::function<int(wxDialog&)> driver) { gDriver = std::move(driver); }

int RunDialog(wxDialog& dialog) {
    if (!gDriver) return dialog.ShowModal();
    // The dialog is shown modelessly so the driver can work its controls, then hidden once the
    // driver returns its answer.
    dialog.Show();
    const int result = gDriver(dialog);
    dialog.Hide();
    return result;
}

PasteMixDialog::PasteMixDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Paste Mix Levels") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Three columns — label, slider, field — with the slider column taking any extra width.
    auto* grid = new wxFlexGridSizer(3, 8, 8);
    grid->AddGrowableCol(1);
    const char* labels[2] = {"File 1:Clipboard", "File 2 (dB)"};
    for (int i = 0; i < 2; ++i) {
        grid->Add(new wxStaticText(this, wxID_ANY, labels[i]), 0, wxALIGN_CENTER_VERTICAL);
        // The slider counts tenths of a dB directly, so its range is the clamp range.
        sliders_[i] = new wxSlider(this, wxID_ANY, 0, kMinTenths, kMaxTenths, wxDefaultPosition, wxSize(260, -1));
        grid->Add(sliders_[i], 1, wxEXPAND);
        edits_[i] = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(70, -1), wxTE_PROCESS_ENTER);
        grid->Add(edits_[i], 0, wxALIGN_CENTER_VERTICAL);
        sliders_[i]->Bind(wxEVT_SLIDER, [this, i](wxCommandEvent&) {
            levels_[i] = sliders_[i]->GetValue();
            Show(i);
        });
        // A typed value takes effect when the field is left or Enter is pressed;
        // text that is no number puts the last good value back.
        auto takeText = [this, i] {
            double db = 0;
            // ToCDouble always reads a '.' decimal point, whatever the locale. For example,
            // "-3.46" becomes -34.6, rounds to -35, and shows as "-3.5". Text that does not parse
            // leaves the level as it was, and Show puts it back.
            if (edits_[i]->GetValue().ToCDouble(&db)) {
                levels_[i] = std::clamp(static_cast<int>(std::lround(db * 10)), kMinTenths, kMaxTenths);
            }
            Show(i);
        };
        edits_[i]->Bind(wxEVT_TEXT_ENTER, [takeText](wxCommandEvent&) { takeText(); });
        edits_[i]->Bind(wxEVT_KILL_FOCUS, [takeText](wxFocusEvent& e) {
            takeText();
            // Skip lets the toolkit finish moving the focus.
            e.Skip();
        });
    }
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    // A value typed without Enter or leaving the field is taken here. Skip then lets the standard
    // OK handling end the dialog.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
        // Enter in a field is taken before OK reads the levels.
        for (int i = 0; i < 2; ++i) {
            double db = 0;
            if (edits_[i]->GetValue().ToCDouble(&db))
                levels_[i] = std::clamp(static_cast<int>(std::lround(db * 10)), kMinTenths, kMaxTenths);
        }
        e.Skip();
    }, wxID_OK);
    // This fills both fields with "0.0" so they never start blank.
    SetLevels(0, 0);
}

void PasteMixDialog::SetLevels(int clipboardTenths, int fileTenths) {
    levels_[0] = std::clamp(clipboardTenths, kMinTenths, kMaxTenths);
    levels_[1] = std::clamp(fileTenths, kMinTenths, kMaxTenths);
    Show(0);
    Show(1);
}

void PasteMixDialog::Show(int which) {
    sliders_[which]->SetValue(levels_[which]);
    // ChangeValue sends no text event, so writing the field cannot start another parse. Levels
    // show with one decimal, for example -35 becomes "-3.5".
    edits_[which]->ChangeValue(wxString::FromCDouble(levels_[which] / 10.0, 1));
}

std::optional<std::pair<int, int>> AskPasteMixLevels(wxWindow* parent) {
    PasteMixDialog dlg(parent);
    // Cancel or any other button yields nothing.
    if (RunDialog(dlg) != wxID_OK) return std::nullopt;
    return dlg.Levels();
}

FileInfoDialog::FileInfoDialog(wxWindow* parent, const std::string& path)
    : wxDialog(parent, wxID_ANY, "File Information") {
    const document::FileInfoValues v = document::GetFileInfo(path);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 6, 16);
    // The pointers refer to v, which lives until the constructor returns; the labels are built
    // before then.
    const std::pair<const char*, const std::string*> rows[] = {
        {"Name:", &v.name},         {"Path:", &v.path},       {"Length:", &v.length}, {"Sample rate:", &v.rate},
        {"Bits:", &v.bits},         {"Channels:", &v.channels}, {"Size:", &v.size},   {"Modified:", &v.modified},
    };
    for (const auto& [label, value] : rows) {
        grid->Add(new wxStaticText(this, wxID_ANY, label));
        // The model's strings are UTF-8.
        grid->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(*value)));
    }
    top->Add(grid, 1, wxEXPAND | wxALL, 12);
    top->Add(CreateSeparatedButtonSizer(wxOK), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
}

}  // namespace korvi::gui

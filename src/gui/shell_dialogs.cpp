/*
 * Builds the main window's own dialogs and helpers: Preferences, the audio device choice, Tip of
 * the Day, Welcome, a drawn splash screen, About, the resource path search and the HTML user
 * guide. The dialogs hold copies of model values or a model object, fill their controls from them
 * in the constructor, and hand the results back through accessors after ShowModal. Preferences
 * validates on OK through TryOk before it ends. TipDialog writes the start-up choice back when it
 * is destroyed. HelpWindow loads the guide on first use, and both of its Show calls go through
 * that load.
 */
#include "gui/shell_dialogs.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <vector>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpwnd.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splash.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/aboutdlg.h>

#include "audio/playback.h"
#include "audio/wave_device.h"
#include "gui/icons.h"
#include "gui/wx_platform.h"
#include "platform/file_system.h"
#include "platform/prompter.h"
#include "platform/settings.h"

#ifndef KORVI_VERSION_TEXT
// A build can supply the version text; otherwise this default is shown on the splash and in About.
#define KORVI_VERSION_TEXT "0.1"
#endif

namespace korvi::gui {

using platform::PreferencesField;

namespace {
// Colours are packed and unpacked with the platform helpers, so the dialog converts only at its
// edges.
wxColour ToWx(uint32_t c) { return wxColour(platform::ColourRed(c), platform::ColourGreen(c), platform::ColourBlue(c)); }
uint32_t FromWx(const wxColour& c) { return platform::Colour(c.Red(), c.Green(), c.Blue()); }
}  // namespace

// --- Preferences

PreferencesDialog::PreferencesDialog(wxWindow* parent, const platform::PreferencesValues& values)
    : wxDialog(parent, wxID_ANY, "Preferences"), values_(values) {
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* dirRow = new wxBoxSizer(wxHORIZONTAL);
    dirRow->Add(new wxStaticText(this, wxID_ANY, "Temporary directory:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    tempPath_ = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(values.tempPath), wxDefaultPosition,
                               wxSize(300, -1));
    dirRow->Add(tempPath_, 1, wxALIGN_CENTER_VERTICAL);
    auto* browse = new wxButton(this, wxID_ANY, "Browse");
    dirRow->Add(browse, 0, wxLEFT, 6);
    top->Add(dirRow, 0, wxEXPAND | wxALL, 10);
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        wxDirDialog dlg(this, "Choose a temporary directory", tempPath_->GetValue());
        if (dlg.ShowModal() == wxID_OK) tempPath_->SetValue(dlg.GetPath());
    });

    showSource_ = new wxCheckBox(this, wxID_ANY, "Show Source Waveform");
    showDest_ = new wxCheckBox(this, wxID_ANY, "Show Destination Waveform");
    showSource_->SetValue(values.showSource);
    showDest_->SetValue(values.showDest);
    top->Add(showSource_, 0, wxLEFT | wxRIGHT, 10);
    top->Add(showDest_, 0, wxLEFT | wxRIGHT | wxTOP, 10);

    auto* grid = new wxFlexGridSizer(2, 6, 12);
    // Each call adds a label and an integer field as one row of the two-column grid and returns
    // the field.
    auto number = [&](const char* label, int value) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* field = new wxTextCtrl(this, wxID_ANY, wxString::Format("%d", value), wxDefaultPosition, wxSize(90, -1));
        grid->Add(field);
        return field;
    };
    displayLimit_ = number("Display length limit (MB):", values.displayLimitMb);
    buffers_ = number("Preview buffers:", values.previewBuffers);
    undoLevels_ = number("Number of undo levels:", values.undoLevels);
    nudge_ = number("Nudge size (samples):", values.nudge);
    top->Add(grid, 0, wxALL, 10);

    auto* colours = new wxFlexGridSizer(3, 6, 12);
    // The button writes the chosen colour through the pointer straight into values_, then
    // refreshes both swatches. The third column is an empty spacer.
    auto colourRow = [&](const char* label, uint32_t* colour) {
        auto* button = new wxButton(this, wxID_ANY, label);
        auto* swatch = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(60, 22), wxBORDER_SIMPLE);
        colours->Add(button);
        colours->Add(swatch, 0, wxALIGN_CENTER_VERTICAL);
        colours->AddSpacer(1);
        button->Bind(wxEVT_BUTTON, [this, colour](wxCommandEvent&) {
            wxColourData data;
            data.SetColour(ToWx(*colour));
            wxColourDialog dlg(this, &data);
            if (dlg.ShowModal() != wxID_OK) return;
            *colour = FromWx(dlg.GetColourData().GetColour());
            ShowColours();
        });
        return swatch;
    };
    backgroundSwatch_ = colourRow("Background Colour...", &values_.background);
    highlightSwatch_ = colourRow("Highlight Colour...", &values_.highlight);
    top->Add(colours, 0, wxLEFT | wxRIGHT, 10);

    loopPreview_ = new wxCheckBox(this, wxID_ANY, "Loop Preview");
    cleanDisplay_ = new wxCheckBox(this, wxID_ANY, "Clean Display");
    loopPreview_->SetValue(values.loopPreview);
    cleanDisplay_->SetValue(values.cleanDisplay);
    top->Add(loopPreview_, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(cleanDisplay_, 0, wxLEFT | wxRIGHT | wxTOP, 10);

    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    ShowColours();
    // OK is bound here so the dialog closes only when TryOk accepts. A refused OK leaves it open
    // with the message shown.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (TryOk()) EndModal(wxID_OK);
    }, wxID_OK);
}

void PreferencesDialog::SetColours(uint32_t background, uint32_t highlight) {
    values_.background = background;
    values_.highlight = highlight;
    ShowColours();
}

void PreferencesDialog::ShowColours() {
    backgroundSwatch_->SetBackgroundColour(ToWx(values_.background));
    highlightSwatch_->SetBackgroundColour(ToWx(values_.highlight));
    backgroundSwatch_->Refresh();
    highlightSwatch_->Refresh();
}

wxTextCtrl* PreferencesDialog::NumberField(PreferencesField field) {
    switch (field) {
    case PreferencesField::DisplayLimit: return displayLimit_;
    case PreferencesField::PreviewBuffers: return buffers_;
    case PreferencesField::UndoLevels: return undoLevels_;
    case PreferencesField::Nudge: return nudge_;
    // TempPath has no number field and falls through to the directory edit, so a refusal that
    // names it still focuses a control.
    case PreferencesField::TempPath: break;
    }
    return tempPath_;
}

bool PreferencesDialog::TryOk() {
    // The fields are read into a copy, so a refusal leaves values_ as it was.
    platform::PreferencesValues v = values_;
    v.tempPath = std::string(tempPath_->GetValue().utf8_str());
    v.showSource = showSource_->GetValue();
    v.showDest = showDest_->GetValue();
    v.loopPreview = loopPreview_->GetValue();
    v.cleanDisplay = cleanDisplay_->GetValue();
    const std::pair<PreferencesField, int*> numbers[] = {{PreferencesField::DisplayLimit, &v.displayLimitMb},
                                                         {PreferencesField::PreviewBuffers, &v.previewBuffers},
                                                         {PreferencesField::UndoLevels, &v.undoLevels},
                                                         {PreferencesField::Nudge, &v.nudge}};
    for (const auto& [field, value] : numbers) {
        long n = 0;
        // The text is trimmed at both ends before parsing: " 12 " gives 12. "1.5", an empty field
        // or 3000000000 (beyond 32 bits, since long is wider on 64-bit Linux) is refused, and the
        // first bad field gets focus.
        if (!NumberField(field)->GetValue().Trim().Trim(false).ToLong(&n) || n < INT32_MIN || n > INT32_MAX) {
            Prompts().Message("Please enter an integer.", "Korvi", platform::Icon::Warning);
            NumberField(field)->SetFocus();
            return false;
        }
        *value = static_cast<int>(n);
    }
    // CheckPreferences returns a refusal only when the values break a model rule. Its field is
    // focused and selected so the user can retype it.
    if (auto refusal = platform::CheckPreferences(v)) {
        Prompts().Message(refusal->text, refusal->caption, platform::Icon::Warning);
        NumberField(refusal->field)->SetFocus();
        NumberField(refusal->field)->SelectAll();
        return false;
    }
    values_ = v;
    // ChangeValue writes the stored path back without raising a text event.
    tempPath_->ChangeValue(wxString::FromUTF8(v.tempPath));
    return true;
}

// --- Audio I/O Selection

DeviceSelectionDialog::DeviceSelectionDialog(wxWindow* parent, int input, int output)
    : wxDialog(parent, wxID_ANY, "Audio I/O Selection") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 8, 12);
    input_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(320, -1));
    output_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(320, -1));
    // Without an audio backend both lists stay empty. With one, each list position is the
    // backend's device index.
    if (audio::AudioBackend* backend = audio::Backend()) {
        for (int i = 0; i < backend->InputCount(); ++i) input_->Append(wxString::FromUTF8(backend->InputName(i)));
        for (int i = 0; i < backend->OutputCount(); ++i) output_->Append(wxString::FromUTF8(backend->OutputName(i)));
    }
    // An index outside the list leaves nothing selected, and Input or Output then returns
    // wxNOT_FOUND.
    if (input >= 0 && input < static_cast<int>(input_->GetCount())) input_->SetSelection(input);
    if (output >= 0 && output < static_cast<int>(output_->GetCount())) output_->SetSelection(output);
    grid->Add(new wxStaticText(this, wxID_ANY, "Input Device"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(input_, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Output Device"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(output_, 1, wxEXPAND);
    top->Add(grid, 1, wxEXPAND | wxALL, 12);
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
}

int DeviceSelectionDialog::Input() const { return input_->GetSelection(); }
int DeviceSelectionDialog::Output() const { return output_->GetSelection(); }

// --- Tip of the Day

TipDialog::TipDialog(wxWindow* parent, platform::IniFile& settings, const std::string& tipsPath)
    : wxDialog(parent, wxID_ANY, "Tip of the Day"), tips_(settings, tipsPath) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Did you know...");
    // The text is a child of the static box, as a box sizer's contents are meant to be.
    text_ = new wxStaticText(box->GetStaticBox(), wxID_ANY, "", wxDefaultPosition, wxSize(420, 110));
    box->Add(text_, 1, wxEXPAND | wxALL, 8);
    top->Add(box, 1, wxEXPAND | wxALL, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    showAtStartUp_ = new wxCheckBox(this, wxID_ANY, "Show Tips on StartUp");
    row->Add(showAtStartUp_, 1, wxALIGN_CENTER_VERTICAL);
    auto* next = new wxButton(this, wxID_ANY, "Next Tip");
    next_ = next;
    row->Add(next, 0, wxRIGHT, 6);
    row->Add(new wxButton(this, wxID_CANCEL, "Close"));
    top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { NextTip(); });
    // The tips file is opened before the checkbox and the first tip are read from it.
    tips_.Open();
    showAtStartUp_->SetValue(tips_.ShowAtStartUp());
    ShowTip();
}

TipDialog::~TipDialog() {
    // The start-up choice is saved when the dialog is destroyed, whichever button closed it, and
    // then the file is closed.
    tips_.SetShowAtStartUp(showAtStartUp_->GetValue());
    tips_.Close();
}

void TipDialog::NextTip() {
    tips_.Next();
    ShowTip();
}

void TipDialog::ShowTip() {
    text_->SetLabel(wxString::FromUTF8(tips_.Text()));
    // The text is wrapped at the width it was created with, 420 pixels.
    text_->Wrap(420);
    // Next Tip is disabled once the tip file reports no next tip.
    next_->Enable(tips_.NextEnabled());
}

// --- Welcome

WelcomeDialog::WelcomeDialog(wxWindow* parent, bool dontShowAgain) : wxDialog(parent, wxID_ANY, "Welcome") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY,
                              "Welcome to Korvi. Record a new transfer from your turntable or tape deck,\n"
                              "or open a wave file you have already transferred."),
             0, wxALL, 14);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* record = new wxButton(this, wxID_ANY, "Record");
    auto* open = new wxButton(this, wxID_ANY, "Open File");
    row->Add(record, 0, wxRIGHT, 10);
    row->Add(open);
    top->Add(row, 0, wxALIGN_CENTER | wxALL, 8);
    dontShow_ = new wxCheckBox(this, wxID_ANY, "Dont ever show this screen again");
    dontShow_->SetValue(dontShowAgain);
    top->Add(dontShow_, 0, wxALL, 14);
    top->Add(CreateSeparatedButtonSizer(wxCLOSE), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    // The modal result is the choice plus 10000, which keeps it apart from the wxID_CLOSE that
    // Close returns.
    record->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kWelcomeRecord + 10000); });
    open->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kWelcomeOpen + 10000); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CLOSE); }, wxID_CLOSE);
}

bool WelcomeDialog::DontShowAgain() const { return dontShow_->GetValue(); }

// --- Splash

namespace {
// Holds the splash on screen, or null. ShowSplash sets it and the splash's destroy handler clears
// it.
wxSplashScreen* gSplash = nullptr;

// Our own picture: a record's grooves beside the waveform it becomes.
wxBitmap SplashPicture() {
    const wxSize size(460, 280);
    wxBitmap bitmap(size.x, size.y, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(32, 36, 48)));
    dc.Clear();
    // The record.
    const wxPoint centre(140, 120);
    dc.SetBrush(wxBrush(wxColour(12, 12, 14)));
    dc.SetPen(wxPen(wxColour(70, 70, 80)));
    dc.DrawCircle(centre, 100);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // There are fifteen grooves, radius 38 to 94 in steps of 4, each a little lighter than the one
    // inside it: r/3 adds 12 at radius 38 and 31 at radius 94.
    for (int r = 38; r < 98; r += 4) {
        dc.SetPen(wxPen(wxColour(40 + r / 3, 40 + r / 3, 48 + r / 3)));
        dc.DrawCircle(centre, r);
    }
    dc.SetBrush(wxBrush(wxColour(255, 255, 192)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawCircle(centre, 32);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawCircle(centre, 4);
    // The waveform coming off it.
    dc.SetPen(wxPen(wxColour(255, 230, 0), 2));
    wxPoint last(250, 120);
    for (int x = 250; x < 440; x += 3) {
        const double t = (x - 250) / 190.0;
        // The amplitude 60·(1−t)·e^−t fades along x. t runs from 0 at x 250 toward 1 at x 439, so
        // the swing starts at 60 pixels and is about 0.1 pixel at the right.
        const int y = 120 + static_cast<int>(std::sin(x * 0.35) * 60 * (1.0 - t) * std::exp(-t));
        dc.DrawLine(last, wxPoint(x, y));
        last = wxPoint(x, y);
    }
    // Version and maker lines, centred near the bottom.
    wxFont font(wxFontInfo(wxSize(0, 18)).Bold());
    dc.SetFont(font);
    dc.SetTextForeground(*wxWHITE);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxString lines[2] = {wxString("Korvi ") + KORVI_VERSION_TEXT + " - audio restoration",
                               "Made for records and tapes, on Linux"};
    const int lineHeight = dc.GetTextExtent("Ag").y;
    for (int i = 0; i < 2; ++i) {
        const wxSize ext = dc.GetTextExtent(lines[i]);
        // Lines are centred across the width and stacked upward from 8 pixels above the bottom:
        // with a 22-pixel line height their tops sit at 228 and 250.
        dc.DrawText(lines[i], (size.x - ext.x) / 2, size.y - (2 - i) * lineHeight - 8);
    }
    // The bitmap is taken out of the DC before it is returned, as wxWidgets requires for a bitmap
    // selected into a memory DC.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}
}  // namespace

bool SplashShowing() { return gSplash != nullptr; }

void ShowSplash(wxWindow* frame) {
    if (gSplash) return;
    // The splash is shown for 4000 ms, centred on the frame, on top and without a taskbar entry.
    // wxSplashScreen deletes itself when it times out.
    gSplash = new wxSplashScreen(SplashPicture(), wxSPLASH_CENTRE_ON_PARENT | wxSPLASH_TIMEOUT, 4000, frame,
                                 wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxBORDER_SIMPLE | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP);
    // A key or a click closes it early (the splash does that itself); forget it when it goes.
    gSplash->Bind(wxEVT_DESTROY, [](wxWindowDestroyEvent& e) {
        // Only the splash's own destroy event clears the pointer, and Skip passes the event on.
        if (e.GetEventObject() == gSplash) gSplash = nullptr;
        e.Skip();
    });
}

// --- About

void ShowAbout(wxWindow* parent) {
    wxAboutDialogInfo info;
    info.SetName("Korvi");
    info.SetVersion(KORVI_VERSION_TEXT);
    info.SetDescription("Audio restoration and wave editing for record and tape transfers.");
    wxAboutBox(info, parent);
}

// --- resources and help

std::string ResourcePath(const std::string& name) {
    std::vector<std::string> dirs;
    // Given, it is the only place looked at.
    if (const char* env = std::getenv("KORVI_RESOURCE_DIR"); env && *env) return std::string(env) + "/" + name;
    char self[4096];
    // readlink does not end its text with a NUL, hence the one-byte reserve and the terminator
    // added below. A failed read skips the installed location.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        const wxFileName exe(wxString::FromUTF8(self));
        // An installed program: <prefix>/bin/korvi and <prefix>/share/korvi.
        wxFileName share(exe.GetPath(), "");
        share.RemoveLastDir();
        share.AppendDir("share");
        share.AppendDir("korvi");
        dirs.emplace_back(share.GetPath().utf8_str());
    }
#ifdef KORVI_SOURCE_TREE
    // Run from its build folder: the files in the source tree.
    dirs.emplace_back(KORVI_SOURCE_TREE "/resources");
    dirs.emplace_back(KORVI_SOURCE_TREE);
#endif
    for (const auto& dir : dirs) {
        const std::string path = dir + "/" + name;
        // A candidate counts when it names an existing file or directory, and the first match in
        // order wins.
        if (platform::FileExists(path) || wxFileName::DirExists(wxString::FromUTF8(path))) return path;
    }
    // With no match the first candidate is returned anyway; the bare name is returned only when
    // there is no candidate at all.
    return dirs.empty() ? name : dirs.front() + "/" + name;
}

HelpWindow::HelpWindow() = default;
HelpWindow::~HelpWindow() = default;

bool HelpWindow::Load() {
    // The guide is loaded once, and later calls reuse the controller.
    if (loaded_) return true;
    const std::string book = ResourcePath("help/korvi.hhp");
    if (!platform::FileExists(book)) {
        Prompts().Message("The user guide could not be found: " + book, "Help", platform::Icon::Warning);
        return false;
    }
    controller_ = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE);
    if (!controller_->AddBook(wxFileName(wxString::FromUTF8(book)))) {
        // The controller is dropped on a failed read, so loaded_ stays false and the next request
        // tries again.
        controller_.reset();
        Prompts().Message("The user guide could not be read: " + book, "Help", platform::Icon::Warning);
        return false;
    }
    loaded_ = true;
    return true;
}

bool HelpWindow::ShowContents() {
    if (!Load() || !controller_->DisplayContents()) return false;
    // A help frame narrower than 800 pixels is enlarged to 900 by 640.
    if (wxFrame* frame = controller_->GetFrame(); frame && frame->GetSize().x < 800) frame->SetSize(900, 640);
    return true;
}

namespace {
// Searches depth-first for the first notebook in the window tree, the window itself included.
wxNotebook* FindNotebook(wxWindow* w) {
    if (auto* nb = dynamic_cast<wxNotebook*>(w)) return nb;
    for (wxWindow* child : w->GetChildren())
        if (auto* nb = FindNotebook(child)) return nb;
    return nullptr;
}
}  // namespace

bool HelpWindow::ShowSearch() {
    // Showing the contents first loads the guide and opens its window.
    if (!ShowContents()) return false;
    // The guide's window opens on its Search page.
    if (wxWindow* window = controller_->GetHelpWindow())
        if (wxNotebook* pages = FindNotebook(window))
            for (size_t i = 0; i < pages->GetPageCount(); ++i)
                if (pages->GetPageText(i) == _("Search")) pages->SetSelection(i);
    return true;
}

}  // namespace korvi::gui

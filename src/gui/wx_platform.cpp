/*
 * Binds the platform interfaces to wxWidgets. WxEventLoop posts work through wxApp::CallAfter and
 * counts each posted callback once it finishes, so DispatchOne and DispatchOneFor can pump the wx
 * loop until that count moves. WxPrompter turns each question into a modal wx dialog parented to
 * the app's top window, converting strings to and from UTF-8; AppPrompter forwards to it unless
 * SetPromptOverride installed another prompter. WxClipboardFlag offers a custom wave format with
 * no data on the clipboard and caches whether it is present. Loop, Prompts, WxClipboard,
 * SummaryCancel and PanesSummaryPump each return a function-local static built on first call.
 */
#include "gui/wx_platform.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

namespace korvi::gui {
namespace {
// The prompter installed through SetPromptOverride, not owned here; while it is null,
// AppPrompter::Target uses the real dialogs.
platform::Prompter* gOverride = nullptr;

// Dialogs attach to the app's top window; with no wxApp, or no top window, they get a null parent
// and open unowned.
wxWindow* DialogParent() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

// Maps the platform icon to a wx message-box style bit; None adds no icon bits, so the result is
// 0.
long IconStyle(platform::Icon icon) {
    switch (icon) {
    case platform::Icon::Information: return wxICON_INFORMATION;
    case platform::Icon::Warning: return wxICON_WARNING;
    case platform::Icon::Error: return wxICON_ERROR;
    case platform::Icon::Question: return wxICON_QUESTION;
    case platform::Icon::None: break;
    }
    return 0;
}

// Runs one round of the wx loop: whatever is queued, then waits briefly for more.
void PumpOnce(int timeoutMs) {
    // Queued events are processed both before and after the wait, so callbacks queued during the
    // dispatch run in this round rather than the next.
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
    if (auto* loop = wxEventLoopBase::GetActive()) {
        loop->DispatchTimeout(timeoutMs);
    } else {
        // With no active loop there is nothing to dispatch; the sleep keeps the caller's polling
        // loop from spinning.
        wxMilliSleep(static_cast<unsigned long>(timeoutMs));
    }
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
}
}  // namespace

// CallAfter queues the event to run later on the main event loop, and handled_ is bumped only
// after the event returns, which is what DispatchOne waits for. With no wxApp the event is dropped
// and never runs.
void WxEventLoop::Post(std::function<void()> event) {
    if (!wxTheApp) return;
    wxTheApp->CallAfter([this, event = std::move(event)] {
        event();
        ++handled_;
    });
}

void WxEventLoop::DrainPending() {
    if (!wxTheApp) return;
    // Lets input and paint events through too, so a long edit stays responsive
    // (and its Cancel button can be pressed) while it pumps.
    if (auto* loop = wxEventLoopBase::GetActive()) {
        while (loop->Pending()) loop->Dispatch();
    }
    // Runs the queued CallAfter callbacks, including those Post just queued, after the native
    // events above.
    wxTheApp->ProcessPendingEvents();
}

// Pumps in 10 ms rounds until at least one posted event has completed; any posted event counts,
// not a particular one.
void WxEventLoop::DispatchOne() {
    const unsigned long before = handled_;
    while (handled_ == before) PumpOnce(10);
}

// Like DispatchOne, but gives up at the deadline: false if no posted event finished in time, true
// as soon as one did. The deadline is checked before each 5 ms round, so a zero timeout returns
// false without pumping.
bool WxEventLoop::DispatchOneFor(std::chrono::milliseconds timeout) {
    const unsigned long before = handled_;
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (handled_ == before) {
        if (std::chrono::steady_clock::now() >= until) return false;
        PumpOnce(5);
    }
    return true;
}

void WxPrompter::Message(const std::string& text, const std::string& caption, platform::Icon icon) {
    wxMessageDialog dlg(DialogParent(), wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | IconStyle(icon));
    dlg.ShowModal();
}

// The icon bits and the button bits are ORed into one style. Any result other than Yes, No or Ok
// maps to Cancel, including a dialog closed without a button.
platform::Answer WxPrompter::Ask(const std::string& text, const std::string& caption, platform::Buttons buttons,
                                 platform::Icon icon) {
    long style = IconStyle(icon);
    switch (buttons) {
    case platform::Buttons::Ok: style |= wxOK; break;
    case platform::Buttons::OkCancel: style |= wxOK | wxCANCEL; break;
    case platform::Buttons::YesNo: style |= wxYES_NO; break;
    case platform::Buttons::YesNoCancel: style |= wxYES_NO | wxCANCEL; break;
    }
    wxMessageDialog dlg(DialogParent(), wxString::FromUTF8(text), wxString::FromUTF8(caption), style);
    switch (dlg.ShowModal()) {
    case wxID_YES: return platform::Answer::Yes;
    case wxID_NO: return platform::Answer::No;
    case wxID_OK: return platform::Answer::Ok;
    default: return platform::Answer::Cancel;
    }
}

namespace {
// Splits initialPath into directory and file name, so "/tmp/a.wav" opens in /tmp with a.wav filled
// in. Returns nullopt when the dialog is not confirmed, otherwise the chosen path as UTF-8.
std::optional<std::string> FileDialog(const std::string& title, const std::string& wildcard,
                                      const std::string& initialPath, long style) {
    wxFileName initial(wxString::FromUTF8(initialPath));
    wxFileDialog dlg(DialogParent(), wxString::FromUTF8(title), initial.GetPath(), initial.GetFullName(),
                     wxString::FromUTF8(wildcard), style);
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    return std::string(dlg.GetPath().utf8_str());
}
}  // namespace

std::optional<std::string> WxPrompter::AskOpenPath(const std::string& title, const std::string& wildcard,
                                                   const std::string& initialPath) {
    // wxFD_FILE_MUST_EXIST has the dialog itself refuse names that are not existing files.
    return FileDialog(title, wildcard, initialPath, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
}

std::optional<std::string> WxPrompter::AskSavePath(const std::string& title, const std::string& wildcard,
                                                   const std::string& initialPath) {
    // The core asks before replacing a file itself.
    return FileDialog(title, wildcard, initialPath, wxFD_SAVE);
}

// The multi-select form of AskOpenPath: on OK it returns every selected path, in the order
// GetPaths gives them.
std::optional<std::vector<std::string>> WxPrompter::AskOpenPaths(const std::string& title,
                                                                 const std::string& wildcard,
                                                                 const std::string& initialPath) {
    wxFileName initial(wxString::FromUTF8(initialPath));
    wxFileDialog dlg(DialogParent(), wxString::FromUTF8(title), initial.GetPath(), initial.GetFullName(),
                     wxString::FromUTF8(wildcard), wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    wxArrayString paths;
    dlg.GetPaths(paths);
    std::vector<std::string> out;
    for (const auto& p : paths) out.emplace_back(p.utf8_str());
    return out;
}

std::optional<std::string> WxPrompter::AskText(const std::string& prompt, const std::string& caption,
                                               const std::string& initial) {
    wxTextEntryDialog dlg(DialogParent(), wxString::FromUTF8(prompt), wxString::FromUTF8(caption),
                          wxString::FromUTF8(initial));
    // A preset's name is a key of the presets file, at most 64 characters.
    if (caption == "Preset Name") dlg.SetMaxLength(64);
    // Cancel yields nullopt, so an empty string in the result means an empty entry was accepted.
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    return std::string(dlg.GetValue().utf8_str());
}

// The override is read again on each call, so setting or clearing it takes effect at the next
// prompt. The real WxPrompter is built the first time this runs.
platform::Prompter& AppPrompter::Target() {
    static WxPrompter real;
    return gOverride ? *gOverride : real;
}

AppPrompter& Prompts() {
    static AppPrompter prompter;
    return prompter;
}

void SetPromptOverride(platform::Prompter* prompter) { gOverride = prompter; }

WxEventLoop& Loop() {
    static WxEventLoop loop;
    return loop;
}

namespace {
// Built on first call and shared by AnnounceWave and WaveAvailable, so both use the same format.
const wxDataFormat& WaveFormat() {
    static const wxDataFormat format("audio/x-wav");
    return format;
}
// Long enough that idle updates stay off the X server, short enough that a
// copy in another program shows in the menus at once to a user.
constexpr auto kClipboardRecheck = std::chrono::milliseconds(500);
}  // namespace

// An already open clipboard counts as success, so nested Open calls succeed; true whenever the
// clipboard is open afterwards.
bool WxClipboardFlag::Open() { return wxTheClipboard->IsOpened() || wxTheClipboard->Open(); }

void WxClipboardFlag::Close() {
    if (wxTheClipboard->IsOpened()) wxTheClipboard->Close();
}

// Records the empty state at once, so WaveAvailable answers false from the cache for the next
// recheck interval instead of asking the clipboard.
void WxClipboardFlag::Empty() {
    wxTheClipboard->Clear();
    Remember(false);
}

// Opens the clipboard only if the caller had not, and closes it only in that case, leaving a
// caller's open session as it was. If opening fails, nothing is announced and the cached state is
// left unchanged.
void WxClipboardFlag::AnnounceWave() {
    const bool wasOpen = wxTheClipboard->IsOpened();
    if (!wasOpen && !wxTheClipboard->Open()) return;
    // The data itself stays in the clipboard file; only the format is offered.
    wxTheClipboard->SetData(new wxCustomDataObject(WaveFormat()));
    if (!wasOpen) wxTheClipboard->Close();
    Remember(true);
}

// Answers from the cache while the last check is younger than kClipboardRecheck: checked 300 ms
// ago, it returns available_; 600 ms ago, it asks the clipboard again. If the clipboard cannot be
// opened the answer is false, and that false is cached too.
bool WxClipboardFlag::WaveAvailable() const {
    const auto now = std::chrono::steady_clock::now();
    if (checked_ && now - *checked_ < kClipboardRecheck) return available_;
    bool available = false;
    const bool wasOpen = wxTheClipboard->IsOpened();
    if (wasOpen || wxTheClipboard->Open()) {
        available = wxTheClipboard->IsSupported(WaveFormat());
        if (!wasOpen) wxTheClipboard->Close();
    }
    Remember(available);
    return available;
}

// Const, with mutable fields, so the const WaveAvailable can refresh the cache.
void WxClipboardFlag::Remember(bool available) const {
    available_ = available;
    checked_ = std::chrono::steady_clock::now();
}

WxClipboardFlag& WxClipboard() {
    static WxClipboardFlag clipboard;
    return clipboard;
}

// One process-wide flag; callers keep the reference and set or clear it in place.
bool& SummaryCancel() {
    static bool cancel = false;
    return cancel;
}

const wavefile::SummaryPump& PanesSummaryPump() {
    // Built once from the addresses of the shared loop and cancel flag, so every pane's summary
    // pumps through the same WxEventLoop and sees the same cancel.
    static const wavefile::SummaryPump pump{&Loop(), &SummaryCancel()};
    return pump;
}

}  // namespace korvi::gui

// The platform interfaces bound to wxWidgets: the program's event queue is
// the wx event loop, and questions are real dialogs unless a test put its own
// prompter in place.
#pragma once
#include <atomic>
#include <chrono>
#include <optional>

#include "document/clipboard.h"
#include "platform/event_loop.h"
#include "platform/prompter.h"
#include "wavefile/summary.h"

class wxWindow;

namespace korvi::gui {

class WxEventLoop final : public platform::EventLoop {
public:
    void Post(std::function<void()> event) override;
    void DrainPending() override;
    void DispatchOne() override;
    bool DispatchOneFor(std::chrono::milliseconds timeout) override;

private:
    // Counts posted events that have run, so DispatchOne knows one did.
    std::atomic<unsigned long> handled_{0};
};

class WxPrompter final : public platform::Prompter {
public:
    void Message(const std::string& text, const std::string& caption, platform::Icon icon) override;
    platform::Answer Ask(const std::string& text, const std::string& caption, platform::Buttons buttons,
                         platform::Icon icon) override;
    std::optional<std::string> AskOpenPath(const std::string& title, const std::string& wildcard,
                                           const std::string& initialPath) override;
    std::optional<std::string> AskSavePath(const std::string& title, const std::string& wildcard,
                                           const std::string& initialPath) override;
    std::optional<std::string> AskText(const std::string& prompt, const std::string& caption,
                                       const std::string& initial) override;
    std::optional<std::vector<std::string>> AskOpenPaths(const std::string& title, const std::string& wildcard,
                                                         const std::string& initialPath) override;
};

// The prompter every window and document of the program uses. It forwards to
// the real dialogs, or to the one a test installed: the single place where a
// test keeps native dialogs from ever opening.
class AppPrompter final : public platform::Prompter {
public:
    void Message(const std::string& text, const std::string& caption, platform::Icon icon) override {
        Target().Message(text, caption, icon);
    }
    platform::Answer Ask(const std::string& text, const std::string& caption, platform::Buttons buttons,
                         platform::Icon icon) override {
        return Target().Ask(text, caption, buttons, icon);
    }
    std::optional<std::string> AskOpenPath(const std::string& title, const std::string& wildcard,
                                           const std::string& initialPath) override {
        return Target().AskOpenPath(title, wildcard, initialPath);
    }
    std::optional<std::string> AskSavePath(const std::string& title, const std::string& wildcard,
                                           const std::string& initialPath) override {
        return Target().AskSavePath(title, wildcard, initialPath);
    }
    std::optional<std::string> AskText(const std::string& prompt, const std::string& caption,
                                       const std::string& initial) override {
        return Target().AskText(prompt, caption, initial);
    }
    std::optional<std::vector<std::string>> AskOpenPaths(const std::string& title, const std::string& wildcard,
                                                         const std::string& initialPath) override {
        return Target().AskOpenPaths(title, wildcard, initialPath);
    }

private:
    platform::Prompter& Target();
};

AppPrompter& Prompts();
// nullptr puts the real dialogs back.
void SetPromptOverride(platform::Prompter* prompter);
WxEventLoop& Loop();

// The clipboard flag as a custom "audio/x-wav" format announced without data,
// so other windows of ours (and other instances) see that wave data is there.
// Asking the X server is a round trip with a nested loop: the answer is kept
// for a short while, and our own copy or clear sets it directly.
class WxClipboardFlag final : public document::ClipboardFlag {
public:
    bool Open() override;
    void Close() override;
    void Empty() override;
    void AnnounceWave() override;
    bool WaveAvailable() const override;
    // The next WaveAvailable asks the clipboard again (on activation).
    void Invalidate() { checked_.reset(); }

private:
    void Remember(bool available) const;
    mutable bool available_ = false;
    mutable std::optional<std::chrono::steady_clock::time_point> checked_;
};
WxClipboardFlag& WxClipboard();

// The pump panes use while summarising big files, and its cancel flag
// (set by Escape or Stop, cleared when a command starts).
bool& SummaryCancel();
const wavefile::SummaryPump& PanesSummaryPump();

}  // namespace korvi::gui

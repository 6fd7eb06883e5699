// The platform interfaces bound to wxWidgets: the program's event queue is
// the wx event loop, and questions are real dialogs unless a test put its own
// prompter in place.
#pragma once
#include <atomic>
#include "platform/event_loop.h"
#include "platform/prompter.h"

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

private:
    platform::Prompter& Target();
};

AppPrompter& Prompts();
// nullptr puts the real dialogs back.
void SetPromptOverride(platform::Prompter* prompter);
WxEventLoop& Loop();

}  // namespace korvi::gui

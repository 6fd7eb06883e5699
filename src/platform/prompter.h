// Every message box, question and file dialog of the core goes through a Prompter,
// so the desktop program shows real dialogs, the command-line tool prints, and
// tests script the answers and read back exactly what the user would have seen.
#pragma once
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace korvi::platform {

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void Message(const std::string& text, const std::string& caption, Icon icon) = 0;
    virtual Answer Ask(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) = 0;
    // Empty optional: the user cancelled the file dialog.
    virtual std::optional<std::string> AskOpenPath(const std::string& title, const std::string& wildcard,
                                                   const std::string& initialPath) = 0;
    virtual std::optional<std::string> AskSavePath(const std::string& title, const std::string& wildcard,
                                                   const std::string& initialPath) = 0;
    // A line of text typed by the user (the preset name box, for example).
    virtual std::optional<std::string> AskText(const std::string& prompt, const std::string& caption,
                                               const std::string& initial) = 0;
    // Several existing files at once; a prompter that cannot offer that asks for one.
    virtual std::optional<std::vector<std::string>> AskOpenPaths(const std::string& title, const std::string& wildcard,
                                                                 const std::string& initialPath) {
        auto one = AskOpenPath(title, wildcard, initialPath);
        if (!one) return std::nullopt;
        return std::vector<std::string>{*one};
    }
};

// Passes every call on to another prompter; a decorator overrides the calls
// it watches or changes.
class ForwardingPrompter : public Prompter {
public:
    explicit ForwardingPrompter(Prompter& inner) : inner_(inner) {}
    void Message(const std::string& text, const std::string& caption, Icon icon) override {
        inner_.Message(text, caption, icon);
    }
    Answer Ask(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) override {
        return inner_.Ask(text, caption, buttons, icon);
    }
    std::optional<std::string> AskOpenPath(const std::string& t, const std::string& w, const std::string& p) override {
        return inner_.AskOpenPath(t, w, p);
    }
    std::optional<std::string> AskSavePath(const std::string& t, const std::string& w, const std::string& p) override {
        return inner_.AskSavePath(t, w, p);
    }
    std::optional<std::string> AskText(const std::string& p, const std::string& c, const std::string& i) override {
        return inner_.AskText(p, c, i);
    }
    std::optional<std::vector<std::string>> AskOpenPaths(const std::string& t, const std::string& w,
                                                         const std::string& p) override {
        return inner_.AskOpenPaths(t, w, p);
    }

protected:
    Prompter& inner_;
};

// Records everything shown and answers from a script; for tests.
class ScriptedPrompter final : public Prompter {
public:
    enum class Kind { Message, Ask, OpenPath, SavePath, Text };
    struct Record {
        Kind kind;
        std::string text;
        std::string caption;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
    };

    void Message(const std::string& text, const std::string& caption, Icon icon) override;
    Answer Ask(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) override;
    std::optional<std::string> AskOpenPath(const std::string& title, const std::string& wildcard,
                                           const std::string& initialPath) override;
    std::optional<std::string> AskSavePath(const std::string& title, const std::string& wildcard,
                                           const std::string& initialPath) override;
    std::optional<std::string> AskText(const std::string& prompt, const std::string& caption,
                                       const std::string& initial) override;
    std::optional<std::vector<std::string>> AskOpenPaths(const std::string& title, const std::string& wildcard,
                                                         const std::string& initialPath) override;

    void QueueAnswer(Answer answer) { answers_.push_back(answer); }
    // The next choice of several files (else they are asked for one by one).
    void QueuePaths(std::vector<std::string> paths) { multiPaths_.push_back(std::move(paths)); }
    // A queued nullopt stands for Cancel in the dialog.
    void QueuePath(std::optional<std::string> path) { paths_.push_back(std::move(path)); }
    void QueueText(std::optional<std::string> text) { texts_.push_back(std::move(text)); }
    // Answer given when the script has run out (tests that do not care).
    void SetDefaultAnswer(Answer answer) { defaultAnswer_ = answer; }

    const std::vector<Record>& Records() const { return records_; }
    std::vector<Record> Messages() const;  // Message records only
    std::vector<Record> Questions() const;  // Ask records only
    void Clear() { records_.clear(); }

private:
    std::vector<Record> records_;
    std::deque<Answer> answers_;
    std::deque<std::optional<std::string>> paths_;
    std::deque<std::optional<std::string>> texts_;
    std::deque<std::vector<std::string>> multiPaths_;
    Answer defaultAnswer_ = Answer::No;
};

// Prints "Caption: text" on stderr and answers questions from --yes / --no.
class CliPrompter final : public Prompter {
public:
    enum class Policy { None, Yes, No };
    explicit CliPrompter(Policy policy) : policy_(policy) {}

    void Message(const std::string& text, const std::string& caption, Icon icon) override;
    Answer Ask(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) override;
    std::optional<std::string> AskOpenPath(const std::string& title, const std::string& wildcard,
                                           const std::string& initialPath) override;
    std::optional<std::string> AskSavePath(const std::string& title, const std::string& wildcard,
                                           const std::string& initialPath) override;
    std::optional<std::string> AskText(const std::string& prompt, const std::string& caption,
                                       const std::string& initial) override;

private:
    Policy policy_;
};

}  // namespace korvi::platform

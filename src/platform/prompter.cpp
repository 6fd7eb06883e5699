/*
 * Implements the placeholder filling shared by every message table, plus two prompters without a
 * window. ScriptedPrompter answers from queues filled beforehand and records each prompt it
 * handles, so a test can queue answers, run code and then inspect Messages and Questions.
 * CliPrompter prints every prompt to standard error and answers from its policy: Yes accepts, No
 * declines, and None declines while saying how to choose.
 */
#include "platform/prompter.h"
#include "platform/message_text.h"

#include <cstdio>

namespace korvi::platform {

std::string FillMessage(const char* text, const std::string& arg1, const std::string& arg2) {
    std::string filled;
    for (const char* p = text; *p; ++p) {
        // Only "%1" and "%2" are placeholders; "%3" or a lone "%" at the end is copied as it
        // stands. Arguments are appended and never rescanned, so filling "Save %1?" with "a%2"
        // gives "Save a%2?".
        if (p[0] == '%' && (p[1] == '1' || p[1] == '2')) {
            filled += p[1] == '1' ? arg1 : arg2;
            // Skips the digit; the loop's own increment then moves past the whole placeholder.
            ++p;
        } else {
            filled += *p;
        }
    }
    return filled;
}

void ScriptedPrompter::Message(const std::string& text, const std::string& caption, Icon icon) {
    records_.push_back({Kind::Message, text, caption, icon, Buttons::Ok});
}

Answer ScriptedPrompter::Ask(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) {
    records_.push_back({Kind::Ask, text, caption, icon, buttons});
    // The question is recorded even when nothing is queued, and then it gets the default answer.
    if (answers_.empty()) return defaultAnswer_;
    Answer a = answers_.front();
    answers_.pop_front();
    return a;
}

std::optional<std::string> ScriptedPrompter::AskOpenPath(const std::string& title, const std::string&,
                                                         const std::string& initialPath) {
    // Path prompts record the initial path in the text slot and the dialog title in the caption
    // slot.
    records_.push_back({Kind::OpenPath, initialPath, title, Icon::None, Buttons::OkCancel});
    // An empty queue behaves like the user cancelling the dialog.
    if (paths_.empty()) return std::nullopt;
    auto p = paths_.front();
    paths_.pop_front();
    return p;
}

std::optional<std::string> ScriptedPrompter::AskSavePath(const std::string& title, const std::string&,
                                                         const std::string& initialPath) {
    records_.push_back({Kind::SavePath, initialPath, title, Icon::None, Buttons::OkCancel});
    if (paths_.empty()) return std::nullopt;
    auto p = paths_.front();
    paths_.pop_front();
    return p;
}

std::optional<std::vector<std::string>> ScriptedPrompter::AskOpenPaths(const std::string& title,
                                                                       const std::string& wildcard,
                                                                       const std::string& initialPath) {
    // Without a queued list the base prompter handles the call and nothing is recorded here.
    if (multiPaths_.empty()) return Prompter::AskOpenPaths(title, wildcard, initialPath);
    records_.push_back({Kind::OpenPath, initialPath, title});
    auto paths = std::move(multiPaths_.front());
    multiPaths_.pop_front();
    return paths;
}

std::optional<std::string> ScriptedPrompter::AskText(const std::string& prompt, const std::string& caption,
                                                     const std::string& initial) {
    records_.push_back({Kind::Text, prompt, caption, Icon::None, Buttons::OkCancel});
    // With nothing queued the prompt is answered as if the user accepted the initial text.
    if (texts_.empty()) return initial;
    auto t = texts_.front();
    texts_.pop_front();
    return t;
}

std::vector<ScriptedPrompter::Record> ScriptedPrompter::Messages() const {
    std::vector<Record> out;
    // Filtered copies, kept in the order the prompts were made.
    for (const auto& r : records_)
        if (r.kind == Kind::Message) out.push_back(r);
    return out;
}

std::vector<ScriptedPrompter::Record> ScriptedPrompter::Questions() const {
    std::vector<Record> out;
    for (const auto& r : records_)
        if (r.kind == Kind::Ask) out.push_back(r);
    return out;
}

void CliPrompter::Message(const std::string& text, const std::string& caption, Icon) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

Answer CliPrompter::Ask(const std::string& text, const std::string& caption, Buttons buttons, Icon) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    // Yes/No button sets get Yes or No; every other set gets Ok or Cancel.
    bool yesNo = buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel;
    switch (policy_) {
    case Policy::Yes:
        std::fprintf(stderr, "(answered %s from --yes)\n", yesNo ? "Yes" : "OK");
        return yesNo ? Answer::Yes : Answer::Ok;
    case Policy::No:
        std::fprintf(stderr, "(answered %s from --no)\n", yesNo ? "No" : "Cancel");
        return yesNo ? Answer::No : Answer::Cancel;
    case Policy::None:
        break;
    }
    // Without a policy the declining answer is returned, and the note tells the user which option
    // sets one.
    std::fprintf(stderr, "(answered %s: give --yes or --no to answer questions)\n", yesNo ? "No" : "Cancel");
    return yesNo ? Answer::No : Answer::Cancel;
}

std::optional<std::string> CliPrompter::AskOpenPath(const std::string& title, const std::string&,
                                                    const std::string&) {
    // Choosing a file to open always fails here, whatever the policy.
    std::fprintf(stderr, "%s: no file can be chosen from the command line\n", title.c_str());
    return std::nullopt;
}

std::optional<std::string> CliPrompter::AskSavePath(const std::string& title, const std::string&,
                                                    const std::string& initialPath) {
    // Non-interactive: accept the suggested name only when the user said yes to questions.
    if (policy_ == Policy::Yes && !initialPath.empty()) return initialPath;
    // Reached under --no, without a policy, or when no name was suggested.
    std::fprintf(stderr, "%s: no file can be chosen from the command line\n", title.c_str());
    return std::nullopt;
}

std::optional<std::string> CliPrompter::AskText(const std::string& prompt, const std::string& caption,
                                                const std::string& initial) {
    // Under --yes the initial text is accepted unchanged; otherwise the prompt is reported and
    // cancelled.
    if (policy_ == Policy::Yes) return initial;
    std::fprintf(stderr, "%s: %s (cancelled)\n", caption.c_str(), prompt.c_str());
    return std::nullopt;
}

}  // namespace korvi::platform

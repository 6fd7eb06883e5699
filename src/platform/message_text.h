// A message of the program's own, as its layer's table holds it: the text
// (with %1 and %2 standing for names filled in when it is shown), the caption
// and the icon. Every layer with messages keeps one such table.
#pragma once
#include <string>

#include "platform/prompter.h"

namespace korvi::platform {

struct MessageText {
    const char* text;
    const char* caption;
    Icon icon;
};

// The text with %1 and %2 replaced in one pass, so a name that itself holds
// "%2" stays as it is.
std::string FillMessage(const char* text, const std::string& arg1 = {}, const std::string& arg2 = {});

inline void ShowMessage(Prompter& prompter, const MessageText& m, const std::string& arg1 = {},
                        const std::string& arg2 = {}) {
    prompter.Message(FillMessage(m.text, arg1, arg2), m.caption, m.icon);
}

inline Answer AskQuestion(Prompter& prompter, const MessageText& m, const std::string& arg1 = {},
                          const std::string& arg2 = {}) {
    return prompter.Ask(FillMessage(m.text, arg1, arg2), m.caption, Buttons::YesNo, m.icon);
}

}  // namespace korvi::platform

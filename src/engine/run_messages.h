// Every message a run shows, in one table: text, caption and icon by number.
// A text may hold one %s for the path it names.
#pragma once
#include <string>

#include "platform/message_text.h"

namespace korvi::engine {

enum RunMessage : int {
    kRunMsgNoMemory,
    kRunMsgCannotReadInput,
    kRunMsgCannotWriteOutput,
    kRunMsgSeekFailed,
    kRunMsgOntoItself,
    kRunMsgOverwrite,  // a Yes/No question; %s is the destination
    kRunMsgNeedsStereo,
    kRunMsgNeedsMono,
    kRunMsgSyncAppend,  // a Yes/No question
    kRunMsgUnknown,
    kRunMessageCount
};

using RunMessageText = platform::MessageText;

const RunMessageText& RunMessageEntry(RunMessage id);

// The text, with %1 replaced by path.
std::string RunMessageString(RunMessage id, const std::string& path = {});

void ShowRunMessage(platform::Prompter& prompter, RunMessage id);
platform::Answer AskRunQuestion(platform::Prompter& prompter, RunMessage id, const std::string& path = {});

}  // namespace korvi::engine

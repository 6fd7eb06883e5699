// Every message the file-level edits show, in one table: text, caption and
// icon by number. Texts may hold %1 and %2 for the paths they name.
#pragma once
#include <string>

#include "platform/message_text.h"

namespace korvi::edits {

enum EditMessage : int {
    kMsgCopyNoMemory,
    kMsgSeekMismatch,
    kMsgCannotReadSource,
    kMsgCutSizeMismatch,
    kMsgNoBufferMemory,
    kMsgCutAccessError,
    kMsgInsertFormatsDiffer,     // %1 inserted, %2 target
    kMsgInsertLowDiskSpace,      // a Yes/No question
    kMsgInsertPutBack,           // %1 target, %2 tail copy
    kMsgInsertDamaged,           // %1 target, %2 tail copy
    kMsgInsertTrailerTooLarge,   // %1 target
    kMsgMixNoMemory,
    kMsgMixFormatsDiffer,
    kMsgCrossfadeNoMemory,
    kMsgCrossfadeFormatsDiffer,
    kMsgNoPreviewOutput,
    kMsgReverseNoMemory,
    kMsgOntoItself,  // any edit whose source is its destination
    kMsgGainSizeMismatch,
    kMsgGainAccessError,
    kMsgInterpolateReadError,
    kMsgInterpolateTooLong,
    kEditMessageCount
};

using EditMessageText = platform::MessageText;

const EditMessageText& EditMessageEntry(EditMessage id);

// The text with %1 and %2 replaced.
std::string EditMessageString(EditMessage id, const std::string& arg1 = {}, const std::string& arg2 = {});

// Shows the message with its caption and icon.
void ShowEditMessage(platform::Prompter& prompter, EditMessage id, const std::string& arg1 = {},
                     const std::string& arg2 = {});

}  // namespace korvi::edits

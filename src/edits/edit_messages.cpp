/*
 * Maps each EditMessage number to its text, caption and icon through one constant table, then
 * either returns that entry, returns its text with %1 and %2 filled in, or shows it through a
 * prompter. All three lookups index the table directly by the enum value, so the entries must stay
 * in the enumeration's order.
 */
#include "edits/edit_messages.h"

namespace korvi::edits {

using platform::Icon;

namespace {

// Captions shared by many entries. Entries with their own caption spell it out inline.
constexpr const char* kError = "Error";
constexpr const char* kInsert = "Insert wave";

// In the order of EditMessage.
constexpr EditMessageText kTable[] = {
    {"Could not allocate buffer memory for copy", kError, Icon::Warning},
    {"File size mismatch. Cannot Seek to position", kError, Icon::Warning},
    {"Cannot read source file.", kError, Icon::Warning},
    {"Cut size does not match file size", kError, Icon::Warning},
    {"Could not allocate buffer memory", kError, Icon::Warning},
    {"Error accessing Wave file", kError, Icon::Warning},
    {"The file %1 cannot be inserted into %2: the files do not have the same number of channels and sample rate.",
     kInsert, Icon::Warning},
    {"You may not have enough disk space to complete this operation. If you continue you may corrupt the source "
     "file.\nDo you wish to continue?",
     kInsert, Icon::Warning},
    {"The insert into %1 could not be completed. The file has been put back as it was before. A copy of its data "
     "after the insert position remains in %2",
     kInsert, Icon::Warning},
    {"The insert into %1 could not be completed and the file may be damaged. Its data after the insert position is "
     "saved in %2",
     kInsert, Icon::Error},
    {"%1 holds more than 1 MB after its audio, which an insert cannot move. Nothing was changed.", kInsert,
     Icon::Warning},
    {"Could not allocate memory for Mix operation", kError, Icon::Warning},
    {"Cannot Mix files. Source and Destination files are not the same number of channels.", kError, Icon::Warning},
    {"Could not allocate memory for Crossfade operation", kError, Icon::Warning},
    {"File Formats are different. The Source and Destination files must have the same number of channels and "
     "sample rate.",
     "Crossfade Error", Icon::Error},
    {"NO AUDIO OUTPUT DEVICE is available.", "Wave open device", Icon::Warning},
    {"Error allocating memory for this operation. ", kError, Icon::Warning},
    {"The destination file is the source file. Choose another destination file.", kError, Icon::Warning},
    {"Array size does not match file size", kError, Icon::Warning},
    {"Cannot read or write the Wave file", kError, Icon::Warning},
    {"Cannot read from the Wave file", kError, Icon::Warning},
    {"The selected section is too large to interpolate. Select a shorter section.", "Interpolate", Icon::Warning},
};
// Catches a missing or extra entry, but not two entries swapped in order.
static_assert(sizeof kTable / sizeof kTable[0] == kEditMessageCount, "one entry per EditMessage");


}  // namespace

// id must be below kEditMessageCount, because the table is indexed without a check.
const EditMessageText& EditMessageEntry(EditMessage id) { return kTable[id]; }

// Arguments default to empty in the header, so a text naming only %1 (such as
// kMsgInsertTrailerTooLarge) is called with one path.
std::string EditMessageString(EditMessage id, const std::string& arg1, const std::string& arg2) {
    return platform::FillMessage(kTable[id].text, arg1, arg2);
}

// The whole entry is handed on, so the caption and icon go with the text. kMsgInsertDamaged and
// kMsgCrossfadeFormatsDiffer show as errors, and the rest as warnings.
void ShowEditMessage(platform::Prompter& prompter, EditMessage id, const std::string& arg1, const std::string& arg2) {
    platform::ShowMessage(prompter, kTable[id], arg1, arg2);
}

}  // namespace korvi::edits

// libFuzzer target: any bytes as a play-list file load or are refused with a
// message, and the listed entries add up without overflow.
#include <cstdint>

#include "document/playlist.h"
#include "fuzz_file.h"
#include "platform/prompter.h"

using namespace korvi::document;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korvi::fuzz::MemFile file(data, size);
    if (!file.ok()) return 0;
    korvi::platform::ScriptedPrompter prompter;
    PlaylistEditor editor(prompter);
    if (editor.Load(file.path())) (void)editor.TotalTimeLabel();
    return 0;
}

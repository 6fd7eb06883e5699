// libFuzzer target: single stored values as the settings and presets readers
// hand them over: the eleven-integer preset records, the window placement and
// the warning flags. Apart from the file target so these small parsers get
// many runs a second.
#include <cstdint>
#include <string>

#include "platform/app_settings.h"
#include "presets/preset_store.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    presets::PresetValues values{};
    (void)presets::ParsePresetValue(text, values);
    (void)platform::ParseWindowPos(text);
    (void)platform::ParseWarningFlags(text);
    return 0;
}

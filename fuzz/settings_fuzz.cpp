// libFuzzer target: the settings and presets files are text the user (or
// another program) may have edited. Any bytes as such a file, and any value
// in it, are read without fault: the program's settings, the eleven-integer
// preset records, the equalizer's band lists, the window placement and the
// warning flags.
#include <cstdint>
#include <string>
#include <vector>

#include <wx/log.h>

#include "effects/paragraphic_eq.h"
#include "fuzz_file.h"
#include "platform/app_settings.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "presets/preset_store.h"

using namespace korvi;

namespace {

void ParseValue(const std::string& text) {
    presets::PresetValues values{};
    (void)presets::ParsePresetValue(text, values);
    (void)platform::ParseWindowPos(text);
    (void)platform::ParseWarningFlags(text);
}

// Every read opens the file afresh: a few keys per section keep a run fast
// while the whole file is still parsed each time.
std::vector<std::string> FirstKeys(const platform::IniFile& ini, const char* section) {
    auto keys = ini.Keys(section);
    if (keys.size() > 3) keys.resize(3);
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The settings reader's complaints about malformed lines would only slow the run.
    static const bool quiet = (wxLog::EnableLogging(false), true);
    (void)quiet;
    korvi::fuzz::MemFile file(data, size);
    if (!file.ok()) return 0;
    const platform::IniFile ini(file.path());
    (void)platform::AppSettings::Load(ini);
    for (const char* section : {"Settings", "korvipaths", "ParaEQSet", "ParaEQSet_amp", "ParaEQSet_q", "ParaEQSet_freq"})
        for (const std::string& key : FirstKeys(ini, section)) {
            ParseValue(ini.ReadString(section, key, ""));
            presets::PresetValues values{};
            (void)presets::ReadPresetRecord(ini.Path(), section, key, values);
        }
    // The equalizer's lists under every name its main section holds, and one it lacks.
    platform::ScriptedPrompter prompter;
    effects::ParagraphicEqModel eq;
    auto names = FirstKeys(ini, "ParaEQSet");
    for (const std::string& name : FirstKeys(ini, "ParaEQSet_amp")) names.push_back(name);
    names.push_back("absent");
    for (const std::string& name : names) (void)eq.LoadBandSections(ini.Path(), "ParaEQSet", name, prompter);
    (void)eq.ResponsePlot(44100.0);
    return 0;
}

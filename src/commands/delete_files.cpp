/*
 * Asks for one or more wave files and deletes them. If any chosen file is open in a window, the
 * whole request is refused. Otherwise the user confirms by file name, and a failed deletion is
 * reported and skipped so the rest still go. The return counts only the files actually deleted,
 * and the first chosen path is remembered as the next starting folder.
 */
#include "commands/delete_files.h"

#include <cerrno>
#include <cstring>

#include "document/document.h"
#include "platform/file_system.h"
#include "platform/prompter.h"
#include "platform/settings.h"

namespace korvi::commands {

namespace {
// Takes the text after the last '/', or the whole path when it has none; "/a/b.wav" gives "b.wav".
std::string NameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

int DeleteFilesCommand(platform::Prompter& prompter, platform::IniFile& settings,
                       const std::function<bool(const std::string&)>& isOpen) {
    using platform::Answer;
    using platform::Icon;
    auto chosen = prompter.AskOpenPaths("Delete File", document::kWaveFileFilter, document::GoToLastPath(settings));
    if (!chosen || chosen->empty()) return 0;
    // One open file stops everything before any question is asked; a null isOpen checks no file.
    for (const auto& path : *chosen)
        if (isOpen && isOpen(path)) {
            prompter.Message("The file " + path + " is open in a window. Close it first to delete it.", "Delete File",
                             Icon::Warning);
            return 0;
        }
    Answer answer;
    if (chosen->size() == 1) {
        answer = prompter.Ask("Are you sure you want to delete the file " + NameOf(chosen->front()), "Delete File",
                              platform::Buttons::YesNo, Icon::Question);
    } else {
        std::string names;
        for (const auto& path : *chosen) names += (names.empty() ? "" : ", ") + NameOf(path);
        answer = prompter.Ask("Are you sure you want to delete the following files:\n" + names, "Delete Files",
                              platform::Buttons::YesNo, Icon::Question);
    }
    // Anything but Yes, including a closed prompt, deletes nothing and returns 0.
    if (answer != Answer::Yes) return 0;
    int deleted = 0;
    for (const auto& path : *chosen) {
        if (platform::DeleteFile(path)) {
            ++deleted;
        } else {
            prompter.Message("The file " + path + " could not be deleted: " + std::strerror(errno), "Delete File",
                             Icon::Warning);
        }
    }
    // Remembered even when every deletion failed, since the folder was still chosen.
    platform::Remember(settings, "KORVI", "LastPath", chosen->front());
    return deleted;
}

}  // namespace korvi::commands

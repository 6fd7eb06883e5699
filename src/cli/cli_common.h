// What every korvi-batch command shares: its exit statuses, how loud it is,
// positions in time, and the checks that name a file and the reason it cannot
// be used before anything is changed.
#pragma once
#include <cstdint>
#include <string>

#include "platform/prompter.h"

namespace korvi::cli {

// One table for every command; a script tells success from failure by the
// status alone.
enum ExitStatus : int {
    kExitOk = 0,
    kExitFailed = 1,     // the command ran into a problem its message names
    kExitUsage = 2,      // unknown command or option, a bad or out-of-range value
    kExitInput = 3,      // an input file cannot be read or is no 16-bit PCM WAV file
    kExitOutput = 4,     // an output file cannot be written (no room, no permission)
    kExitCancelled = 5,  // a question was answered No (or left unanswered), or Ctrl-C
    kExitAudio = 6,      // no sound device or sound server
    kExitMemory = 7,     // out of memory
};
// The table as --help and the manual show it.
extern const char* const kExitStatusHelp;

enum class Verbosity { Quiet, Normal, Verbose };
Verbosity CurrentVerbosity();
void SetVerbosity(Verbosity verbosity);
bool Quiet();
bool Verbose();

// "korvi-batch: TEXT" on standard error: the command's own messages.
void Say(const std::string& text);
// Informational lines (peak=, clipped=, result=): not with --quiet.
void Note(const std::string& text);

// A position in a file of the given format: "12.5s" seconds, "1:02.5" minutes
// and seconds (or h:mm:ss), "5512f" sample frames, or plain data bytes. Times
// go to the nearest frame, bytes down to the frame they fall in. False with a
// reason for anything else.
bool ParsePosition(const std::string& text, int channels, uint32_t rate, uint64_t& bytes, std::string& why);
// Seconds and bytes for a message: "1.500 s (66150 bytes)".
std::string DescribePosition(uint64_t bytes, int channels, uint32_t rate);

// An input wave file: when it cannot be opened, shows the program's own
// message for it followed by a line naming the file and the reason, and
// returns false.
bool CheckInputWave(platform::Prompter& prompter, const std::string& path);
// The line naming the file and why it is no wave file, when there is a reason.
bool SayInputReason(const std::string& path);
// Why a file cannot be written at path (a directory, a missing folder, no
// permission); empty when nothing is seen to stand in the way.
std::string OutputReason(const std::string& path);
// Where an output file is to be written: a directory, a missing folder or one
// without write permission is reported the same way (programMessage first,
// with caption) and false returned.
bool CheckOutputPath(platform::Prompter& prompter, const std::string& path, const std::string& programMessage,
                     const std::string& caption);
// After a failed write: the system's reason, when errno still holds one that
// belongs to writing. True when it named one.
bool SayWriteReason(const std::string& path, int savedErrno);
bool IsWriteErrno(int error);

// Passes everything to the command line's prompter and notes whether one of
// the program's own write-failure messages went by: how a command tells a
// failed write from its other failures once the layers below have cleaned up.
class WatchingPrompter final : public platform::ForwardingPrompter {
public:
    explicit WatchingPrompter(platform::Prompter& inner) : ForwardingPrompter(inner) {}
    bool SawWriteFailure() const { return sawWrite_; }
    void Message(const std::string& text, const std::string& caption, platform::Icon icon) override;

private:
    bool sawWrite_ = false;
};

// When no sound device answers: which sound server was looked for, where, and
// how to start one.
std::string SoundServerAdvice();

}  // namespace korvi::cli

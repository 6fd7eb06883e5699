/*
 * Drives the Record File dialog: its buttons move the shared engine audio state between stopped,
 * monitoring (record-paused), recording and playback, starting and stopping the recorder and the
 * meter and position flags the desktop program polls. A take goes to a temporary wave file; once
 * anything has been recorded, hasRecorded_ makes later starts append to it. Save moves the file to
 * a chosen name and Close offers to discard it. Disk information is recomputed from the temporary
 * directory's file system when a format choice changes or Stop is pressed. Stopped() serves both
 * the Stop path and the handler given to the RecordingStoppedGuard, so both leave the dialog in
 * the same state.
 */
#include "audio/record_model.h"

#include <sys/statvfs.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "audio/playback.h"
#include "audio/recorder.h"
#include "engine/audio_state.h"
#include "platform/file_system.h"
#include "platform/prompter.h"
#include "platform/settings.h"

namespace korvi::audio {

using engine::gAudioState;
using platform::Answer;
using platform::Buttons;
using platform::Icon;

const char* const RecordModel::kSaveFilter = "Wave File (*.wav)|*.wav|All files (*.*)|*.*||";

namespace {

constexpr const char* kSection = "KORVI";

// Walks up the parents until one exists; a relative path with no existing ancestor ends empty and
// gives nullopt. Free space uses f_bavail, the blocks available to unprivileged users.
std::optional<RecordModel::DiskSpace> StatDisk(const std::string& dir) {
    // The nearest existing directory, as a configured path may not exist yet.
    std::filesystem::path p(dir.empty() ? "." : dir);
    std::error_code ec;
    while (!p.empty() && !std::filesystem::exists(p, ec)) p = p.parent_path();
    struct statvfs st {};
    if (p.empty() || ::statvfs(p.c_str(), &st) != 0) return std::nullopt;
    return RecordModel::DiskSpace{static_cast<uint64_t>(st.f_bavail) * st.f_frsize,
                                  static_cast<uint64_t>(st.f_blocks) * st.f_frsize};
}

// A non-empty path gets a trailing slash; an empty one stays empty, and StatDisk then looks at
// ".".
std::string TempDirectory(const platform::IniFile& settings) {
    std::string dir = settings.ReadString("korvipaths", "TempPath", platform::CacheDirectory());
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

// A missing diskSpace hook falls back to statvfs. Stored settings are read before UpdateDiskInfo,
// which needs them to size the format.
RecordModel::RecordModel(engine::Services& services, Hooks hooks) : services_(services), hooks_(std::move(hooks)) {
    if (!hooks_.diskSpace) hooks_.diskSpace = StatDisk;
    customRate_ = services_.settings.ReadInt(kSection, "CustomRate", 48000);
    rate_ = services_.settings.ReadInt(kSection, "RecordRate", 1);
    channel_ = services_.settings.ReadInt(kSection, "RecordStereo", 0);
    if (AudioBackend* b = Backend()) deviceName_ = b->InputName(InputDevice());
    UpdateDiskInfo();
}

RecordModel::~RecordModel() = default;

bool RecordModel::InputDeviceMissing(const char* text) {
    const int count = CountInputDevices();
    // Returns false when the selected input is a valid index; otherwise it warns and returns true,
    // and the caller gives up.
    if (count > 0 && InputDevice() >= 0 && InputDevice() < count) return false;
    services_.prompter.Message(text, "NO AUDIO", Icon::Warning);
    return true;
}

void RecordModel::EnsureTempName() {
    if (tempName_.empty() && hooks_.newTempName) tempName_ = hooks_.newTempName();
}

void RecordModel::EnterRecording() {
    engine::SetAudioState(engine::kAudioRecording);
    // Once anything may be written, a later take must be appended, never
    // start the file afresh.
    hasRecorded_ = true;
    recordText_ = "Stop";
}

std::string RecordModel::LengthText() const {
    const uint64_t bytes = RecordedBytes();
    const uint64_t bps = bytesPerSecond_ ? bytesPerSecond_ : 1;
    char text[32];
    // Minutes are bytes over a minute of audio, seconds the remainder: at 176400 bytes/s,
    // 10,584,000 bytes give "01:00". A zero rate is treated as 1 to avoid dividing by zero.
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(bytes / (bps * 60)),
                  static_cast<int>(bytes / bps % 60));
    return text;
}

// Branches on the engine's audio state: from stopped it starts recording, from record-paused it
// switches monitoring to recording, while recording it acts as Stop, and from paused playback it
// stops recording.
void RecordModel::OnRecord() {
    switch (gAudioState) {
    case engine::kAudioStopped: {
        if (InputDeviceMissing("Sorry, could not find any waveform audio devices to record with. Check Device I/O "
                               "Selection"))
            return;
        EnsureTempName();
        const auto format = RecordFormat(channel_, rate_, customRate_);
        if (QueryRecordFormat(services_.prompter, format) != 0) return;
        bytesPerSecond_ = format.nAvgBytesPerSec;
        // Appends after an earlier take, so Re-Record keeps what is already in the temporary file.
        const int rc = StartRecording(services_, tempName_, format, hasRecorded_ ? kRecordAppend : kRecordNew);
        if (rc != 0) {
            services_.prompter.Message("Error Starting to record", "Record", Icon::Warning);
            return;
        }
        // A buffer problem was already reported and nothing runs.
        if (!RecordingOpen()) return;
        EnterRecording();
        choicesEnabled_ = false;
        saveShown_ = false;
        meterTimer_ = positionTimer_ = true;
        return;
    }
    case engine::kAudioRecordPaused: EnterRecording(); return;
    case engine::kAudioRecording: OnStop(); return;
    case engine::kAudioPaused:
        // Paused playback: the timers are turned off and the recorder stopped before the state
        // returns to stopped.
        meterTimer_ = positionTimer_ = false;
        StopRecording();
        engine::SetAudioState(engine::kAudioStopped);
        return;
    default: return;
    }
}

void RecordModel::OnPause() {
    if (InputDeviceMissing("Sorry, could not find any waveform audio devices to record with.Check Device I/O "
                           "selection"))
        return;
    switch (gAudioState) {
    case engine::kAudioStopped: {
        const auto format = RecordFormat(channel_, rate_, customRate_);
        if (QueryRecordFormat(services_.prompter, format) != 0) return;
        bytesPerSecond_ = format.nAvgBytesPerSec;
        // The state is set to record-paused before the recorder starts and put back to stopped if
        // it fails; the message appears only when StartRecording returned an error.
        engine::SetAudioState(engine::kAudioRecordPaused);
        EnsureTempName();
        // Monitoring writes nothing, but must not wipe a take already made.
        const int rc = StartRecording(services_, tempName_, format, hasRecorded_ ? kRecordAppend : kRecordNew);
        if (rc != 0 || !RecordingOpen()) {
            engine::SetAudioState(engine::kAudioStopped);
            if (rc != 0) services_.prompter.Message("Error Starting to record", "Record", Icon::Warning);
            return;
        }
        choicesEnabled_ = false;
        saveShown_ = false;
        meterTimer_ = positionTimer_ = true;
        return;
    }
    case engine::kAudioRecording: engine::SetAudioState(engine::kAudioRecordPaused); return;
    case engine::kAudioPlaying:
        PauseOutput();
        engine::SetAudioState(engine::kAudioPaused);
        return;
    default: return;
    }
}

void RecordModel::Stopped() {
    meterTimer_ = positionTimer_ = false;
    engine::SetAudioState(engine::kAudioStopped);
    choicesEnabled_ = true;
    saveShown_ = true;
    recordText_ = "Re-Record";
    position_ = LengthText();
}

void RecordModel::OnStop() {
    if (gAudioState == engine::kAudioRecordPaused || gAudioState == engine::kAudioRecording) {
        // The recorder's position is added before StopRecording so this take's length counts
        // toward the total.
        accumulatedMs_ += GetRecordPosition();
        StopRecording();
        Stopped();
    } else if (gAudioState == engine::kAudioPlaying || gAudioState == engine::kAudioPaused) {
        StopOutput();
    }
    UpdateDiskInfo();
}

void RecordModel::OnSave() {
    meterTimer_ = positionTimer_ = false;
    StopRecording();
    if (gAudioState == engine::kAudioRecording || gAudioState == engine::kAudioRecordPaused)
        engine::SetAudioState(engine::kAudioStopped);
    // Nothing was recorded, or the file is gone: there is nothing to save.
    if (tempName_.empty() || !platform::FileExists(tempName_)) return;
    auto chosen = services_.prompter.AskSavePath("Save Recording", kSaveFilter, tempName_);
    if (!chosen || chosen->empty()) return;
    std::string name = *chosen;
    // A name with no extension gets ".wav".
    if (std::filesystem::path(name).extension().empty()) name += ".wav";
    // Saving under the temporary name leaves the file where it is.
    if (name != tempName_) {
        if (platform::FileExists(name) &&
            services_.prompter.Ask("The file " + name + " already exists, Do you want to overwrite it?",
                                   "File Replace", Buttons::YesNo, Icon::Question) != Answer::Yes)
            return;
        // rename replaces the old file in one step, so a failure keeps it.
        auto moved = platform::RenameFile(tempName_, name);
        // Across file systems the contents are copied and the temporary file deleted only after a
        // copy succeeds.
        if (moved == platform::RenameResult::CrossDevice && platform::CopyFileContents(tempName_, name)) {
            platform::DeleteFile(tempName_);
            moved = platform::RenameResult::Ok;
        }
        if (moved != platform::RenameResult::Ok) {
            services_.prompter.Message(
                "Could not rename temporary file to the new name. Filenames must be on the same disk drive.",
                "Error", Icon::Warning);
            return;
        }
    }
    // Settings are stored only after a successful save; a cancelled or failed save keeps the old
    // ones.
    platform::Remember(services_.settings, kSection, "LastPath", name);
    if (hooks_.openDocument) hooks_.openDocument(name);
    platform::Remember(services_.settings, kSection, "CustomRate", customRate_);
    platform::Remember(services_.settings, kSection, "RecordRate", rate_);
    platform::Remember(services_.settings, kSection, "RecordStereo", channel_);
    tempName_.clear();
    closed_ = true;
}

bool RecordModel::OnClose() {
    // The take is stopped and its position counted before the discard question, so a "No" leaves
    // the dialog open with recording stopped.
    accumulatedMs_ += GetRecordPosition();
    StopRecording();
    meterTimer_ = positionTimer_ = false;
    if (gAudioState == engine::kAudioRecording || gAudioState == engine::kAudioRecordPaused)
        engine::SetAudioState(engine::kAudioStopped);
    choicesEnabled_ = true;
    recordText_ = "Re-Record";
    if (!tempName_.empty() && platform::FileExists(tempName_)) {
        if (services_.prompter.Ask("Discard new recording?", "Record", Buttons::YesNo, Icon::Question) != Answer::Yes)
            return false;
        platform::DeleteFile(tempName_);
    }
    closed_ = true;
    return true;
}

void RecordModel::OnMeterTimer() {
    peakLeft_ = PeakLeft();
    peakRight_ = PeakRight();
    // Peaks above 32757 light the clip lamps; they stay lit until the next position tick clears
    // them.
    if (peakLeft_ > 32757) clipLeft_ = true;
    if (peakRight_ > 32757) clipRight_ = true;
}

void RecordModel::OnPositionTimer() {
    // The 1000 ms position tick clears lamps the 75 ms meter tick set, so a clip stays visible for
    // up to a second.
    clipLeft_ = clipRight_ = false;
    if (gAudioState == engine::kAudioRecording) position_ = LengthText();
}

int RecordModel::MeterFill(bool left, int barHeight) const {
    const int peak = left ? peakLeft_ : peakRight_;
    // Widened to 64 bits before multiplying; a bar 200 high with a peak of 16383 fills 99.
    return static_cast<int>(static_cast<int64_t>(barHeight) * peak / 32767);
}

void RecordModel::SetChannelChoice(int choice) {
    // Any choice other than 1 (mono) means stereo.
    channel_ = choice == 1 ? 1 : 0;
    UpdateDiskInfo();
}

void RecordModel::SetRateChoice(int choice) {
    rate_ = choice;
    UpdateDiskInfo();
}

bool RecordModel::SetCustomRate(int rate) {
    if (rate < kMinCustomRate || rate > kMaxCustomRate) {
        services_.prompter.Message("Please enter an integer between 8000 and 97000.", "Record File",
                                   Icon::Warning);
        return false;
    }
    customRate_ = rate;
    UpdateDiskInfo();
    return true;
}

void RecordModel::UpdateDiskInfo() {
    const std::string dir = TempDirectory(services_.settings);
    auto space = hooks_.diskSpace(dir);
    uint64_t freeKb = 0, totalKb = 1;
    char text[512];
    // A failed query or a zero total leaves freeKb 0 and totalKb 1, so the time left reads 00:00
    // and the bar 0.
    if (space && space->totalBytes > 0) {
        freeKb = space->freeBytes / 1024;
        totalKb = std::max<uint64_t>(1, space->totalBytes / 1024);
        std::snprintf(text, sizeof text, "%llu KB Free on %s", static_cast<unsigned long long>(freeKb), dir.c_str());
        diskFree_ = text;
    } else {
        diskFree_ = "Unavailable";
    }
    const auto format = RecordFormat(channel_, rate_, customRate_);
    // Without the device there is nothing to ask; Record says so when pressed.
    // Asked for its warning only: the dialog stays usable either way.
    if (InputDevice() >= 0 && InputDevice() < CountInputDevices())
        (void)QueryRecordFormat(services_.prompter, format);
    bytesPerSecond_ = format.nAvgBytesPerSec;
    // Free bytes over the rate give seconds: 1 GiB free at 176400 bytes/s is 6086 s, shown as
    // "101:26 min:sec".
    const uint64_t seconds = freeKb * 1024 / bytesPerSecond_;
    std::snprintf(text, sizeof text, "%02d:%02d min:sec", static_cast<int>(seconds / 60),
                  static_cast<int>(seconds % 60));
    timeLeft_ = text;
    // Free space as a percentage of the total.
    diskBar_ = static_cast<int>(freeKb * 100 / totalKb);
}

std::string RecordModel::LampText() const {
    switch (gAudioState) {
    case engine::kAudioPlaying: return "Play";
    case engine::kAudioRecordPaused: return "Rec Pause";
    case engine::kAudioRecording: return "Recording";
    default: return "Stopped";
    }
}

// Blue for playing, green for record-paused, red for recording, grey otherwise.
Rgb RecordModel::LampColour() const {
    switch (gAudioState) {
    case engine::kAudioPlaying: return {0, 0, 255};
    case engine::kAudioRecordPaused: return {0, 255, 0};
    case engine::kAudioRecording: return {255, 0, 0};
    default: return {192, 192, 192};
    }
}

std::vector<RecordModel::ScaleLabel> RecordModel::ScaleLabels(int meterHeight) {
    std::vector<ScaleLabel> out;
    // Ten levels, 3276 apart from 3276 to 32760, give labels -20 up to 0 dB once the decibel value
    // is truncated to an int. The i-th label sits at i/9 of the meter height, so the first is at
    // the bottom and the last at the top.
    const int step = 32767 / 10;
    int i = 0;
    for (int level = step; level <= 32767; level += step, ++i) {
        char text[16];
        std::snprintf(text, sizeof text, " %2d", static_cast<int>(20.0 * std::log10(level / 32767.0)));
        out.push_back({i * meterHeight / 9, text});
    }
    return out;
}

}  // namespace korvi::audio

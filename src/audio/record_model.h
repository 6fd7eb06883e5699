// The Record File dialog without the toolkit: its states, buttons, texts,
// meters and disk information. The desktop program binds controls and timers
// to it and draws what it says.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/recorder.h"
#include "engine/run_state.h"

namespace korvi::audio {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

class RecordModel {
public:
    struct DiskSpace {
        uint64_t freeBytes = 0;
        uint64_t totalBytes = 0;
    };
    struct Hooks {
        // A fresh temporary wave file name in the temporary directory.
        std::function<std::string()> newTempName;
        // Free and total bytes of the file system holding a directory; nullopt
        // when it cannot be queried. Default: statvfs.
        std::function<std::optional<DiskSpace>(const std::string& dir)> diskSpace;
        // Opens a saved recording as a new document.
        std::function<void(const std::string& path)> openDocument;
    };

    static constexpr int kMeterTimerId = 87;
    static constexpr int kMeterTimerMs = 75;
    static constexpr int kPositionTimerId = 86;
    static constexpr int kPositionTimerMs = 1000;
    static constexpr int kMinCustomRate = 8000;
    static constexpr int kMaxCustomRate = 97000;
    static const char* const kSaveFilter;

    // Opening the dialog: reads the recording settings, shows the input device.
    RecordModel(engine::Services& services, Hooks hooks);
    ~RecordModel();
    RecordModel(const RecordModel&) = delete;
    RecordModel& operator=(const RecordModel&) = delete;

    // Buttons.
    void OnRecord();
    void OnPause();
    void OnStop();
    void OnSave();
    // Close: true when the dialog goes away.
    bool OnClose();
    // Timers.
    void OnMeterTimer();
    void OnPositionTimer();

    // Choices: 0 "S&tereo", 1 "&Mono"; rates 0..4 (4 = custom).
    void SetChannelChoice(int choice);
    void SetRateChoice(int choice);
    // The custom rate edit accepts 8000..97000; false (with a message) otherwise.
    bool SetCustomRate(int rate);
    int ChannelChoice() const { return channel_; }
    int RateChoice() const { return rate_; }
    int CustomRate() const { return customRate_; }

    // What the dialog shows.
    const std::string& DeviceName() const { return deviceName_; }
    const std::string& PositionText() const { return position_; }
    const std::string& RecordButtonText() const { return recordText_; }
    bool SaveShown() const { return saveShown_; }
    bool ChoicesEnabled() const { return choicesEnabled_; }
    bool CustomRateEnabled() const { return choicesEnabled_ && rate_ == 4; }
    bool MeterTimerRunning() const { return meterTimer_; }
    bool PositionTimerRunning() const { return positionTimer_; }
    // A mono recording's level shows on the right meter alone.
    bool LeftMeterShown() const { return channel_ != 1; }
    // Green part of a meter bar of the given height.
    int MeterFill(bool left, int barHeight) const;
    bool ClipLamp(bool left) const { return left ? clipLeft_ : clipRight_; }
    const std::string& DiskFreeText() const { return diskFree_; }
    const std::string& TimeLeftText() const { return timeLeft_; }
    int DiskBar() const { return diskBar_; }
    std::string LampText() const;
    Rgb LampColour() const;
    struct ScaleLabel {
        int y;  // distance up from the bottom of the meter
        std::string text;
    };
    static std::vector<ScaleLabel> ScaleLabels(int meterHeight);

    const std::string& TempName() const { return tempName_; }
    bool HasRecorded() const { return hasRecorded_; }
    uint32_t BytesPerSecond() const { return bytesPerSecond_; }
    uint64_t AccumulatedMs() const { return accumulatedMs_; }
    bool Closed() const { return closed_; }

    void UpdateDiskInfo();

private:
    bool InputDeviceMissing(const char* text);
    void EnsureTempName();
    void EnterRecording();
    void Stopped();
    std::string LengthText() const;

    engine::Services& services_;
    Hooks hooks_;
    int channel_ = 0;
    int rate_ = 1;
    int customRate_ = 48000;
    std::string deviceName_;
    std::string position_ = "00:00.00";
    std::string recordText_ = "&Record";
    bool saveShown_ = false;
    bool choicesEnabled_ = true;
    bool meterTimer_ = false;
    bool positionTimer_ = false;
    int peakLeft_ = 1;
    int peakRight_ = 1;
    bool clipLeft_ = false;
    bool clipRight_ = false;
    std::string diskFree_;
    std::string timeLeft_;
    int diskBar_ = 0;
    std::string tempName_;
    bool hasRecorded_ = false;
    uint32_t bytesPerSecond_ = 176400;
    uint64_t accumulatedMs_ = 0;
    bool closed_ = false;
    // Last, so it is gone before anything the handler uses.
    RecordingStoppedGuard stoppedGuard_{[this] { Stopped(); }};
};

}  // namespace korvi::audio

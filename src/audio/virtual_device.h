// Devices without hardware, for tests and benchmarks: an output that consumes
// its buffers at once, at real-time pace or only when told, and keeps every byte
// it was given; an input that fills its buffers from a supplied signal.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/wave_device.h"

namespace korvi::audio {

enum class Pace {
    AtOnce,    // a running device finishes each buffer as soon as it has it
    RealTime,  // bytes per second from the format, times the speed factor
    Manual,    // only when the test calls Consume/Capture
};

// What one opened device saw. Read it under its mutex while the device runs.
struct VirtualRecord {
    mutable std::mutex mutex;
    wavefile::PcmWaveFormat format;
    std::vector<uint8_t> bytes;       // output: every byte played; input: every byte delivered
    std::vector<std::string> log;     // "open", "pause", "write 1000", "restart", "reset 3" (buffers returned), "close", ...
    bool closed = false;

    std::vector<uint8_t> Bytes() const {
        std::lock_guard<std::mutex> lock(mutex);
        return bytes;
    }
    std::vector<std::string> Log() const {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }
};

struct VirtualConfig {
    std::vector<std::string> outputs{"Virtual Output"};
    std::vector<std::string> inputs{"Virtual Input"};
    Pace pace = Pace::AtOnce;
    double speed = 1.0;  // real-time factor for Pace::RealTime
    int outputOpenError = 0;
    int inputOpenError = 0;
    // Output Prepare calls from number failPrepareAt on (counted from 1 per
    // device) return prepareError; 0 = never.
    int failPrepareAt = 0;
    int prepareError = kDevNoMemory;
    // Formats the input refuses in QueryInputFormat (by rate); empty = all accepted.
    std::vector<uint32_t> refusedRates;
    // The recorded signal: value for each interleaved sample index.
    std::function<int16_t(uint64_t index)> signal;
    // Called on the consuming thread for every stretch of output played (benchmarks).
    std::function<void(const uint8_t* data, size_t bytes)> onPlayed;
};

class VirtualWaveOut;
class VirtualWaveIn;

class VirtualBackend final : public AudioBackend {
public:
    explicit VirtualBackend(VirtualConfig config = {}) : config_(std::move(config)) {}
    VirtualConfig& Config() { return config_; }

    int OutputCount() override { return static_cast<int>(config_.outputs.size()); }
    std::string OutputName(int index) override;
    int InputCount() override { return static_cast<int>(config_.inputs.size()); }
    std::string InputName(int index) override;
    std::unique_ptr<WaveOut> CreateOutput() override;
    std::unique_ptr<WaveIn> CreateInput() override;
    int QueryInputFormat(int deviceIndex, const wavefile::PcmWaveFormat& format) override;

    // Records of every device opened so far, oldest first.
    std::vector<std::shared_ptr<VirtualRecord>> Outputs() const;
    std::vector<std::shared_ptr<VirtualRecord>> Inputs() const;
    std::shared_ptr<VirtualRecord> LastOutput() const;
    std::shared_ptr<VirtualRecord> LastInput() const;

    // Pace::Manual: play or capture up to this many bytes on the open device.
    void Consume(uint64_t bytes);
    void Capture(uint64_t bytes);

private:
    friend class VirtualWaveOut;
    friend class VirtualWaveIn;
    VirtualConfig config_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<VirtualRecord>> outputs_;
    std::vector<std::shared_ptr<VirtualRecord>> inputs_;
    VirtualWaveOut* openOutput_ = nullptr;
    VirtualWaveIn* openInput_ = nullptr;
};

}  // namespace korvi::audio

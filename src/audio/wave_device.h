// Wave-output and wave-input devices: fixed buffers queued in order, returned
// one by one through the program's event loop, with the result codes and
// error texts the rest of the program shows. Backends: PortAudio for real
// devices, VirtualDevice for tests and benchmarks.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "wavefile/wave_file.h"

namespace korvi::platform {
class EventLoop;
}

namespace korvi::audio {

// Result codes of the device calls (0 = success).
enum DeviceResult : int {
    kDevOk = 0,
    kDevError = 1,
    kDevBadDeviceId = 2,
    kDevAllocated = 4,
    kDevInvalidHandle = 5,
    kDevNoDriver = 6,
    kDevNoMemory = 7,
    kDevInvalidParam = 11,
    kDevBadFormat = 32,
    kDevStillPlaying = 33,
    kDevUnprepared = 34,
};
// The text shown for a device result code in "Wave open device" messages.
std::string DeviceErrorText(int code);

constexpr uint32_t kDeviceBufferBytes = 8192;

// One buffer handed to a device. The owner keeps it alive and untouched from
// Write/AddBuffer until the device returns it.
struct WaveHeader {
    uint8_t* data = nullptr;
    uint32_t bufferLength = 0;
    uint32_t bytesRecorded = 0;  // input: bytes the device filled in
    uintptr_t user = 0;          // the owner's mark
    bool prepared = false;
};

// Every open gets a fresh identity, so a buffer-done event that arrives after
// its device was closed (or reopened) is recognised as stale.
using DeviceId = uint64_t;
DeviceId NewDeviceId();
// Runs on the event loop's thread for every buffer a device returns.
using BufferDoneFn = void (*)(DeviceId device, WaveHeader* header);

class WaveOut {
public:
    virtual ~WaveOut() = default;
    DeviceId Id() const { return id_; }
    [[nodiscard]] virtual int Open(int deviceIndex, const wavefile::PcmWaveFormat& format, platform::EventLoop& loop,
                     BufferDoneFn done) = 0;
    [[nodiscard]] virtual int Prepare(WaveHeader& header);
    virtual int Unprepare(WaveHeader& header);
    // Queues a prepared buffer behind those already queued.
    [[nodiscard]] virtual int Write(WaveHeader& header) = 0;
    virtual int Pause() = 0;
    virtual int Restart() = 0;
    // Stops output and returns every queued buffer; the position goes back to 0.
    virtual int Reset() = 0;
    // Bytes played since the device was opened or reset.
    virtual int GetPosition(uint64_t& bytes) = 0;
    virtual int Close() = 0;
    // Times the output ran dry while more data was still to come.
    virtual uint64_t Underruns() const { return 0; }

protected:
    DeviceId id_ = 0;
};

class WaveIn {
public:
    virtual ~WaveIn() = default;
    DeviceId Id() const { return id_; }
    [[nodiscard]] virtual int Open(int deviceIndex, const wavefile::PcmWaveFormat& format, platform::EventLoop& loop,
                     BufferDoneFn done) = 0;
    [[nodiscard]] virtual int Prepare(WaveHeader& header);
    virtual int Unprepare(WaveHeader& header);
    [[nodiscard]] virtual int AddBuffer(WaveHeader& header) = 0;
    [[nodiscard]] virtual int Start() = 0;
    // Stops input; a partly filled buffer comes back with what it holds.
    virtual int Stop() = 0;
    // Stops input and returns every queued buffer.
    virtual int Reset() = 0;
    // Bytes captured since the device was opened.
    virtual int GetPosition(uint64_t& bytes) = 0;
    virtual int Close() = 0;

protected:
    DeviceId id_ = 0;
};

// The system's devices: counts, names, and devices to open.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual int OutputCount() = 0;
    virtual std::string OutputName(int index) = 0;
    virtual int InputCount() = 0;
    virtual std::string InputName(int index) = 0;
    virtual std::unique_ptr<WaveOut> CreateOutput() = 0;
    virtual std::unique_ptr<WaveIn> CreateInput() = 0;
    // Whether the input device can record the format, without opening it; 0 = yes.
    [[nodiscard]] virtual int QueryInputFormat(int deviceIndex, const wavefile::PcmWaveFormat& format) = 0;
};

// The real devices, through PortAudio (initialised when first asked).
std::unique_ptr<AudioBackend> MakePortAudioBackend();

}  // namespace korvi::audio

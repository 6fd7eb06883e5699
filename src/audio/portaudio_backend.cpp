// The real devices through PortAudio in callback mode. The callback runs on
// PortAudio's thread and only copies between the queued buffers and the
// device; buffers travel between it and the program through lock-free rings.
// A small notifier thread turns finished buffers into events on the program's
// event loop, so the callback never locks or allocates.
#include <fcntl.h>
#include <portaudio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <semaphore>
#include <thread>
#include <vector>

#include "audio/devices.h"
#include "audio/spsc_ring.h"
#include "audio/wave_device.h"
#include "platform/event_loop.h"

namespace korvi::audio {
namespace {

// Read once, when PortAudio is first initialised in Init; SetQuietAudioProbing changes it, so it
// has to be set before the first device query to have any effect.
std::atomic<bool> gQuietProbing{true};

// Standard error pointed at /dev/null for as long as it lives. ALSA and JACK
// write there directly, so nothing less than the descriptor silences them.
class SilencedStderr {
public:
    // Flushes first so output already buffered goes to the real stderr before the descriptor is
    // swapped. On any failure saved_ ends at -1, so the destructor restores nothing and stderr
    // keeps whatever descriptor it had.
    SilencedStderr() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
            if (saved_ >= 0) ::close(saved_);
            saved_ = -1;
        }
        // dup2 made its own copy on descriptor 2, so this one is no longer needed whether or not
        // the redirect worked.
        if (null >= 0) ::close(null);
    }
    // Flushes before restoring so writes buffered while silenced still go to /dev/null rather than
    // to the restored stream.
    ~SilencedStderr() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    // A copy would restore and close the same saved descriptor twice.
    SilencedStderr(const SilencedStderr&) = delete;
    SilencedStderr& operator=(const SilencedStderr&) = delete;

private:
    int saved_ = -1;
};

// Frames PortAudio asks the callback for each time; at 48000 Hz that is about 21 ms of audio.
constexpr unsigned long kFramesPerCallback = 1024;
// Low latencies fell behind over ALSA and a sound server: at 0.1 s the host
// reported an underflow every few seconds even on an idle machine, at 0.2 s
// none in minutes with the other core busy.
constexpr double kMinLatency = 0.2;

// Any PortAudio error not listed here becomes the generic kDevError.
int MapError(PaError e) {
    switch (e) {
    case paNoError: return kDevOk;
    case paInvalidDevice: return kDevBadDeviceId;
    case paInvalidChannelCount:
    case paInvalidSampleRate:
    case paSampleFormatNotSupported:
    case paIncompatibleHostApiSpecificStreamInfo: return kDevBadFormat;
    case paDeviceUnavailable: return kDevAllocated;
    case paInsufficientMemory: return kDevNoMemory;
    case paBadStreamPtr: return kDevInvalidHandle;
    default: return kDevError;
    }
}

// What input and output share: the rings, the notifier and the stream.
class PaStreamCore {
public:
    using Ring = SpscRing<WaveHeader*, 64>;

    ~PaStreamCore() { Shutdown(); }

    // Only one direction gets parameters, so the stream is input-only or output-only. Latency is
    // the device's high default, raised to at least kMinLatency. On failure stream_ is cleared so
    // IsOpen reports false and Shutdown skips the stream.
    int OpenStream(PaDeviceIndex device, bool input, const wavefile::PcmWaveFormat& format, PaStreamCallback* cb,
                   void* user) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        if (!info) return kDevBadDeviceId;
        PaStreamParameters p{};
        p.device = device;
        p.channelCount = format.nChannels;
        p.sampleFormat = paInt16;
        p.suggestedLatency =
            std::max(kMinLatency, input ? info->defaultHighInputLatency : info->defaultHighOutputLatency);
        PaError e = Pa_OpenStream(&stream_, input ? &p : nullptr, input ? nullptr : &p, format.nSamplesPerSec,
                                  kFramesPerCallback, paClipOff, cb, user);
        if (e != paNoError) {
            stream_ = nullptr;
            return MapError(e);
        }
        return kDevOk;
    }

    // Stops the stream and the notifier and forgets the buffers still queued.
    void CloseDevice() {
        // Queued buffers are dropped without passing through finished_, so no done event is posted
        // for them, unlike Reset in the wave classes.
        Shutdown();
        WaveHeader* h;
        while (pending.Pop(h)) {
        }
    }

    // Checks the index and format, opens that device of the list and starts
    // the notifier under a fresh id; a device error code otherwise.
    int OpenDevice(const std::vector<PaDeviceIndex>& devices, int index, bool input,
                   const wavefile::PcmWaveFormat& format, PaStreamCallback* cb, void* user, platform::EventLoop& loop,
                   BufferDoneFn done, DeviceId& id) {
        // Only PCM (tag 1), 16-bit, mono or stereo is accepted, matching the paInt16 samples and
        // channel count OpenStream requests.
        if (index < 0 || index >= static_cast<int>(devices.size())) return kDevBadDeviceId;
        if (format.wFormatTag != 1 || format.wBitsPerSample != 16 || format.nChannels < 1 || format.nChannels > 2)
            return kDevBadFormat;
        int rc = OpenStream(devices[static_cast<size_t>(index)], input, format, cb, user);
        if (rc != kDevOk) return rc;
        // The id is written only on success, so a failed open leaves the caller's id unchanged.
        id = NewDeviceId();
        StartNotifier(id, loop, done);
        return kDevOk;
    }

    // The notifier sleeps on wake_, with one release per finished buffer, and posts each buffer to
    // the event loop so done runs on the loop's thread. quit_ is checked only after draining, so
    // buffers pushed before Shutdown's release are still posted. loop is captured by reference and
    // must outlive the thread.
    void StartNotifier(DeviceId id, platform::EventLoop& loop, BufferDoneFn done) {
        quit_.store(false);
        notifier_ = std::thread([this, id, &loop, done] {
            for (;;) {
                wake_.acquire();
                WaveHeader* h;
                while (finished_.Pop(h)) loop.Post([done, id, h] { done(id, h); });
                if (quit_.load()) return;
            }
        });
    }

    // Main thread: the stream is started or stopped only from here.
    int Start() {
        // Idempotent: an already running or unopened stream reports success.
        if (streaming_ || !stream_) return kDevOk;
        PaError e = Pa_StartStream(stream_);
        if (e != paNoError) return MapError(e);
        streaming_ = true;
        return kDevOk;
    }
    // drain: let what the device already holds play out.
    int Halt(bool drain) {
        // streaming_ is cleared even when stopping fails, so a later Start tries Pa_StartStream
        // again.
        if (!streaming_) return kDevOk;
        streaming_ = false;
        PaError e = drain ? Pa_StopStream(stream_) : Pa_AbortStream(stream_);
        return MapError(e);
    }
    // Returns a buffer from the program's side while the callback is not running.
    void ReturnBuffer(WaveHeader* h) {
        // finished_ has a single producer, which is the callback while it runs; this second
        // producer is only valid once the callback is stopped.
        finished_.Push(h);
        wake_.release();
    }

    // The stream is closed before the notifier is told to quit, so no callback can push a buffer
    // after the notifier's last drain. The release wakes the thread so it sees quit_.
    void Shutdown() {
        if (stream_) {
            Halt(false);
            Pa_CloseStream(stream_);
            stream_ = nullptr;
        }
        if (notifier_.joinable()) {
            quit_.store(true);
            wake_.release();
            notifier_.join();
        }
    }

    bool IsOpen() const { return stream_ != nullptr; }
    bool Streaming() const { return streaming_; }

    Ring pending;  // program -> callback
    // callback -> notifier
    Ring& finished() { return finished_; }
    // Each release marks one finished buffer; the large maximum lets releases pile up while the
    // notifier is busy.
    std::counting_semaphore<1 << 20>& wake() { return wake_; }

private:
    PaStream* stream_ = nullptr;
    // Touched only on the main thread, by Start and Halt.
    bool streaming_ = false;
    Ring finished_;
    std::counting_semaphore<1 << 20> wake_{0};
    std::atomic<bool> quit_{false};
    std::thread notifier_;
};

class PaWaveOut final : public WaveOut {
public:
    explicit PaWaveOut(std::vector<PaDeviceIndex> devices) : devices_(std::move(devices)) {}
    ~PaWaveOut() override { Close(); }

    int Open(int deviceIndex, const wavefile::PcmWaveFormat& format, platform::EventLoop& loop,
             BufferDoneFn done) override {
        // A non-zero id_ marks an open device; Close sets it back to 0.
        if (id_) return kDevAllocated;
        // Set before the stream opens because the callback turns frame counts into bytes with it.
        blockAlign_ = format.nBlockAlign;
        if (int rc = core_.OpenDevice(devices_, deviceIndex, false, format, &Callback, this, loop, done, id_);
            rc != kDevOk)
            return rc;
        paused_ = false;
        played_.store(0);
        return kDevOk;
    }

    // The buffer is queued first and the stream started only if not paused; a full ring returns
    // kDevNoMemory and nothing is queued.
    int Write(WaveHeader& h) override {
        if (!id_) return kDevInvalidHandle;
        if (!h.prepared) return kDevUnprepared;
        if (!core_.pending.Push(&h)) return kDevNoMemory;
        return paused_ ? kDevOk : StartStream();
    }
    // Drains, so audio the device already holds plays out; current_ and offset_ are kept and
    // playback resumes mid-buffer.
    int Pause() override {
        if (!id_) return kDevInvalidHandle;
        paused_ = true;
        return core_.Halt(true);
    }
    int Restart() override {
        if (!id_) return kDevInvalidHandle;
        paused_ = false;
        return StartStream();
    }
    // Aborts, then returns the partly played buffer and every queued one through finished_, so the
    // program gets a done event for each. offset_ needs no reset because Fill sets it when it next
    // pops a buffer.
    int Reset() override {
        if (!id_) return kDevInvalidHandle;
        core_.Halt(false);
        // The callback has stopped: its buffers can be taken back from here.
        if (current_) core_.ReturnBuffer(current_);
        current_ = nullptr;
        WaveHeader* h;
        while (core_.pending.Pop(h)) core_.ReturnBuffer(h);
        played_.store(0);
        return kDevOk;
    }
    // Counts only bytes copied from buffers, not the silence padded in when none were queued.
    int GetPosition(uint64_t& bytes) override {
        if (!id_) return kDevInvalidHandle;
        bytes = played_.load(std::memory_order_acquire);
        return kDevOk;
    }
    // Queued buffers are dropped by CloseDevice without done events.
    int Close() override {
        if (!id_) return kDevInvalidHandle;
        core_.CloseDevice();
        current_ = nullptr;
        id_ = 0;
        return kDevOk;
    }
    uint64_t Underruns() const override { return underruns_.load(std::memory_order_relaxed); }

private:
    // The callback owns the starvation flags while the stream runs: they are
    // reset only before it starts (Pa_StartStream orders these writes before
    // the callback's first read). A Write to a running stream leaves them be,
    // so a gap before a late buffer is still counted as an underrun.
    int StartStream() {
        if (core_.Streaming()) return kDevOk;
        playedSinceStart_ = false;
        starved_ = false;
        return core_.Start();
    }

    // Bytes wanted are frames times blockAlign_: 1024 stereo 16-bit frames (blockAlign 4) come to
    // 4096 bytes. Always returns paContinue, so only Halt stops the stream.
    static int Callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags status, void* user) {
        static_cast<PaWaveOut*>(user)->Fill(static_cast<uint8_t*>(output), frames * static_cast<size_t>(static_cast<PaWaveOut*>(user)->blockAlign_), status);
        return paContinue;
    }

    // On PortAudio's thread: copy, hand finished buffers on, never wait.
    void Fill(uint8_t* out, size_t want, PaStreamCallbackFlags status) {
        // A host-reported underflow is counted in addition to gaps Fill detects itself.
        if (status & paOutputUnderflow) underruns_.fetch_add(1, std::memory_order_relaxed);
        size_t done = 0;
        while (done < want) {
            if (!current_) {
                // Nothing queued: the loop ends and the rest of the block is filled with silence
                // below.
                if (!core_.pending.Pop(current_)) break;
                offset_ = 0;
                // starved_ was set by an earlier callback that ran dry after playing, so the gap
                // is counted once, when the next buffer arrives.
                if (starved_) underruns_.fetch_add(1, std::memory_order_relaxed);
                starved_ = false;
            }
            // Copies up to the end of the block or of the buffer, whichever comes first, so one
            // block can span several buffers.
            const size_t n = std::min<size_t>(want - done, current_->bufferLength - offset_);
            std::memcpy(out + done, current_->data + offset_, n);
            done += n;
            offset_ += static_cast<uint32_t>(n);
            // A fully played buffer goes to the notifier at once; the next pass of the loop pops
            // the following one.
            if (offset_ >= current_->bufferLength) {
                core_.finished().Push(current_);
                core_.wake().release();
                current_ = nullptr;
            }
        }
        // Silence before the first buffer after a start is not a starvation, hence the check on
        // playedSinceStart_.
        if (done < want) {
            std::memset(out + done, 0, want - done);
            if (playedSinceStart_) starved_ = true;
        }
        if (done) playedSinceStart_ = true;
        // Release pairs with the acquire in GetPosition so the count is seen in order.
        played_.fetch_add(done, std::memory_order_release);
    }

    std::vector<PaDeviceIndex> devices_;
    PaStreamCore core_;
    uint32_t blockAlign_ = 2;
    bool paused_ = false;
    // Owned by the callback while the stream runs, by the program otherwise
    // (starting and stopping the stream hands them over).
    WaveHeader* current_ = nullptr;
    uint32_t offset_ = 0;
    bool starved_ = false;
    bool playedSinceStart_ = false;
    std::atomic<uint64_t> played_{0};
    std::atomic<uint64_t> underruns_{0};
};

class PaWaveIn final : public WaveIn {
public:
    explicit PaWaveIn(std::vector<PaDeviceIndex> devices) : devices_(std::move(devices)) {}
    ~PaWaveIn() override { Close(); }

    int Open(int deviceIndex, const wavefile::PcmWaveFormat& format, platform::EventLoop& loop,
             BufferDoneFn done) override {
        // Same open sequence as the output side, with input set to true.
        if (id_) return kDevAllocated;
        blockAlign_ = format.nBlockAlign;
        if (int rc = core_.OpenDevice(devices_, deviceIndex, true, format, &Callback, this, loop, done, id_);
            rc != kDevOk)
            return rc;
        captured_.store(0);
        return kDevOk;
    }
    int AddBuffer(WaveHeader& h) override {
        if (!id_) return kDevInvalidHandle;
        if (!h.prepared) return kDevUnprepared;
        // Cleared here so a buffer returned before the callback reaches it reports zero bytes.
        h.bytesRecorded = 0;
        return core_.pending.Push(&h) ? kDevOk : kDevNoMemory;
    }
    int Start() override {
        if (!id_) return kDevInvalidHandle;
        return core_.Start();
    }
    // A partly filled buffer goes back with the bytes it holds; an untouched current_ stays for
    // the next Start.
    int Stop() override {
        if (!id_) return kDevInvalidHandle;
        int rc = core_.Halt(false);
        if (current_ && offset_ > 0) {
            current_->bytesRecorded = offset_;
            core_.ReturnBuffer(current_);
            current_ = nullptr;
        }
        return rc;
    }
    // Unlike Stop, the current buffer is returned even when empty, and every queued one follows
    // with bytesRecorded 0 as set by AddBuffer.
    int Reset() override {
        if (!id_) return kDevInvalidHandle;
        core_.Halt(false);
        if (current_) {
            current_->bytesRecorded = offset_;
            core_.ReturnBuffer(current_);
            current_ = nullptr;
        }
        WaveHeader* h;
        while (core_.pending.Pop(h)) core_.ReturnBuffer(h);
        return kDevOk;
    }
    // Counts every byte the device delivered, including bytes dropped when no buffer was queued.
    int GetPosition(uint64_t& bytes) override {
        if (!id_) return kDevInvalidHandle;
        bytes = captured_.load(std::memory_order_acquire);
        return kDevOk;
    }
    int Close() override {
        if (!id_) return kDevInvalidHandle;
        core_.CloseDevice();
        current_ = nullptr;
        id_ = 0;
        return kDevOk;
    }

private:
    static int Callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* user) {
        auto* self = static_cast<PaWaveIn*>(user);
        self->Take(static_cast<const uint8_t*>(input), frames * static_cast<size_t>(self->blockAlign_));
        return paContinue;
    }

    // The count is taken before the null check, so the position advances even when no input data
    // arrives.
    void Take(const uint8_t* in, size_t bytes) {
        captured_.fetch_add(bytes, std::memory_order_release);
        if (!in) return;
        size_t done = 0;
        while (done < bytes) {
            if (!current_) {
                if (!core_.pending.Pop(current_)) return;  // no buffer queued: the rest is lost
                offset_ = 0;
            }
            const size_t n = std::min<size_t>(bytes - done, current_->bufferLength - offset_);
            std::memcpy(current_->data + offset_, in + done, n);
            done += n;
            offset_ += static_cast<uint32_t>(n);
            // A filled buffer goes to the notifier with its full length recorded; the loop then
            // pops the next.
            if (offset_ >= current_->bufferLength) {
                current_->bytesRecorded = offset_;
                core_.finished().Push(current_);
                core_.wake().release();
                current_ = nullptr;
            }
        }
    }

    std::vector<PaDeviceIndex> devices_;
    PaStreamCore core_;
    uint32_t blockAlign_ = 2;
    WaveHeader* current_ = nullptr;
    uint32_t offset_ = 0;
    std::atomic<uint64_t> captured_{0};
};

class PortAudioBackend final : public AudioBackend {
public:
    // Pa_Terminate is called only if Pa_Initialize succeeded.
    ~PortAudioBackend() override {
        if (initialised_) Pa_Terminate();
    }
    // Each count or name query triggers Init on first use.
    int OutputCount() override { return static_cast<int>(Outputs().size()); }
    int InputCount() override { return static_cast<int>(Inputs().size()); }
    std::string OutputName(int index) override { return Name(Outputs(), index); }
    std::string InputName(int index) override { return Name(Inputs(), index); }
    // The device lists are copied into the new object, so later list changes do not affect it.
    std::unique_ptr<WaveOut> CreateOutput() override { return std::make_unique<PaWaveOut>(Outputs()); }
    std::unique_ptr<WaveIn> CreateInput() override { return std::make_unique<PaWaveIn>(Inputs()); }

    // Applies the same index and format checks as OpenDevice, then asks PortAudio without opening
    // a stream.
    int QueryInputFormat(int deviceIndex, const wavefile::PcmWaveFormat& format) override {
        const auto& inputs = Inputs();
        if (deviceIndex < 0 || deviceIndex >= static_cast<int>(inputs.size())) return kDevBadDeviceId;
        if (format.wFormatTag != 1 || format.wBitsPerSample != 16 || format.nChannels < 1 || format.nChannels > 2)
            return kDevBadFormat;
        PaStreamParameters p{};
        p.device = inputs[static_cast<size_t>(deviceIndex)];
        p.channelCount = format.nChannels;
        p.sampleFormat = paInt16;
        p.suggestedLatency = kMinLatency;
        PaError e = Pa_IsFormatSupported(&p, nullptr, format.nSamplesPerSec);
        return e == paFormatIsSupported ? kDevOk : MapError(e);
    }

private:
    // Runs once: tried_ stops a retry even after Pa_Initialize failed, leaving both lists empty.
    // With quiet probing, stderr is silenced only for the Pa_Initialize call. A device with both
    // input and output channels appears in both lists, and list position i maps to a PortAudio
    // index.
    void Init() {
        if (tried_) return;
        tried_ = true;
        PaError initialised;
        if (gQuietProbing) {
            SilencedStderr silence;
            initialised = Pa_Initialize();
        } else {
            initialised = Pa_Initialize();
        }
        if (initialised != paNoError) return;
        initialised_ = true;
        const int count = Pa_GetDeviceCount();
        for (PaDeviceIndex i = 0; i < count; ++i) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
            if (!info) continue;
            if (info->maxOutputChannels > 0) outputs_.push_back(i);
            if (info->maxInputChannels > 0) inputs_.push_back(i);
        }
    }
    const std::vector<PaDeviceIndex>& Outputs() {
        Init();
        return outputs_;
    }
    const std::vector<PaDeviceIndex>& Inputs() {
        Init();
        return inputs_;
    }
    // An index out of range or a device with no name gives an empty string.
    static std::string Name(const std::vector<PaDeviceIndex>& list, int index) {
        if (index < 0 || index >= static_cast<int>(list.size())) return {};
        const PaDeviceInfo* info = Pa_GetDeviceInfo(list[static_cast<size_t>(index)]);
        return info && info->name ? info->name : std::string();
    }

    bool tried_ = false;
    bool initialised_ = false;
    std::vector<PaDeviceIndex> outputs_;
    std::vector<PaDeviceIndex> inputs_;
};

}  // namespace

std::unique_ptr<AudioBackend> MakePortAudioBackend() { return std::make_unique<PortAudioBackend>(); }

void SetQuietAudioProbing(bool quiet) { gQuietProbing = quiet; }

}  // namespace korvi::audio

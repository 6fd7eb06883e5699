/*
 * Provides wave output and input devices that need no hardware: output copies each played byte
 * into a shared VirtualRecord, and input synthesizes 16-bit samples from the configured signal
 * into queued buffers, also copying them into its record. VirtualConfig sets the pacing. RealTime
 * runs a Pacer thread at the format's byte rate times speed. AtOnce plays or fills immediately
 * whenever buffers are written, added or started. Under manual pacing the caller drives Consume
 * and Capture. Finished buffers are never handed back directly; each is posted to the event loop
 * as a done callback. The backend keeps every record for inspection and a pointer to the currently
 * open device of each direction.
 */
#include "audio/virtual_device.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>

#include "dsp/byte_order.h"
#include "platform/event_loop.h"

namespace korvi::audio {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTick = std::chrono::milliseconds(2);

bool FormatOk(const wavefile::PcmWaveFormat& f) {
    return f.wFormatTag == 1 && f.wBitsPerSample == 16 && (f.nChannels == 1 || f.nChannels == 2) &&
           f.nSamplesPerSec > 0;
}

// The pacing thread shared by both directions: calls step(budget) with the
// bytes due since the last tick.
class Pacer {
public:
    // Resets the stop flag and starts the thread; step runs without the pacer's mutex held and
    // returns the bytes to charge against what is due.
    template <typename Step>
    void Start(double bytesPerSecond, Step step) {
        stop_ = false;
        thread_ = std::thread([this, bytesPerSecond, step] {
            auto last = Clock::now();
            double due = 0;
            std::unique_lock<std::mutex> lock(m_);
            while (!stop_) {
                // Sleeps one 2 ms tick, waking early when Stop sets the flag.
                cv_.wait_for(lock, kTick, [this] { return stop_; });
                if (stop_) break;
                auto now = Clock::now();
                // Due bytes accumulate with fractions kept: at 176400 bytes per second one 2 ms
                // tick adds 352.8, the step gets a budget of 352, and whatever it returns is
                // subtracted.
                due += std::chrono::duration<double>(now - last).count() * bytesPerSecond;
                last = now;
                // Unlocked around the step so Stop can take the mutex and set the flag while a
                // step is running.
                lock.unlock();
                due -= static_cast<double>(step(static_cast<uint64_t>(due), due));
                lock.lock();
            }
        });
    }
    // Setting the flag under the mutex before notifying means the thread cannot miss the wake-up;
    // the join then waits for any step in progress. A pacer never started has nothing to join.
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace

class VirtualWaveOut final : public WaveOut {
public:
    explicit VirtualWaveOut(VirtualBackend& backend) : backend_(backend) {}
    ~VirtualWaveOut() override { Close(); }

    int Open(int deviceIndex, const wavefile::PcmWaveFormat& format, platform::EventLoop& loop,
             BufferDoneFn done) override {
        const VirtualConfig& cfg = backend_.config_;
        // A second Open on an open device fails; the index is checked before the configured open
        // error.
        if (id_) return kDevAllocated;
        if (deviceIndex < 0 || deviceIndex >= static_cast<int>(cfg.outputs.size())) return kDevBadDeviceId;
        if (cfg.outputOpenError) return cfg.outputOpenError;
        if (!FormatOk(format)) return kDevBadFormat;
        // A fresh record per open; records of earlier opens stay in the backend's list.
        record_ = std::make_shared<VirtualRecord>();
        record_->format = format;
        record_->log.push_back("open");
        loop_ = &loop;
        done_ = done;
        id_ = NewDeviceId();
        paused_ = false;
        position_ = 0;
        prepares_ = 0;
        {
            std::lock_guard<std::mutex> lock(backend_.mutex_);
            backend_.outputs_.push_back(record_);
            backend_.openOutput_ = this;
        }
        if (cfg.pace == Pace::RealTime) {
            const double rate = static_cast<double>(format.nAvgBytesPerSec) * cfg.speed;
            pacer_.Start(rate, [this](uint64_t budget, double due) -> uint64_t {
                // Example: with a budget of 352 and only 100 bytes played, the step returns the
                // truncated due, leaving just its fraction, so the 252 unplayed bytes are not
                // carried to the next tick.
                uint64_t used = Play(budget);
                // An idle device does not bank time for later.
                return used < budget ? static_cast<uint64_t>(due) : used;
            });
        }
        return kDevOk;
    }

    int Prepare(WaveHeader& h) override {
        if (!id_) return kDevInvalidHandle;
        const VirtualConfig& cfg = backend_.config_;
        // prepares_ counts from the last Open, only when failure injection is on: with
        // failPrepareAt 3 the first two prepares succeed and every later one returns prepareError.
        if (cfg.failPrepareAt > 0 && ++prepares_ >= cfg.failPrepareAt) return cfg.prepareError;
        return WaveOut::Prepare(h);
    }

    int Write(WaveHeader& h) override {
        if (!id_) return kDevInvalidHandle;
        // A header must be prepared before it is queued.
        if (!h.prepared) return kDevUnprepared;
        {
            std::lock_guard<std::mutex> lock(record_->mutex);
            queue_.push_back(&h);
            record_->log.push_back("write " + std::to_string(h.bufferLength));
        }
        // AtOnce plays the whole queue immediately; a paused device plays nothing.
        if (backend_.config_.pace == Pace::AtOnce) Play(UINT64_MAX);
        return kDevOk;
    }
    int Pause() override { return SetPaused(true, "pause"); }
    int Restart() override {
        int rc = SetPaused(false, "restart");
        // Under AtOnce, whatever queued while paused is played at restart.
        if (rc == kDevOk && backend_.config_.pace == Pace::AtOnce) Play(UINT64_MAX);
        return rc;
    }
    int Reset() override {
        if (!id_) return kDevInvalidHandle;
        std::vector<WaveHeader*> back;
        {
            std::lock_guard<std::mutex> lock(record_->mutex);
            // Every queued header returns, including one partly played; offset and position start
            // again from zero.
            back.assign(queue_.begin(), queue_.end());
            queue_.clear();
            offset_ = 0;
            position_ = 0;
            record_->log.push_back("reset " + std::to_string(back.size()));
        }
        Post(back);
        return kDevOk;
    }
    int GetPosition(uint64_t& bytes) override {
        if (!id_) return kDevInvalidHandle;
        std::lock_guard<std::mutex> lock(record_->mutex);
        bytes = position_;
        return kDevOk;
    }
    int Close() override {
        if (!id_) return kDevInvalidHandle;
        // The pacer stops first so its thread cannot call Play during teardown; queued headers are
        // dropped without a done callback, and the record stays with closed set.
        pacer_.Stop();
        {
            std::lock_guard<std::mutex> lock(record_->mutex);
            queue_.clear();
            record_->log.push_back("close");
            record_->closed = true;
        }
        {
            std::lock_guard<std::mutex> lock(backend_.mutex_);
            // Cleared only if this is still the backend's open output, since a later device may
            // have replaced it.
            if (backend_.openOutput_ == this) backend_.openOutput_ = nullptr;
        }
        id_ = 0;
        return kDevOk;
    }

    // Plays up to budget bytes from the queue; returns the bytes played.
    uint64_t Play(uint64_t budget) {
        std::vector<WaveHeader*> finished;
        uint64_t used = 0;
        {
            std::lock_guard<std::mutex> lock(record_->mutex);
            while (!paused_ && !queue_.empty() && used < budget) {
                WaveHeader* h = queue_.front();
                // Each pass takes the budget's rest or the front buffer's rest: with bufferLength
                // 1000, offset 900 and budget 352, 100 bytes finish that buffer and the next gets
                // 252.
                const uint64_t n = std::min<uint64_t>(budget - used, h->bufferLength - offset_);
                record_->bytes.insert(record_->bytes.end(), h->data + offset_, h->data + offset_ + n);
                // onPlayed runs with the record's mutex held.
                if (backend_.config_.onPlayed && n) backend_.config_.onPlayed(h->data + offset_, n);
                offset_ += static_cast<uint32_t>(n);
                used += n;
                position_ += n;
                if (offset_ >= h->bufferLength) {
                    finished.push_back(h);
                    queue_.pop_front();
                    offset_ = 0;
                }
            }
        }
        // Done callbacks are posted after the lock is released.
        Post(finished);
        return used;
    }

private:
    int SetPaused(bool paused, const char* what) {
        if (!id_) return kDevInvalidHandle;
        std::lock_guard<std::mutex> lock(record_->mutex);
        paused_ = paused;
        record_->log.push_back(what);
        return kDevOk;
    }
    void Post(const std::vector<WaveHeader*>& headers) {
        // id and done are copied so the posted call does not refer to this object; a receiver can
        // compare the id with the device it holds.
        const DeviceId id = id_;
        const BufferDoneFn done = done_;
        for (WaveHeader* h : headers) loop_->Post([done, id, h] { done(id, h); });
    }

    VirtualBackend& backend_;
    // Shared with the backend's list, so the record outlives the device.
    std::shared_ptr<VirtualRecord> record_;
    platform::EventLoop* loop_ = nullptr;
    BufferDoneFn done_ = nullptr;
    std::deque<WaveHeader*> queue_;  // guarded by record_->mutex, as are the next three
    uint32_t offset_ = 0;
    uint64_t position_ = 0;
    bool paused_ = false;
    int prepares_ = 0;
    Pacer pacer_;
};

class VirtualWaveIn final : public WaveIn {
public:
    explicit VirtualWaveIn(VirtualBackend& backend) : backend_(backend) {}
    ~VirtualWaveIn() override { Close(); }

    int Open(int deviceIndex, const wavefile::PcmWaveFormat& format, platform::EventLoop& loop,
             BufferDoneFn done) override {
        const VirtualConfig& cfg = backend_.config_;
        if (id_) return kDevAllocated;
        if (deviceIndex < 0 || deviceIndex >= static_cast<int>(cfg.inputs.size())) return kDevBadDeviceId;
        if (cfg.inputOpenError) return cfg.inputOpenError;
        if (!FormatOk(format)) return kDevBadFormat;
        record_ = std::make_shared<VirtualRecord>();
        record_->format = format;
        record_->log.push_back("open");
        loop_ = &loop;
        done_ = done;
        id_ = NewDeviceId();
        // Nothing is captured until Start.
        running_ = false;
        position_ = 0;
        {
            std::lock_guard<std::mutex> lock(backend_.mutex_);
            backend_.inputs_.push_back(record_);
            backend_.openInput_ = this;
        }
        if (cfg.pace == Pace::RealTime) {
            const double rate = static_cast<double>(format.nAvgBytesPerSec) * cfg.speed;
            // Input runs on whether or not buffers are queued: time is never banked.
            pacer_.Start(rate, [this](uint64_t budget, double due) -> uint64_t {
                Fill(budget);
                return static_cast<uint64_t>(due);
            });
        }
        return kDevOk;
    }
    int AddBuffer(WaveHeader& h) override {
        if (!id_) return kDevInvalidHandle;
        if (!h.prepared) return kDevUnprepared;
        {
            std::lock_guard<std::mutex> lock(record_->mutex);
            // Queuing clears the count, so a reused header is filled from its start.
            h.bytesRecorded = 0;
            queue_.push_back(&h);
        }
        if (backend_.config_.pace == Pace::AtOnce) Fill(UINT64_MAX);
        return kDevOk;
    }
    int Start() override {
        if (!id_) return kDevInvalidHandle;
        {
            std::lock_guard<std::mutex> lock(record_->mutex);
            running_ = true;
            record_->log.push_back("start");
        }
        if (backend_.config_.pace == Pace::AtOnce) Fill(UINT64_MAX);
        return kDevOk;
    }
    int Stop() override {
        if (!id_) return kDevInvalidHandle;
        std::vector<WaveHeader*> back;
        {
            std::lock_guard<std::mutex> lock(record_->mutex);
            running_ = false;
            record_->log.push_back("stop");
            // Only a partly filled front buffer comes back; empty buffers stay queued for a later
            // Start.
            if (!queue_.empty() && queue_.front()->bytesRecorded > 0) {
                back.push_back(queue_.front());
                queue_.pop_front();
            }
        }
        Post(back);
        return kDevOk;
    }
    int Reset() override {
        if (!id_) return kDevInvalidHandle;
        std::vector<WaveHeader*> back;
        {
            std::lock_guard<std::mutex> lock(record_->mutex);
            running_ = false;
            // Unlike Stop, Reset returns every queued buffer, filled or not.
            back.assign(queue_.begin(), queue_.end());
            queue_.clear();
            record_->log.push_back("reset " + std::to_string(back.size()));
        }
        Post(back);
        return kDevOk;
    }
    int GetPosition(uint64_t& bytes) override {
        if (!id_) return kDevInvalidHandle;
        std::lock_guard<std::mutex> lock(record_->mutex);
        bytes = position_;
        return kDevOk;
    }
    int Close() override {
        if (!id_) return kDevInvalidHandle;
        pacer_.Stop();
        {
            std::lock_guard<std::mutex> lock(record_->mutex);
            queue_.clear();
            record_->log.push_back("close");
            record_->closed = true;
        }
        {
            std::lock_guard<std::mutex> lock(backend_.mutex_);
            if (backend_.openInput_ == this) backend_.openInput_ = nullptr;
        }
        id_ = 0;
        return kDevOk;
    }

    // Captures up to budget bytes of the signal into the queued buffers.
    void Fill(uint64_t budget) {
        std::vector<WaveHeader*> finished;
        {
            std::lock_guard<std::mutex> lock(record_->mutex);
            const auto& signal = backend_.config_.signal;
            uint64_t used = 0;
            // Works in whole 16-bit samples, so an odd budget leaves its last byte unused.
            while (running_ && !queue_.empty() && used + 2 <= budget) {
                WaveHeader* h = queue_.front();
                // A buffer fills until it cannot hold another sample: bufferLength 5 takes 4
                // bytes.
                while (h->bytesRecorded + 2 <= h->bufferLength && used + 2 <= budget) {
                    // Without a signal the input records silence; the index counts samples, not
                    // frames, so in stereo the channels take alternating indices.
                    const int16_t v = signal ? signal(sampleIndex_) : 0;
                    ++sampleIndex_;
                    uint8_t* at = h->data + h->bytesRecorded;
                    dsp::StoreSample(at, v);
                    record_->bytes.insert(record_->bytes.end(), at, at + 2);
                    h->bytesRecorded += 2;
                    used += 2;
                    position_ += 2;
                }
                // A buffer the budget left part-filled stays at the front for the next call.
                if (h->bytesRecorded + 2 > h->bufferLength) {
                    finished.push_back(h);
                    queue_.pop_front();
                }
            }
        }
        Post(finished);
    }

private:
    void Post(const std::vector<WaveHeader*>& headers) {
        const DeviceId id = id_;
        const BufferDoneFn done = done_;
        for (WaveHeader* h : headers) loop_->Post([done, id, h] { done(id, h); });
    }

    VirtualBackend& backend_;
    std::shared_ptr<VirtualRecord> record_;
    platform::EventLoop* loop_ = nullptr;
    BufferDoneFn done_ = nullptr;
    std::deque<WaveHeader*> queue_;  // guarded by record_->mutex, as are the next three
    bool running_ = false;
    uint64_t position_ = 0;
    uint64_t sampleIndex_ = 0;  // continues across opens of this device object only
    Pacer pacer_;
};

std::string VirtualBackend::OutputName(int index) {
    // An out-of-range index gives an empty name.
    return index >= 0 && index < OutputCount() ? config_.outputs[static_cast<size_t>(index)] : std::string();
}
std::string VirtualBackend::InputName(int index) {
    return index >= 0 && index < InputCount() ? config_.inputs[static_cast<size_t>(index)] : std::string();
}
std::unique_ptr<WaveOut> VirtualBackend::CreateOutput() { return std::make_unique<VirtualWaveOut>(*this); }
std::unique_ptr<WaveIn> VirtualBackend::CreateInput() { return std::make_unique<VirtualWaveIn>(*this); }

int VirtualBackend::QueryInputFormat(int deviceIndex, const wavefile::PcmWaveFormat& format) {
    if (deviceIndex < 0 || deviceIndex >= InputCount()) return kDevBadDeviceId;
    if (!FormatOk(format)) return kDevBadFormat;
    // Refused rates make an otherwise valid format fail with kDevBadFormat.
    for (uint32_t r : config_.refusedRates)
        if (r == format.nSamplesPerSec) return kDevBadFormat;
    return kDevOk;
}

std::vector<std::shared_ptr<VirtualRecord>> VirtualBackend::Outputs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copies the list under the lock; the records stay readable after their devices close.
    return outputs_;
}
std::vector<std::shared_ptr<VirtualRecord>> VirtualBackend::Inputs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inputs_;
}
std::shared_ptr<VirtualRecord> VirtualBackend::LastOutput() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Null before any output was opened.
    return outputs_.empty() ? nullptr : outputs_.back();
}
std::shared_ptr<VirtualRecord> VirtualBackend::LastInput() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inputs_.empty() ? nullptr : inputs_.back();
}

// Manual pacing is driven from the test's own thread, the one that opens and
// closes devices, so the open device cannot go away meanwhile.
void VirtualBackend::Consume(uint64_t bytes) {
    VirtualWaveOut* out;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        out = openOutput_;
    }
    // Play runs outside the backend mutex; it takes the record's own mutex.
    if (out) out->Play(bytes);
}
// Does the same for the open input; with none open it does nothing.
void VirtualBackend::Capture(uint64_t bytes) {
    VirtualWaveIn* in;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        in = openInput_;
    }
    if (in) in->Fill(bytes);
}

}  // namespace korvi::audio

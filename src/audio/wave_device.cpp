/*
 * Turns device result codes into the texts shown to the user, hands out the identity each opened
 * device gets, and provides the base Prepare and Unprepare. Those two only check the handle and
 * set or clear the buffer's prepared mark.
 */
#include "audio/wave_device.h"

#include <atomic>

namespace korvi::audio {

std::string DeviceErrorText(int code) {
    switch (code) {
    case kDevOk: return "The operation completed successfully.";
    case kDevBadDeviceId: return "The device number is out of range: no such audio device is installed.";
    case kDevAllocated: return "The audio device is already in use by another program.";
    case kDevInvalidHandle: return "The audio device handle is not valid.";
    case kDevNoDriver: return "No audio driver is available.";
    case kDevNoMemory: return "Not enough memory for the audio device.";
    case kDevInvalidParam: return "An invalid parameter was passed to the audio device.";
    case kDevBadFormat: return "The audio device does not support the requested wave format.";
    case kDevStillPlaying: return "Buffers are still queued on the audio device.";
    case kDevUnprepared: return "The audio buffer was not prepared.";
    // kDevError and any code not listed above come here.
    default: return "An unspecified error occurred on the audio device.";
    }
}

DeviceId NewDeviceId() {
    // Starting at 1 leaves 0, the value id_ holds before an open, to mean no device. Relaxed order
    // is enough because only uniqueness across threads matters.
    static std::atomic<DeviceId> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

int WaveOut::Prepare(WaveHeader& h) {
    if (!id_) return kDevInvalidHandle;
    // A buffer of length 0 may have no data, but a length with no data is refused; a handle of 0
    // is refused before either.
    if (!h.data && h.bufferLength) return kDevInvalidParam;
    h.prepared = true;
    return kDevOk;
}

int WaveOut::Unprepare(WaveHeader& h) {
    if (!id_) return kDevInvalidHandle;
    h.prepared = false;
    return kDevOk;
}

int WaveIn::Prepare(WaveHeader& h) {
    if (!id_) return kDevInvalidHandle;
    if (!h.data && h.bufferLength) return kDevInvalidParam;
    h.prepared = true;
    return kDevOk;
}

int WaveIn::Unprepare(WaveHeader& h) {
    if (!id_) return kDevInvalidHandle;
    h.prepared = false;
    return kDevOk;
}

}  // namespace korvi::audio

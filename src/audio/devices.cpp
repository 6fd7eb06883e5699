/*
 * Lists the installed backend's output or input devices as index and name pairs, asking the
 * backend for its count and then each name; with no backend installed the list is empty.
 */
#include "audio/devices.h"

#include "audio/playback.h"

namespace korvi::audio {

std::vector<DeviceInfo> OutputDevices() {
    std::vector<DeviceInfo> out;
    if (AudioBackend* b = Backend())
        for (int i = 0; i < b->OutputCount(); ++i) out.push_back({i, b->OutputName(i)});
    return out;
}

std::vector<DeviceInfo> InputDevices() {
    std::vector<DeviceInfo> out;
    if (AudioBackend* b = Backend())
        for (int i = 0; i < b->InputCount(); ++i) out.push_back({i, b->InputName(i)});
    return out;
}

}  // namespace korvi::audio

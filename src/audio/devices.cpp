#include "audio/devices.h"

#include <portaudio.h>

namespace korvi::audio {
namespace {

std::vector<DeviceInfo> List(bool output) {
    std::vector<DeviceInfo> out;
    if (Pa_Initialize() != paNoError) return out;
    int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (!info) continue;
        int channels = output ? info->maxOutputChannels : info->maxInputChannels;
        if (channels > 0) out.push_back({static_cast<int>(out.size()), info->name ? info->name : "?"});
    }
    Pa_Terminate();
    return out;
}

}  // namespace

std::vector<DeviceInfo> OutputDevices() { return List(true); }
std::vector<DeviceInfo> InputDevices() { return List(false); }

}  // namespace korvi::audio

// The system's wave-audio devices, as PortAudio lists them.
#pragma once
#include <string>
#include <vector>

namespace korvi::audio {

struct DeviceInfo {
    int index;  // position in this list, as "DevOut"/"DevIn" store it
    std::string name;
};
std::vector<DeviceInfo> OutputDevices();
std::vector<DeviceInfo> InputDevices();

}  // namespace korvi::audio

// The installed backend's wave-audio devices, by the index "DevOut"/"DevIn" store.
#pragma once
#include <string>
#include <vector>

namespace korvi::audio {

struct DeviceInfo {
    int index;  // position in this list, as "DevOut"/"DevIn" store it
    std::string name;
};
// Empty when no backend is installed or it has no devices.
std::vector<DeviceInfo> OutputDevices();
std::vector<DeviceInfo> InputDevices();

}  // namespace korvi::audio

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

// While the sound system is first probed, the messages ALSA and JACK print on
// standard error about every device they try are kept from the user (the
// default); false lets them through, for finding out why no device answers.
void SetQuietAudioProbing(bool quiet);

}  // namespace korvi::audio

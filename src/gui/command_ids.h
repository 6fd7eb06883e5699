// The toolkit takes menu identifiers below 0x7fff only; the program's command
// identifiers lie above that, so every menu, key and tool uses them shifted.
#pragma once

namespace korvi::gui {
constexpr int kWxIdOffset = 20000;
constexpr int ToWxId(int command) { return command - kWxIdOffset; }
constexpr int FromWxId(int id) { return id + kWxIdOffset; }
}  // namespace korvi::gui

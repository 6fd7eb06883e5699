// The record every preset holds.
#pragma once
#include <array>
#include <cstdint>

namespace korvi::presets {

// The eleven integers every preset holds, whatever a dialog uses of them.
using PresetValues = std::array<int32_t, 11>;

}  // namespace korvi::presets

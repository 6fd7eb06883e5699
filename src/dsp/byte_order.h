// Little-endian fields and 16-bit samples as wave files, peak files and play
// lists store them. On a little-endian host each load and store is a plain
// move, so loops over samples stay vectorisable.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

namespace korvi::dsp {

inline uint16_t LoadU16(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else {
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
}

inline uint32_t LoadU32(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    } else {
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
}

inline void StoreU16(uint8_t* p, uint16_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, 2);
    } else {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
}

inline void StoreU32(uint8_t* p, uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, 4);
    } else {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// A signed 16-bit sample.
inline int16_t LoadSample(const uint8_t* p) { return static_cast<int16_t>(LoadU16(p)); }

// The low 16 bits of v: callers clip first where clipping is wanted.
inline void StoreSample(uint8_t* p, int32_t v) { StoreU16(p, static_cast<uint16_t>(v)); }

}  // namespace korvi::dsp

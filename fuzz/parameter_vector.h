// Parameter vectors pre-filled with a marker, to see which entries a loader
// wrote: loading the same file into two vectors with different markers, an
// entry that was written is equal in both, an entry that was not keeps its
// marker.
#pragma once

#include <cstdint>
#include <cstring>

#include "model/parameters.h"

inline constexpr uint32_t kMarkerA = 0x7fa11111u;
inline constexpr uint32_t kMarkerB = 0xffb22222u;

inline void fill_with(float vector[kParameters], uint32_t marker) {
    for (int i = 0; i < kParameters; ++i) std::memcpy(&vector[i], &marker, sizeof marker);
}

inline uint32_t bits_of(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

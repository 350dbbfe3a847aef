// The language's number conversions the game relies on.
#pragma once

#include <cmath>
#include <cstdint>

namespace kamiro {

// Int(): to the nearest integer, halves to the even one (the processor's
// rounding), as every "rounded to the nearest integer" of the rules means.
inline int nearest(float v) {
    if (!(v > -2147483904.0f && v < 2147483648.0f)) return INT32_MIN;
    return static_cast<int>(std::nearbyint(v));
}

// The distance in the ground plane.
inline float finddistance(float x1, float z1, float x2, float z2) {
    const float dx = x2 - x1, dz = z2 - z1;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace kamiro

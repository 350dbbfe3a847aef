// Float to int as the processor's truncating conversion does it: toward zero,
// and the "integer indefinite" value (the smallest int) for NaN and for values
// outside the int range, instead of undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>

namespace trelm {

inline std::int32_t truncateToInt(float value) {
    if (!(value > -2147483904.0f && value < 2147483648.0f)) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

}  // namespace trelm

#include "language/intrinsics.hpp"

#include <cmath>

#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"

namespace trelm {

extern "C" {

// The smallest int has no positive counterpart and stays as it is.
std::int32_t kxAbs(std::int32_t value) {
    return value < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value)) : value;
}

std::int32_t kxSgn(std::int32_t value) { return (value > 0) - (value < 0); }

std::int32_t kxMod(std::int32_t a, std::int32_t b) {
    if (b == 0) raiseRuntimeError("Integer divide by zero");
    // The smallest int modulo -1 would fault the processor; the remainder is 0.
    if (b == -1) return 0;
    return a % b;
}

float kxFAbs(float value) { return std::fabs(value); }

float kxFSgn(float value) { return value > 0 ? 1.0f : (value < 0 ? -1.0f : 0.0f); }

// Remainder and power are computed in double precision, then narrowed.
float kxFMod(float a, float b) { return static_cast<float>(std::fmod(double{a}, double{b})); }

float kxFPow(float a, float b) { return static_cast<float>(std::pow(double{a}, double{b})); }

}  // extern "C"

void linkIntrinsics(Registrar& r) {
    TRELM_ROUTINE(r, "_kxAbs", kxAbs);
    TRELM_ROUTINE(r, "_kxSgn", kxSgn);
    TRELM_ROUTINE(r, "_kxMod", kxMod);
    TRELM_ROUTINE(r, "_kxFAbs", kxFAbs);
    TRELM_ROUTINE(r, "_kxFSgn", kxFSgn);
    TRELM_ROUTINE(r, "_kxFMod", kxFMod);
    TRELM_ROUTINE(r, "_kxFPow", kxFPow);
}

}  // namespace trelm

/*
 * Chooses the clock mode for new runs. MilliSecs is read either from the fixed-step counter or
 * from the steady clock cut to 32 bits.
 */
#include "core/run_clock.hpp"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace trelm {

namespace {
std::optional<ClockMode> g_mode;
}  // namespace

void setClockMode(std::optional<ClockMode> mode) { g_mode = mode; }

ClockMode clockModeForNewRun() {
    // A mode set through setClockMode wins over TRELM_CLOCK. Any other environment value gives
    // Real.
    if (g_mode) return *g_mode;
    const char* env = std::getenv("TRELM_CLOCK");
    if (env && std::strcmp(env, "fixed") == 0) return ClockMode::FixedStep;
    if (env && std::strcmp(env, "fixed-fast") == 0) return ClockMode::FixedStepNoWaits;
    return ClockMode::Real;
}

std::int64_t steadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int32_t RunClock::milliSecs() const {
    if (fixedStep()) return static_cast<std::int32_t>(fixedMs_);
    // A monotonic counter that wraps at 2^32, read as a signed int.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(steadyMilliseconds()));
}

}  // namespace trelm

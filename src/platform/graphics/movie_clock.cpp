/*
 * Gives movie time: the installed clock when one is set and not empty, else the steady clock since
 * its epoch.
 */
#include "platform/graphics/movie_clip.hpp"

namespace trelm {

namespace {

MovieClock& clockOverride() {
    static MovieClock clock;
    return clock;
}

}  // namespace

void setMovieClock(MovieClock clock) { clockOverride() = std::move(clock); }

std::chrono::nanoseconds movieClockNow() {
    if (const MovieClock& clock = clockOverride()) return clock();
    return std::chrono::steady_clock::now().time_since_epoch();
}

}  // namespace trelm

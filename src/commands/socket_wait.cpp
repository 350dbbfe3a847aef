/*
 * Splits a socket wait into slices of at most 20 ms, counted against a steady-clock Deadline.
 * Between slices it calls the current app's idle() and ends the run quietly when that returns
 * false.
 */
#include "commands/socket_wait.hpp"

#include <algorithm>

#include "core/run_state.hpp"
#include "core/runtime_error.hpp"
#include "platform/app_runtime.hpp"

namespace trelm {

namespace {
// Short enough that the window never looks frozen.
constexpr std::int32_t kSliceMs = 20;
}  // namespace

std::int32_t Deadline::remaining() const {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
    return static_cast<std::int32_t>(std::max<std::int64_t>(0, ms_ - spent.count()));
}

void keepResponsive() {
    if (AppRuntime* app = currentApp(); app && !app->idle()) endRunQuietly();
}

NetWait waitResponsive(NetSocket& socket, WaitFor what, const Deadline& deadline) {
    for (;;) {
        const std::int32_t left = deadline.remaining();
        const int slice = std::min(left, kSliceMs);
        const NetWait result = what == WaitFor::Read ? socket.waitReadable(slice) : socket.waitWritable(slice);
        // The wait ends after the last slice. With 45 ms left, the slices run 20, 20, then about 5
        // ms, and that final time-out is returned.
        if (result != NetWait::TimedOut || left <= kSliceMs) return result;
        keepResponsive();
    }
}

}  // namespace trelm

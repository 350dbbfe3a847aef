// Bounded socket waits that keep the window responsive: a long wait is cut
// into short slices with the window's events handled between them.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/net_sockets.hpp"

namespace trelm {

// A time-out counted from the start of a command; 0 means look once.
class Deadline {
public:
    explicit Deadline(std::int32_t ms) : start_(std::chrono::steady_clock::now()), ms_(ms < 0 ? 0 : ms) {}
    // Milliseconds still left, never negative.
    std::int32_t remaining() const;

private:
    std::chrono::steady_clock::time_point start_;
    std::int32_t ms_;
};

enum class WaitFor { Read, Write };

// Waits until the socket is ready or the deadline passes. Ends the run quietly
// when the program must stop meanwhile (the window was closed).
NetWait waitResponsive(NetSocket& socket, WaitFor what, const Deadline& deadline);

// Handles the window's pending events; ends the run quietly when the program
// must stop. Nothing outside a run.
void keepResponsive();

}  // namespace trelm

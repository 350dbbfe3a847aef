// Frame timers: each ticks on a thread of its own at a fixed rate, counting
// ticks and waking whoever waits on it. A run owns its timers: they stop when
// the run ends, however it ends.
#pragma once

#include <cstdint>
#include <memory>

namespace trelm {


class FrameTimers {
public:
    FrameTimers();
    ~FrameTimers();  // stops every timer still alive
    FrameTimers(const FrameTimers&) = delete;
    FrameTimers& operator=(const FrameTimers&) = delete;

    // A timer ticking `hertz` times a second (1 .. 1000). A rate of 0 is
    // "Integer divide by zero"; other rates out of range are refused.
    std::int32_t create(std::int32_t hertz);
    // Waits for the next tick; the ticks counted since the previous wait.
    std::int32_t wait(std::int32_t timer);
    // A timer's tick in milliseconds; raises for an unknown handle.
    std::int32_t period(std::int32_t timer);
    // An unknown handle does nothing.
    void free(std::int32_t timer);
    std::size_t size() const;

private:
    struct Registry;
    std::unique_ptr<Registry> registry_;
};

}  // namespace trelm

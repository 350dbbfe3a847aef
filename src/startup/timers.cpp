/*
 * Gives each frame timer its own thread, which ticks at a fixed period under one mutex and
 * condition variable. The thread counts ticks atomically and sets a flag that a waiter consumes.
 * FrameTimers keeps the timers in a handle registry behind a private Registry. Removing a handle
 * or destroying the registry destroys the timer, and its destructor stops the thread and joins it.
 */
#include "startup/timers.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/handles.hpp"
#include "core/runtime_error.hpp"

namespace trelm {

namespace {

using Clock = std::chrono::steady_clock;

class FrameTimer {
public:
    explicit FrameTimer(std::chrono::milliseconds period) : period_(period), thread_([this] { tickLoop(); }) {}

    ~FrameTimer() {
        {
            std::lock_guard lock(mutex_);
            // stopping_ is set under the mutex so the tick thread cannot miss it between checking
            // its predicate and going to sleep.
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    std::int32_t periodMs() const { return static_cast<std::int32_t>(period_.count()); }

    std::int32_t wait() {
        std::unique_lock lock(mutex_);
        // Waits of at most a second each, as the event is auto-reset.
        while (!signalled_) wake_.wait_for(lock, std::chrono::milliseconds(1000));
        signalled_ = false;
        std::uint32_t now = ticks_.load(std::memory_order_relaxed);
        // The unsigned difference stays right across wrap-around: with seen_ at 4294967295 and now
        // at 2, the result is 3.
        auto elapsed = static_cast<std::int32_t>(now - seen_);
        seen_ = now;
        return elapsed;
    }

private:
    void tickLoop() {
        auto next = Clock::now() + period_;
        std::unique_lock lock(mutex_);
        for (;;) {
            // The predicate makes wait_until return true only once stopping_ is set; a timeout
            // returns false and produces one tick.
            if (wake_.wait_until(lock, next, [this] { return stopping_; })) return;
            ticks_.fetch_add(1, std::memory_order_relaxed);
            signalled_ = true;
            // Both the tick thread and waiters sleep on wake_; waiters loop on signalled_, so
            // being woken by another tick or by the destructor does not end a wait early.
            wake_.notify_all();
            next += period_;
            // After a long stall (a suspended process), keep the rate instead of bursting.
            if (Clock::now() - next > std::chrono::seconds(1)) next = Clock::now() + period_;
        }
    }

    const std::chrono::milliseconds period_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool signalled_ = false;
    bool stopping_ = false;
    std::atomic<std::uint32_t> ticks_{0};
    std::uint32_t seen_ = 0;
    std::thread thread_;  // last: starts once every other member exists
};

}  // namespace

struct FrameTimers::Registry {
    HandleRegistry<FrameTimer> timers;
};

FrameTimers::FrameTimers() : registry_(std::make_unique<Registry>()) {}

FrameTimers::~FrameTimers() = default;

std::int32_t FrameTimers::create(std::int32_t hertz) {
    // A rate of 0 is checked apart from the range so that it raises the division error the rate
    // computation would otherwise meet.
    if (hertz == 0) raiseRuntimeError("Integer divide by zero");
    if (hertz < 0 || hertz > 1000) raiseRuntimeError("Timer rate must be from 1 to 1000 ticks per second");
    // The period uses integer milliseconds: 45 Hz gives 22 ms, so the real rate is about 45.45
    // ticks a second, and 1000 Hz gives 1 ms.
    return registry_->timers.add(std::make_unique<FrameTimer>(std::chrono::milliseconds(1000 / hertz)));
}

std::int32_t FrameTimers::wait(std::int32_t timer) {
    FrameTimer* t = registry_->timers.find(timer);
    if (!t) raiseRuntimeError("Timer does not exist");
    return t->wait();
}

std::int32_t FrameTimers::period(std::int32_t timer) {
    FrameTimer* t = registry_->timers.find(timer);
    if (!t) raiseRuntimeError("Timer does not exist");
    return t->periodMs();
}

void FrameTimers::free(std::int32_t timer) { registry_->timers.remove(timer); }

std::size_t FrameTimers::size() const { return registry_->timers.size(); }

}  // namespace trelm

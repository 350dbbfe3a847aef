// Everything that belongs to one run, with one lifetime: the state commands
// read (debug flag, application runtime, reporter), the frame timers, and the
// host's access to the run's window for its requests. It is torn down by its
// destructor whatever ends the run: a return, End, a runtime error, a fault,
// or any other exception.
#pragma once

#include "core/run_state.hpp"
#include "core/run_clock.hpp"
#include "startup/timers.hpp"

namespace trelm {

class AppRuntime;

class RunContext {
public:
    RunContext(AppRuntime& app, bool debug);
    ~RunContext();
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    // The active run's context, or null outside a run.
    static RunContext* current();

    AppRuntime& app() { return app_; }
    FrameTimers& timers() { return timers_; }
    RunClock& clock() { return clock_; }

private:
    // Host requests reach the window only while this lives; it goes first.
    class RequestTarget {
    public:
        explicit RequestTarget(AppRuntime& app);
        ~RequestTarget();
        RequestTarget(const RequestTarget&) = delete;
        RequestTarget& operator=(const RequestTarget&) = delete;
    };

    AppRuntime& app_;
    RunClock clock_;
    FrameTimers timers_;
    RunStateScope state_;
    RunContext* previous_;
    RequestTarget requests_;
};

// Whether a run is active (host requests are posted only then).
bool runActive();

}  // namespace trelm

// What the commands of the active run read: its debug flag, its application
// runtime and where it reports. Published for exactly the length of a run by
// a RunStateScope that the run context holds, so nothing of a run outlives it.
#pragma once

namespace trelm {

class AppRuntime;
class RunReporter;
class RunClock;

struct RunState {
    // True only when the caller of the run passed its own debug host.
    bool debug = false;
    AppRuntime* app = nullptr;
    RunReporter* reporter = nullptr;
    RunClock* clock = nullptr;  // the clock the run's commands read
};

// The state of the active run, or null outside a run.
const RunState* activeRun();

// Shorthands: false and null outside a run.
bool debugMode();
AppRuntime* currentApp();
RunClock* currentClock();

// Publishes a run's state for its own lifetime; the previous state (none
// outside nested test set-ups) comes back when it ends.
class RunStateScope {
public:
    explicit RunStateScope(const RunState& state);
    ~RunStateScope();
    RunStateScope(const RunStateScope&) = delete;
    RunStateScope& operator=(const RunStateScope&) = delete;

private:
    RunState state_;
    const RunState* previous_;
};

}  // namespace trelm

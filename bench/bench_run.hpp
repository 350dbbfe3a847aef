// Benchmarks that need a run (commands, a display) run their body as a
// program's main routine; those that need a window skip without one.
#pragma once

#include <benchmark/benchmark.h>

#include "core/run_state.hpp"
#include "platform/app_runtime.hpp"
#include "startup/host_runtime.hpp"

namespace trelm::bench {

inline benchmark::State*& currentState() {
    static benchmark::State* state = nullptr;
    return state;
}

inline void (*&currentBody())(benchmark::State&) {
    static void (*body)(benchmark::State&) = nullptr;
    return body;
}

inline void runInside(benchmark::State& state, void (*body)(benchmark::State&)) {
    currentState() = &state;
    currentBody() = body;
    runtimeGetRuntime()->runModule([] { currentBody()(*currentState()); }, "", nullptr);
}

// Whether a window can be opened; without one the benchmark is skipped.
inline bool windowed(benchmark::State& state) {
    AppRuntime* app = currentApp();
    if (app && app->openWindow()) return true;
    state.SkipWithError("no display");
    for (auto _ : state) {
    }
    return false;
}

}  // namespace trelm::bench

/*
 * Routes reports through the active run's reporter, and does nothing or returns 0 outside a run.
 * Also ends runs by throwing kxEx.
 */
#include "core/runtime_error.hpp"

#include "core/run_state.hpp"

namespace trelm {

namespace {
RunReporter* reporter() {
    const RunState* run = activeRun();
    return run ? run->reporter : nullptr;
}
}  // namespace

void reportError(const char* text) {
    if (RunReporter* r = reporter()) r->reportError(text);
}

int reportInfo(const char* text) {
    RunReporter* r = reporter();
    return r ? r->reportInfo(text) : 0;
}

void logText(const char* text) {
    if (RunReporter* r = reporter()) r->logText(text);
}

void raiseRuntimeError(const char* message) {
    // The error is reported before the throw, which is why ModuleBoundary does not report a caught
    // kxEx again.
    reportError(message);
    throw kxEx{message};
}

void endRunQuietly() { throw kxEx{nullptr}; }

}  // namespace trelm

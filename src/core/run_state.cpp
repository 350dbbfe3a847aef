/*
 * Holds the active run's state in one pointer. Scopes swap it in and out, and the accessors read
 * through it.
 */
#include "core/run_state.hpp"

namespace trelm {

namespace {
const RunState* g_active = nullptr;
}  // namespace

const RunState* activeRun() { return g_active; }
bool debugMode() { return g_active && g_active->debug; }
AppRuntime* currentApp() { return g_active ? g_active->app : nullptr; }

RunClock* currentClock() { return g_active ? g_active->clock : nullptr; }

// Publishes the scope's own copy, so the caller's RunState may go away before the scope does.
RunStateScope::RunStateScope(const RunState& state) : state_(state), previous_(g_active) { g_active = &state_; }

RunStateScope::~RunStateScope() { g_active = previous_; }

}  // namespace trelm

/*
 * Keeps one RunContext current at a time, each linked to the context it replaced, and publishes
 * the run's application runtime under a mutex as the target of host requests, so any thread can
 * post Suspend, Resume or End. Posting is ignored outside a run.
 */
#include "startup/run_context.hpp"

#include <mutex>

#include "platform/app_runtime.hpp"
#include "startup/run_requests.hpp"

namespace trelm {

namespace {

RunContext* g_current = nullptr;

// Requests may come from any thread, so the target is guarded.
std::mutex g_requestMutex;
AppRuntime* g_requestTarget = nullptr;

}  // namespace

RunContext::RequestTarget::RequestTarget(AppRuntime& app) {
    std::lock_guard lock(g_requestMutex);
    g_requestTarget = &app;
}

RunContext::RequestTarget::~RequestTarget() {
    std::lock_guard lock(g_requestMutex);
    g_requestTarget = nullptr;
}

// Members are built in declaration order, so clock_ exists before state_ takes its address, and
// requests_ comes last and is destroyed first, cutting off host requests before the rest of the
// run goes away.
RunContext::RunContext(AppRuntime& app, bool debug)
    : app_(app), clock_(clockModeForNewRun()), state_(RunState{debug, &app, &app, &clock_}), previous_(g_current),
      requests_(app) {
    g_current = this;
}

// The body runs before any member is destroyed, so the previous context is current again before
// requests_ clears the target.
RunContext::~RunContext() { g_current = previous_; }

RunContext* RunContext::current() { return g_current; }

bool runActive() {
    std::lock_guard lock(g_requestMutex);
    return g_requestTarget != nullptr;
}

void postRunRequest(RunRequest request) {
    std::lock_guard lock(g_requestMutex);
    // A request that arrives when no run holds the target is dropped, not queued.
    if (!g_requestTarget) return;
    switch (request) {
        case RunRequest::Suspend:
            g_requestTarget->postSuspendRequest();
            break;
        case RunRequest::Resume:
            g_requestTarget->postResumeRequest();
            break;
        case RunRequest::End:
            g_requestTarget->postEndRequest();
            break;
    }
}

}  // namespace trelm

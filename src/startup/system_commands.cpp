/*
 * Implements the system commands as C-linkage functions and registers them under their signature
 * strings in linkSystemCommands. Each command finds the active run through RunContext::current and
 * raises a runtime error when there is none. From that run it reaches the application runtime, the
 * clock and the frame timers. Commands that let the host process events pass the host's verdict to
 * goOnOrEnd, which ends the run quietly when the host says not to go on.
 */
#include "startup/system_commands.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "language/runtime_string.hpp"
#include "platform/app_runtime.hpp"
#include "platform/environment.hpp"
#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "startup/run_context.hpp"

namespace trelm {

namespace {

// Commands only run inside a run; its context is always there then.
RunContext& run() {
    RunContext* context = RunContext::current();
    if (!context) raiseRuntimeError("No program is running");
    return *context;
}

AppRuntime& app() { return run().app(); }

void goOnOrEnd(bool mayGoOn) {
    // A true verdict returns at once, so the command carries on as usual.
    if (!mayGoOn) endRunQuietly();
}

}  // namespace

extern "C" {

void cmd_End() { endRunQuietly(); }

void cmd_Stop() { goOnOrEnd(app().stop()); }

void cmd_AppTitle(RuntimeString* title, RuntimeString* close_prompt) {
    std::string t = takeString(title);
    std::string p = takeString(close_prompt);
    app().setTitle(std::move(t), std::move(p));
}

void cmd_RuntimeError(RuntimeString* message) {
    // The text is copied into a static buffer, not left in the local string, so the pointer handed
    // to raiseRuntimeError stays valid once this frame is left; a 300-character message keeps its
    // first 255 characters and a terminator.
    static char buffer[256];
    std::string text = takeString(message);
    std::size_t n = std::min<std::size_t>(text.size(), 255);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    raiseRuntimeError(buffer);
}

void cmd_ExecFile(RuntimeString* command) {
    std::string text = takeString(command);
    app().execute(text);
    // After the command, the host gets an idle pass and may end the run.
    goOnOrEnd(app().idle());
}

void cmd_Delay(std::int32_t millisecs) {
    RunClock& clock = run().clock();
    // The run clock moves on by the delay before any waiting; when the clock does not wait, only
    // the idle pass runs, so the delay takes no real time.
    clock.advance(millisecs);
    goOnOrEnd(clock.waits() ? app().delay(millisecs) : app().idle());
}

std::int32_t cmd_MilliSecs() { return run().clock().milliSecs(); }

RuntimeString* cmd_CommandLine() { return newString(app().commandLine()); }

RuntimeString* cmd_SystemProperty(RuntimeString* property) {
    std::string name = takeString(property);
    return newString(app().systemProperty(name));
}

RuntimeString* cmd_GetEnv(RuntimeString* env_var) {
    return newString(environmentVariable(takeString(env_var)).value_or(""));
}

void cmd_SetEnv(RuntimeString* env_var, RuntimeString* value) {
    std::string name = takeString(env_var);
    setEnvironmentVariable(name, takeString(value));
}

std::int32_t cmd_CreateTimer(std::int32_t hertz) { return run().timers().create(hertz); }

std::int32_t cmd_WaitTimer(std::int32_t timer) {
    RunClock& clock = run().clock();
    // With a clock that is not fixed-step, the real timer is waited on and its result is returned,
    // so one wait can return more than one tick when frames were missed.
    if (!clock.fixedStep()) {
        std::int32_t ticks = run().timers().wait(timer);
        goOnOrEnd(app().idle());
        return ticks;
    }
    // One tick of this timer per wait, whatever the machine managed.
    const std::int32_t period = run().timers().period(timer);
    // With fixed steps, the clock moves exactly one period per wait, for example 1000 / 45 = 22 ms
    // for a 45 Hz timer; the real wait happens only when the clock waits.
    if (clock.waits()) run().timers().wait(timer);
    clock.advance(period);
    goOnOrEnd(app().idle());
    return 1;
}

void cmd_FreeTimer(std::int32_t timer) { run().timers().free(timer); }

void cmd_DebugLog(RuntimeString* text) {
    std::string t = takeString(text);
    logText(t.c_str());
}

std::int32_t kxDebugStmt(std::int32_t a, std::int32_t b) {
    AppRuntime& runtime = app();
    runtime.debugStatement(a, b);
    // The host's verdict is read once and used both to decide whether to end the run and as the
    // result, 1 meaning go on.
    bool mayGoOn = runtime.idle();
    goOnOrEnd(mayGoOn);
    return mayGoOn ? 1 : 0;
}

void kxDebugEnter(std::int32_t a, std::int32_t b, std::int32_t c) { app().debugEnterFrame(a, b, c); }

void kxDebugLeave() { app().debugLeaveFrame(); }

}  // extern "C"

// Each entry binds a signature string to its function; the debug hooks are registered as routines
// under their underscore names.
void linkSystemCommands(Registrar& r) {
    TRELM_COMMAND(r, "End", cmd_End);
    TRELM_COMMAND(r, "Stop", cmd_Stop);
    TRELM_COMMAND(r, "AppTitle$title$close_prompt=\"\"", cmd_AppTitle);
    TRELM_COMMAND(r, "RuntimeError$message", cmd_RuntimeError);
    TRELM_COMMAND(r, "ExecFile$command", cmd_ExecFile);
    TRELM_COMMAND(r, "Delay%millisecs", cmd_Delay);
    TRELM_COMMAND(r, "%MilliSecs", cmd_MilliSecs);
    TRELM_COMMAND(r, "$CommandLine", cmd_CommandLine);
    TRELM_COMMAND(r, "$SystemProperty$property", cmd_SystemProperty);
    TRELM_COMMAND(r, "$GetEnv$env_var", cmd_GetEnv);
    TRELM_COMMAND(r, "SetEnv$env_var$value", cmd_SetEnv);
    TRELM_COMMAND(r, "%CreateTimer%hertz", cmd_CreateTimer);
    TRELM_COMMAND(r, "%WaitTimer%timer", cmd_WaitTimer);
    TRELM_COMMAND(r, "FreeTimer%timer", cmd_FreeTimer);
    TRELM_COMMAND(r, "DebugLog$text", cmd_DebugLog);
    TRELM_ROUTINE(r, "_kxDebugStmt", kxDebugStmt);
    TRELM_ROUTINE(r, "_kxDebugEnter", kxDebugEnter);
    TRELM_ROUTINE(r, "_kxDebugLeave", kxDebugLeave);
}

}  // namespace trelm

// Graphics tests run inside a real run, in debug mode, and use the commands
// through the public C++ face.
#pragma once

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/run_state.hpp"
#include "platform/app_runtime.hpp"
#include "private_display.hpp"
#include "startup/host_runtime.hpp"
#include "startup/recording_host.hpp"
#include "trelm/commands.hpp"

namespace trelm::test {

inline std::function<void()>& runBody() {
    static std::function<void()> body;
    return body;
}

// Runs `body` as a program's main routine; the serious messages it reported.
inline std::vector<std::string> runGraphics(std::function<void()> body) {
    runBody() = std::move(body);
    testing_support::RecordingHost host;
    runtimeGetRuntime()->runModule([] { runBody()(); }, "", &host);
    runBody() = nullptr;
    return host.errors();
}

// Full screen suspends the program when its window loses the focus, as it
// should; on the shared X server another test's window takes it, and the
// test would wait for ever. A test that goes full screen calls this first:
// the process (ctest runs each test in one of its own) then uses an X server
// of its own. Where none can start, the shared one it is.
inline void fullScreenOnItsOwnServer() {
    if (SDL_WasInit(SDL_INIT_VIDEO) || std::getenv("DISPLAY") == nullptr) return;
    static PrivateDisplay server;
    if (!server.name().empty()) ::setenv("DISPLAY", server.name().c_str(), 1);
}

// Whether the run has a window (a display to open one on).
inline bool haveWindow() {
    AppRuntime* app = currentApp();
    return app && app->openWindow();
}

}  // namespace trelm::test

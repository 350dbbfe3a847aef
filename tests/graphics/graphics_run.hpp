// Graphics tests run inside a real run, in debug mode, and use the commands
// through the public C++ face.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/run_state.hpp"
#include "platform/app_runtime.hpp"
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

// Whether the run has a window (a display to open one on).
inline bool haveWindow() {
    AppRuntime* app = currentApp();
    return app && app->openWindow();
}

}  // namespace trelm::test

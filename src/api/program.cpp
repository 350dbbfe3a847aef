/*
 * Runs a compiled module's main function on the host runtime with the given argument text and
 * clock choice. runProgram attaches the host, selects the clock mode, runs the module with an
 * optional console debug host, then restores the default clock and detaches. argumentText joins
 * the argv entries from index first onward.
 */
#include "trelm/program.hpp"

#include <string>

#include "startup/command_line.hpp"
#include "startup/console_debug_host.hpp"
#include "startup/host_runtime.hpp"
#include "core/run_clock.hpp"

namespace trelm {

int runProgram(void (*main)(), std::string_view arguments, ProgramOptions options) {
    HostRuntime& host = *runtimeGetRuntime();
    host.attach(nullptr);
    ConsoleDebugHost console;
    // Copied so that runModule gets a null-terminated string.
    std::string text(arguments);
    switch (options.clock) {
    case ProgramClock::Default: setClockMode(std::nullopt); break;
    case ProgramClock::Real: setClockMode(ClockMode::Real); break;
    case ProgramClock::FixedStep: setClockMode(ClockMode::FixedStep); break;
    case ProgramClock::FixedStepNoWaits: setClockMode(ClockMode::FixedStepNoWaits); break;
    }
    host.runModule(main, text.c_str(), options.consoleDebug ? &console : nullptr);
    setClockMode(std::nullopt);
    host.detach();
    return 0;
}

std::string argumentText(int argc, char** argv, int first) {
    if (first >= argc) return {};
    return joinArguments(std::span<const char* const>(argv + first, argv + argc));
}

}  // namespace trelm

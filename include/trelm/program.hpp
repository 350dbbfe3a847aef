// Running a C++ program on the runtime: its main routine is started by the
// same run as a linked module's entry (libraries created in order, runtime
// errors shown and unwound, libraries destroyed in reverse).
#pragma once

#include <string>
#include <string_view>

namespace trelm {

// The clock the run reads. Fixed steps advance MilliSecs by exactly one
// period of the frame timer per WaitTimer (and by each Delay), so a program
// paced by a frame timer sees the same times, and does the same, on every
// run; without waits it also runs as fast as it can. Default takes the
// environment's TRELM_CLOCK ("fixed", "fixed-fast"), else the real clock.
enum class ProgramClock { Default, Real, FixedStep, FixedStepNoWaits };

struct ProgramOptions {
    // Debug mode with a console host: log lines to stdout, messages to stderr.
    bool consoleDebug = false;
    ProgramClock clock = ProgramClock::Default;
};

// Runs `main` to its end with `arguments` as CommandLine. Returns the exit code (0).
int runProgram(void (*main)(), std::string_view arguments, ProgramOptions options = {});

// The CommandLine text for the arguments of a process (argv[first] onwards).
std::string argumentText(int argc, char** argv, int first = 1);

}  // namespace trelm

// A run of a module: from the floating-point set-up and the application
// runtime, through the library sequence and the module's entry, to shut-down.
#pragma once

#include <span>

#include "startup/libraries.hpp"

namespace trelm {

class AppRuntime;
class DebugHost;

// Runs `entry` to its end; a null host runs without debug mode, with the default host.
void runModule(void (*entry)(), const char* commandLine, DebugHost* host);

// The library sequence over an explicit list, inside the run's context:
// creates the libraries in order, calls the entry, destroys them in reverse.
// Returns the run's result: null, a runtime error's message, or "Unable to
// start program". Any other exception (a C++ entry's, a library's) goes on to
// the caller once every created library is destroyed and the context is gone.
const char* runLibrarySequence(std::span<const CommandLibrary* const> libraries, AppRuntime& app, bool debug,
                               void (*entry)());

}  // namespace trelm

// The operating-system services that programs import by library and function
// name ("kernel32.dll" / "GetPrivateProfileStringA"), built into the runtime
// so that such programs run where those libraries do not exist. Library and
// function names match ignoring ASCII letter case, as on the original platform.
#pragma once

#include <span>
#include <string_view>

namespace trelm {

struct CompatFunction {
    const char* name;
    void* address;  // an extern "C" function with the host's C calling convention
};

struct CompatLibrary {
    const char* name;  // "kernel32.dll"
    std::span<const CompatFunction> functions;
};

// Every built-in library.
std::span<const CompatLibrary* const> compatLibraries();

// Null when there is no built-in library or function of that name.
const CompatLibrary* findCompatLibrary(std::string_view name);
void* findCompatFunction(const CompatLibrary& library, std::string_view name);

// What the built-in libraries made during a run (icons, parsed INI files)
// goes when the run ends.
void releaseCompatState();

}  // namespace trelm

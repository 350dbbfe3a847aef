// Libraries that programs call into by name: first the built-in compatibility
// libraries, then shared objects. A name written for the original platform
// ("vardx7.dll") is tried as given, then with ".dll" replaced by ".so", then
// with a "lib" prefix, and finally each of those in the folder `fallback`.
// The runtime opens the system libraries it loads on first use here too.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trelm {

struct CompatLibrary;

class SharedLibrary {
public:
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Null when no library of that name can be found or loaded.
    static std::unique_ptr<SharedLibrary> open(std::string_view name, const std::string& fallbackFolder = {});
    // A library of the system by its soname, as the system finds it; its
    // functions are bound when first called, as for a linked library. Null
    // when it cannot be loaded.
    static std::unique_ptr<SharedLibrary> openSystem(const std::string& soname);

    // The exported function's address, or null. Built-in libraries match
    // function names ignoring letter case, shared objects exactly.
    void* find(std::string_view function) const;

    bool builtIn() const { return compat_ != nullptr; }

private:
    SharedLibrary(const CompatLibrary* compat, void* handle) : compat_(compat), handle_(handle) {}
    const CompatLibrary* compat_;
    void* handle_;  // from dlopen, or null for a built-in library
};

// The file names tried for a library name, in order, without the fallback folder.
std::vector<std::string> libraryFileCandidates(std::string_view name);

}  // namespace trelm

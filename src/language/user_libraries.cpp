/*
 * Fills compiled code's function slots from its import table by opening each named shared library
 * and looking up each exported name. Opened libraries are kept alive in a list that unloadAll
 * empties when the group is destroyed. A slot is always written, either with the function's
 * address or with a stub that raises a runtime error when called. Runtime strings are also
 * converted to C text for those calls, and back.
 */
#include "language/user_libraries.hpp"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/module_boundary.hpp"
#include "core/runtime_error.hpp"
#include "core/symbol_registry.hpp"
#include "language/runtime_string.hpp"
#include "platform/compat/compat_libraries.hpp"
#include "platform/environment.hpp"
#include "platform/shared_libraries.hpp"

namespace trelm {

namespace {

std::vector<std::unique_ptr<SharedLibrary>>& loadedLibraries() {
    static std::vector<std::unique_ptr<SharedLibrary>> list;
    return list;
}

// What a slot calls when its library or function could not be bound. Reached
// through the module boundary, so module callers end the run cleanly.
void libraryMissing() { raiseRuntimeError("User lib not found"); }
void functionMissing() { raiseRuntimeError("User lib function not found"); }

void* const kLibraryMissing = reinterpret_cast<void*>(&ModuleBoundary<&libraryMissing>::call);
void* const kFunctionMissing = reinterpret_cast<void*>(&ModuleBoundary<&functionMissing>::call);

struct ConversionBuffer {
    std::unique_ptr<char[]> text;
    std::size_t capacity = 0;
};

struct ConversionRing {
    // Each conversion takes the next of 256 buffers, so a returned pointer stays valid until 256
    // later conversions; the counter wraps at 2^32, a multiple of 256, which keeps the rotation
    // even.
    std::array<ConversionBuffer, 256> buffers;
    std::uint32_t counter = 0;
};

ConversionRing& ring() {
    static ConversionRing r;
    return r;
}

void unloadAll() {
    auto& list = loadedLibraries();
    while (!list.empty()) list.pop_back();
    releaseCompatState();
}

void link(Registrar& r) {
    TRELM_ROUTINE(r, "_kxLoadLibs", kxLoadLibs);
    TRELM_ROUTINE(r, "_kxStrToCStr", kxStrToCStr);
    TRELM_ROUTINE(r, "_kxCStrToStr", kxCStrToStr);
}

}  // namespace

extern "C" {

void kxLoadLibs(const char* table) {
    if (!table) return;
    const std::string trelmPath = environmentVariable("trelmpath").value_or("");
    // Passed to SharedLibrary::open alongside each file name; empty when trelmpath is unset or
    // empty.
    const std::string fallback = trelmPath.empty() ? std::string() : trelmPath + "/userlibs";
    const char* p = table;
    while (*p) {
        const std::string file = p;
        p += file.size() + 1;
        std::unique_ptr<SharedLibrary> library = SharedLibrary::open(file, fallback);
        while (*p) {
            const std::string function = p;
            p += function.size() + 1;
            void** slot;
            // The table has no alignment, so the slot address is copied out rather than read
            // through a cast pointer.
            std::memcpy(&slot, p, sizeof slot);
            p += sizeof slot;
            void* address = kLibraryMissing;
            if (library) {
                address = library->find(function);
                if (!address) address = kFunctionMissing;
            }
            *slot = address;
        }
        ++p;  // the end of this library's functions
        if (library) loadedLibraries().push_back(std::move(library));
    }
}

const char* kxStrToCStr(RuntimeString* s) {
    ConversionRing& r = ring();
    ConversionBuffer& buffer = r.buffers[r.counter++ % r.buffers.size()];
    const std::string_view bytes = stringView(s);
    // A buffer only grows; a shorter text reuses it.
    if (!buffer.text || buffer.capacity < bytes.size()) {
        buffer.text = std::make_unique<char[]>(bytes.size() + 1);
        buffer.capacity = bytes.size();
    }
    if (!bytes.empty()) std::memcpy(buffer.text.get(), bytes.data(), bytes.size());
    buffer.text[bytes.size()] = '\0';
    releaseString(s);
    return buffer.text.get();
}

RuntimeString* kxCStrToStr(const char* text) { return newString(text ? text : ""); }

}  // extern "C"

const CommandLibrary userLibrariesLibrary = {nullptr, link, nullptr, unloadAll};

}  // namespace trelm

/*
 * Calls a shared library's function by name, passing it the data pointer and size of an input bank
 * and of an output bank. Libraries and their function addresses are cached by name across calls,
 * so each library is opened once, until forgetCallDllLibraries clears the cache and releases them.
 */
#include "commands/call_dll.hpp"

#include <map>
#include <memory>
#include <string>

#include "commands/banks.hpp"
#include "core/symbol_registry.hpp"
#include "language/runtime_string.hpp"
#include "platform/shared_libraries.hpp"

namespace trelm {

namespace {

// Libraries and functions are cached by the exact names the program gives.
struct CachedLibrary {
    std::unique_ptr<SharedLibrary> library;
    std::map<std::string, void*, std::less<>> functions;
};

std::map<std::string, CachedLibrary, std::less<>>& cache() {
    static std::map<std::string, CachedLibrary, std::less<>> libraries;
    return libraries;
}

using BankFunction = std::int32_t (*)(void* in, std::int32_t inSize, void* out, std::int32_t outSize);

}  // namespace

extern "C" std::int32_t cmd_CallDLL(RuntimeString* dll_name, RuntimeString* func_name, std::int32_t in_bank,
                                    std::int32_t out_bank) {
    const std::string dll = takeString(dll_name);
    const std::string function = takeString(func_name);
    // Handle 0 gives a null pointer and size 0; an unknown handle raises before any library is
    // opened.
    kxBank* in = findBank(in_bank);
    kxBank* out = findBank(out_bank);

    auto& libraries = cache();
    auto lib = libraries.find(dll);
    if (lib == libraries.end()) {
        std::unique_ptr<SharedLibrary> opened = SharedLibrary::open(dll);
        // A library that fails to open is not cached, so the next call tries again; this call
        // returns 0.
        if (!opened) return 0;
        lib = libraries.emplace(dll, CachedLibrary{std::move(opened), {}}).first;
    }
    auto fn = lib->second.functions.find(function);
    if (fn == lib->second.functions.end()) {
        void* address = lib->second.library->find(function);
        // A missing function is not cached either, and this call returns 0.
        if (!address) return 0;
        fn = lib->second.functions.emplace(function, address).first;
    }
    // The function must take the BankFunction arguments; its result becomes CallDLL's result.
    return reinterpret_cast<BankFunction>(fn->second)(in ? in->data() : nullptr, in ? in->size() : 0,
                                                      out ? out->data() : nullptr, out ? out->size() : 0);
}

void linkCallDll(Registrar& r) {
    TRELM_COMMAND(r, "%CallDLL$dll_name$func_name%in_bank=0%out_bank=0", cmd_CallDLL);
}

void forgetCallDllLibraries() { cache().clear(); }

}  // namespace trelm

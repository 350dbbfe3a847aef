/*
 * Holds fixed tables of built-in libraries, each mapping the function names a program imports to
 * the addresses of their implementations here. Lookups walk the tables in order, compare names
 * ignoring ASCII case and return null when nothing matches. releaseCompatState drops what those
 * functions built during a run, by calling the icon and profile-file cleanups.
 */
#include "platform/compat/compat_libraries.hpp"

#include <array>

#include "core/text.hpp"
#include "platform/compat/kernel32.hpp"
#include "platform/compat/shell32.hpp"
#include "platform/compat/user32.hpp"
#include "platform/compat/vardx7.hpp"

namespace trelm {

namespace {

// Stringizes the identifier, so each entry's lookup name is exactly the name of the C++ function
// it points to.
#define TRELM_COMPAT_FUNCTION(name) CompatFunction{#name, reinterpret_cast<void*>(&name)}

const auto kKernel32Functions = std::to_array<CompatFunction>({
    TRELM_COMPAT_FUNCTION(GetPrivateProfileStringA),
    TRELM_COMPAT_FUNCTION(WritePrivateProfileStringA),
    TRELM_COMPAT_FUNCTION(GetUserDefaultLangID),
});

const auto kUser32Functions = std::to_array<CompatFunction>({
    TRELM_COMPAT_FUNCTION(FindWindowA),
    TRELM_COMPAT_FUNCTION(GetActiveWindow),
    TRELM_COMPAT_FUNCTION(GetSystemMetrics),
    TRELM_COMPAT_FUNCTION(ShowWindow),
    TRELM_COMPAT_FUNCTION(SetFocus),
    TRELM_COMPAT_FUNCTION(SetClassLongA),
    TRELM_COMPAT_FUNCTION(PostMessageA),
    TRELM_COMPAT_FUNCTION(keybd_event),
    TRELM_COMPAT_FUNCTION(UnhookWindowsHookEx),
    TRELM_COMPAT_FUNCTION(UnregisterHotKey),
});

const auto kShell32Functions = std::to_array<CompatFunction>({
    TRELM_COMPAT_FUNCTION(ExtractIconA),
});

#undef TRELM_COMPAT_FUNCTION

// Written out by hand because these lookup names carry a leading underscore and an "@" suffix, so
// they differ from the C++ function names and the macro cannot produce them.
const auto kVardx7Functions = std::to_array<CompatFunction>({
    CompatFunction{"_SetSystemProperties@20", reinterpret_cast<void*>(&vardx7SetSystemProperties)},
    CompatFunction{"_SetTextureStageState@12", reinterpret_cast<void*>(&vardx7SetTextureStageState)},
    CompatFunction{"_SetMipmapLODBias@8", reinterpret_cast<void*>(&vardx7SetMipmapLodBias)},
});

const CompatLibrary kKernel32{"kernel32.dll", kKernel32Functions};
const CompatLibrary kUser32{"user32.dll", kUser32Functions};
const CompatLibrary kShell32{"shell32.dll", kShell32Functions};
const CompatLibrary kVardx7{"vardx7.dll", kVardx7Functions};

const std::array<const CompatLibrary*, 4> kLibraries = {&kKernel32, &kUser32, &kShell32, &kVardx7};

}  // namespace

std::span<const CompatLibrary* const> compatLibraries() { return kLibraries; }

const CompatLibrary* findCompatLibrary(std::string_view name) {
    for (const CompatLibrary* library : kLibraries)
        if (equalsIgnoringCase(library->name, name)) return library;
    return nullptr;
}

// A linear scan in table order where the first case-insensitive match wins; each table holds only
// a handful of entries.
void* findCompatFunction(const CompatLibrary& library, std::string_view name) {
    for (const CompatFunction& function : library.functions)
        if (equalsIgnoringCase(function.name, name)) return function.address;
    return nullptr;
}

void releaseCompatState() {
    freeAllIcons();
    forgetProfileFiles();
}

}  // namespace trelm

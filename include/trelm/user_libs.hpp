// Functions of other libraries, bound by name as a compiled module's import
// table binds them: built-in compatibility libraries first ("kernel32.dll",
// "user32.dll", ...), then shared objects ("name", "name.so", "libname.so",
// then the same under $trelmpath/userlibs). A function that cannot be bound
// still gets an address: calling it raises "User lib not found" or "User lib
// function not found".
//
//     using ProfileString = std::uint32_t (*)(const char*, const char*, const char*, char*, std::uint32_t,
//                                             const char*);
//     ProfileString getProfileString;
//     trelm::loadLibs({{"kernel32.dll", {trelm::bindImport("GetPrivateProfileStringA", getProfileString)}}});
#pragma once

#include <initializer_list>
#include <type_traits>
#include <vector>

namespace trelm {

struct LibraryImport {
    const char* function;
    void** slot;
};

template <typename F>
LibraryImport bindImport(const char* function, F*& slot) {
    static_assert(std::is_function_v<F>, "slots are function pointers");
    return {function, reinterpret_cast<void**>(&slot)};
}

struct LibraryImports {
    const char* library;
    std::vector<LibraryImport> functions;
};

// Binds every slot; libraries stay loaded until the run ends.
void loadLibs(std::initializer_list<LibraryImports> libraries);

}  // namespace trelm

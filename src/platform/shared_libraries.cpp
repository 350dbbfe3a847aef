/*
 * Resolves a library name to either a built-in compatibility table or a dlopen handle. It tries
 * each candidate file name from libraryFileCandidates, first through the normal search and then
 * under the fallback folder. A SharedLibrary holds exactly one of the two, and find dispatches on
 * which one it holds: the compatibility lookup or dlsym. The handle is closed when the object is
 * destroyed.
 */
#include "platform/shared_libraries.hpp"

#include <dlfcn.h>

#include "core/text.hpp"
#include "platform/compat/compat_libraries.hpp"
#include "platform/paths.hpp"

namespace trelm {

// Candidates keep first-seen order and drop duplicates. For example, "dir/Foo.DLL" gives
// "dir/Foo.DLL", then "dir/Foo.so", then "dir/libFoo.so". "libfoo.so" yields only itself.
std::vector<std::string> libraryFileCandidates(std::string_view name) {
    std::vector<std::string> out;
    auto add = [&out](std::string candidate) {
        for (const std::string& c : out)
            if (c == candidate) return;
        out.push_back(std::move(candidate));
    };
    std::string given(name);
    add(given);
    std::string so = given;
    if (so.size() >= 4 && asciiLower(std::string_view(so).substr(so.size() - 4)) == ".dll")
        so.replace(so.size() - 4, 4, ".so");
    add(so);
    // The prefix goes on the file name, not on a folder in front of it.
    const std::size_t slash = so.find_last_of("/\\");
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    // The test is case-sensitive, so only a lower-case "lib" at the start of the file name counts
    // as already present.
    if (so.compare(base, 3, "lib") != 0) add(so.substr(0, base) + "lib" + so.substr(base));
    return out;
}

namespace {

void* openShared(const std::string& file) {
    // A name without a folder is searched for by the system; one with a
    // folder is a path like any other the program gives.
    const bool hasFolder = file.find_first_of("/\\") != std::string::npos;
    const std::string path = hasFolder ? resolvePath(file) : file;
    // RTLD_NOW binds every symbol at load, so a library with unresolved imports fails here instead
    // of at first call. RTLD_LOCAL keeps its symbols out of lookups made for other libraries.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

std::unique_ptr<SharedLibrary> SharedLibrary::open(std::string_view name, const std::string& fallbackFolder) {
    if (name.empty()) return nullptr;
    // A built-in library wins over any file of the same name, and no file is tried.
    if (const CompatLibrary* compat = findCompatLibrary(name))
        return std::unique_ptr<SharedLibrary>(new SharedLibrary(compat, nullptr));
    const std::vector<std::string> candidates = libraryFileCandidates(name);
    for (const std::string& file : candidates)
        if (void* handle = openShared(file)) return std::unique_ptr<SharedLibrary>(new SharedLibrary(nullptr, handle));
    // The fallback folder is tried only after every candidate has failed, in the same candidate
    // order.
    if (!fallbackFolder.empty()) {
        for (const std::string& file : candidates) {
            if (void* handle = openShared(fallbackFolder + "/" + file))
                return std::unique_ptr<SharedLibrary>(new SharedLibrary(nullptr, handle));
        }
    }
    return nullptr;
}

std::unique_ptr<SharedLibrary> SharedLibrary::openSystem(const std::string& soname) {
    void* handle = soname.empty() ? nullptr : dlopen(soname.c_str(), RTLD_LAZY | RTLD_LOCAL);
    return handle ? std::unique_ptr<SharedLibrary>(new SharedLibrary(nullptr, handle)) : nullptr;
}

SharedLibrary::~SharedLibrary() {
    if (handle_) dlclose(handle_);
}

void* SharedLibrary::find(std::string_view function) const {
    if (function.empty()) return nullptr;
    // Built-in libraries never reach dlsym, since handle_ is null for them.
    if (compat_) return findCompatFunction(*compat_, function);
    return dlsym(handle_, std::string(function).c_str());
}

}  // namespace trelm

/*
 * Opens a list of shared libraries once, in order, and then lets a caller's bind function fill its
 * function table. Every failure is written to standard error as the consequence line followed by
 * the reason.
 */
#include "platform/lazy_library.hpp"

#include <cstdio>

#include "platform/shared_libraries.hpp"

namespace trelm {

LazyLibrary::LazyLibrary(std::string consequence, std::initializer_list<const char*> sonames)
    : consequence_(std::move(consequence)), sonames_(sonames.begin(), sonames.end()) {}

LazyLibrary::~LazyLibrary() = default;

bool LazyLibrary::load(bool (*bind)(LazyLibrary& library)) {
    // Concurrent first callers wait for this to finish, and later calls only return the stored
    // result.
    std::call_once(once_, [&] {
        for (const std::string& soname : sonames_) {
            std::unique_ptr<SharedLibrary> opened = SharedLibrary::openSystem(soname);
            if (!opened) {
                say(soname + " could not be loaded");
                // Stops at the first library that fails. bind never runs, so loaded_ stays false.
                return;
            }
            libraries_.push_back(std::move(opened));
        }
        loaded_ = bind(*this);
    });
    return loaded_;
}

void* LazyLibrary::find(std::size_t index, const char* function) {
    // at() throws for an index beyond the opened libraries.
    void* address = libraries_.at(index)->find(function);
    if (!address) say(sonames_[index] + " has no function " + function);
    return address;
}

void LazyLibrary::say(const std::string& why) const {
    std::fprintf(stderr, "%s: %s.\n", consequence_.c_str(), why.c_str());
}

}  // namespace trelm

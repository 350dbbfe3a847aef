// System libraries that only some commands use (pictures, MIDI songs,
// movies), opened when one of those commands first needs them instead of at
// every start: a run pays only for what it uses, and a machine that lacks one
// still runs everything else. A library that cannot be opened, or lacks a
// function, is said once on standard error; its commands then give what they
// give for a file they cannot read.
//
// A library's functions form a table, written as a list LIST(F) of
// F(library index, function): TRELM_LAZY_MEMBER declares each member typed as
// the function itself, so calls through the table are checked against the
// library's own header; TRELM_LAZY_BIND fills it, in a bind function where
// `library` is the LazyLibrary and `table` the table:
//     return LIST(TRELM_LAZY_BIND) true;
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#define TRELM_LAZY_MEMBER(index, function) decltype(&::function) function = nullptr;
#define TRELM_LAZY_BIND(index, function) library.bind(table.function, index, #function) &&

namespace trelm {

class SharedLibrary;

class LazyLibrary {
public:
    // `consequence` starts the line said on failure ("Movies cannot be
    // played"); the libraries are opened in the order of `sonames`.
    LazyLibrary(std::string consequence, std::initializer_list<const char*> sonames);
    ~LazyLibrary();
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // Opens the libraries and lets `bind` fill its table, the first time only
    // and safely from any thread; whether all of it succeeded, then and on
    // every later call.
    bool load(bool (*bind)(LazyLibrary& library));

    // Points `slot` at `function` of the library at `index` of the sonames;
    // false (and said) when the library has no such function.
    template <class Function>
    bool bind(Function*& slot, std::size_t index, const char* function) {
        slot = reinterpret_cast<Function*>(find(index, function));
        return slot != nullptr;
    }

private:
    void* find(std::size_t index, const char* function);
    void say(const std::string& why) const;

    std::string consequence_;
    std::vector<std::string> sonames_;
    std::vector<std::unique_ptr<SharedLibrary>> libraries_;
    std::once_flag once_;
    bool loaded_ = false;
};

}  // namespace trelm

/*
 * Keeps the address ranges of loaded module images so a code address can be checked against them,
 * and lets module code abandon a run by jumping back to where the run was entered.
 * callEntryGuarded pushes an escape point onto a per-thread chain. escapeToRun jumps to the
 * innermost point with a message. The chain is restored to the outer point on every exit: normal
 * return, exception or jump.
 */
#include "core/module_boundary.hpp"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace trelm {

namespace {

struct ImageRange {
    std::uintptr_t begin, end;
};

// A function-local static, so the list is built on first use whatever order other statics are
// initialised in.
std::vector<ImageRange>& images() {
    static std::vector<ImageRange> list;
    return list;
}

struct EscapePoint {
    sigjmp_buf jump;
    const char* message = nullptr;
    bool report = false;
    EscapePoint* outer = nullptr;
};

// The innermost active guard on this thread; `outer` links to the enclosing one, so guarded
// entries may nest.
thread_local EscapePoint* t_escape = nullptr;

}  // namespace

void registerModuleImage(const void* base, std::size_t size) {
    auto b = reinterpret_cast<std::uintptr_t>(base);
    images().push_back({b, b + size});
}

// Ranges are half-open and searched in registration order; an address equal to `end` is outside.
bool isModuleCode(const void* address) {
    auto a = reinterpret_cast<std::uintptr_t>(address);
    for (const ImageRange& r : images())
        if (a >= r.begin && a < r.end) return true;
    return false;
}

bool insideGuardedEntry() { return t_escape != nullptr; }

void escapeToRun(const char* message, bool report) {
    EscapePoint* point = t_escape;
    if (!point) {
        // Module code running outside a run has nowhere to go back to.
        std::fputs(message ? message : "module code ended outside a run", stderr);
        std::fputc('\n', stderr);
        // _Exit ends the process without running destructors or atexit handlers.
        std::_Exit(1);
    }
    point->message = message;
    point->report = report;
    siglongjmp(point->jump, 1);
}

// Kept free of objects with destructors: the jump back lands in this frame.
bool callEntryGuarded(void (*entry)(), const char*& message, bool& report) {
    EscapePoint point;
    point.outer = t_escape;
    // A save mask of 1 makes the jump also restore the signal mask, so escaping from a signal
    // handler does not leave signals blocked.
    if (sigsetjmp(point.jump, 1) != 0) {
        t_escape = point.outer;
        message = point.message;
        report = point.report;
        return false;
    }
    t_escape = &point;
    try {
        entry();
    } catch (...) {
        t_escape = point.outer;
        throw;
    }
    t_escape = point.outer;
    return true;
}

}  // namespace trelm

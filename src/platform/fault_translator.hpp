// Turns processor faults raised on the run's thread into runtime errors:
// "Memory access violation", "Illegal instruction", "Integer divide by zero",
// "Stack overflow!" and "Unknown runtime exception" (breakpoint traps, an
// integer division that overflows, and everything else).
//
// Mechanism: signal handlers on an alternate stack (so a stack overflow can be
// handled). A fault inside a guarded entry call jumps back to the run, which
// reports the message on the normal stack; anything else gets the previous
// handling (the process dies as it would have).
#pragma once

#include <csignal>
#include <cstdint>

namespace trelm {

// Installs the translator for its lifetime, restoring the previous handlers after.
class FaultTranslatorScope {
public:
    FaultTranslatorScope();
    ~FaultTranslatorScope();
    FaultTranslatorScope(const FaultTranslatorScope&) = delete;
    FaultTranslatorScope& operator=(const FaultTranslatorScope&) = delete;

private:
    struct sigaction previous_[6];
    stack_t previousStack_{};
    void* stack_ = nullptr;
};

// What the faulting instruction tells about a fault, where that matters.
struct FaultDetail {
    bool nearStackPointer = false;  // a memory fault within reach of the stack pointer
    bool divisorNonZero = false;    // a divide fault whose divisor is not 0: an overflow
};

// The message for a fault, as the translator reports it (exposed for tests).
const char* faultMessage(int signal, int code, FaultDetail detail);

// The divisor of the DIV or IDIV instruction at `instruction`, with the
// registers of `context` (a ucontext_t); false when it is not such an
// instruction or its operand cannot be read.
bool divisorOf(const unsigned char* instruction, const void* context, std::uint64_t& divisor);

}  // namespace trelm

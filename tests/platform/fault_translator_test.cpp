#include "platform/fault_translator.hpp"

#include <gtest/gtest.h>
#include <sys/ucontext.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace trelm {
namespace {

TEST(FaultMessages, EachSignalAndDetail) {
    const struct {
        int signal, code;
        FaultDetail detail;
        const char* message;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, {}, "Memory access violation"},
        {SIGSEGV, SEGV_MAPERR, {true, false}, "Stack overflow!"},
        {SIGBUS, BUS_ADRERR, {}, "Memory access violation"},
        {SIGILL, ILL_ILLOPN, {}, "Illegal instruction"},
        {SIGFPE, FPE_INTDIV, {}, "Integer divide by zero"},
        {SIGFPE, FPE_INTDIV, {false, true}, "Unknown runtime exception"},  // the smallest int / -1
        {SIGFPE, FPE_FLTDIV, {}, "Unknown runtime exception"},
        {SIGTRAP, TRAP_BRKPT, {}, "Unknown runtime exception"},
        {SIGSYS, 0, {}, "Unknown runtime exception"},
    };
    for (const auto& c : cases) EXPECT_STREQ(faultMessage(c.signal, c.code, c.detail), c.message) << c.signal;
}

// The divisor of DIV and IDIV in each operand form, read from a context.
TEST(FaultMessages, DivisorOfEachOperandForm) {
    ucontext_t uc{};
    greg_t* g = uc.uc_mcontext.gregs;
    alignas(8) std::uint8_t memory[64] = {};
    const std::uint32_t seven = 7;
    std::memcpy(memory + 8, &seven, 4);
    std::memcpy(memory + 40, &seven, 4);
    g[REG_RCX] = 0x1'0000'0003;  // ecx 3, rcx larger
    g[REG_RAX] = 0x0500;         // ah 5, al 0
    g[REG_R8] = 0;
    g[REG_RBP] = reinterpret_cast<greg_t>(memory);
    g[REG_RSP] = reinterpret_cast<greg_t>(memory + 8);
    g[REG_R9] = 8;

    const struct {
        std::vector<std::uint8_t> code;
        bool decoded;
        std::uint64_t divisor;
    } cases[] = {
        {{0xF7, 0xF9}, true, 3},                          // idiv ecx
        {{0x48, 0xF7, 0xF9}, true, 0x1'0000'0003},        // idiv rcx
        {{0x66, 0xF7, 0xF9}, true, 3},                    // idiv cx
        {{0xF6, 0xF9}, true, 3},                          // idiv cl
        {{0xF6, 0xFC}, true, 5},                          // idiv ah
        {{0x41, 0xF7, 0xF8}, true, 0},                    // idiv r8d
        {{0xF7, 0xF1}, true, 3},                          // div ecx
        {{0xF7, 0x3C, 0x24}, true, 7},                    // idiv dword [rsp]
        {{0xF7, 0x7D, 0x08}, true, 7},                    // idiv dword [rbp+8]
        {{0x42, 0xF7, 0x7C, 0x8D, 0x08}, true, 7},        // idiv dword [rbp+r9*4+8]
        {{0xF7, 0x3D, 0x00, 0x00, 0x00, 0x00, 7, 0, 0, 0}, true, 7},  // idiv dword [rip+0]
        {{0xF7, 0xD9}, false, 0},                         // neg ecx
        {{0x0F, 0x0B}, false, 0},                         // ud2
        {{0x64, 0xF7, 0x3C, 0x24}, false, 0},             // fs: cannot be read
    };
    for (const auto& c : cases) {
        std::uint64_t divisor = 99;
        EXPECT_EQ(divisorOf(c.code.data(), &uc, divisor), c.decoded) << int(c.code[0]) << " " << int(c.code[1]);
        if (c.decoded) {
            EXPECT_EQ(divisor, c.divisor) << int(c.code[0]) << " " << int(c.code[1]);
        }
    }
}

}  // namespace
}  // namespace trelm

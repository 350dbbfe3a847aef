#include "platform/fault_translator.hpp"

#include <sys/ucontext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/module_boundary.hpp"

namespace trelm {

namespace {

// Every signal a processor fault of module code can raise: int3 and a set trap
// flag raise SIGTRAP, a disallowed system call SIGSYS.
constexpr int kSignals[6] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS};
constexpr int kSignalCount = 6;
constexpr std::size_t kAltStackSize = 256 * 1024;
// A fault this close to the stack pointer is the stack running into its guard.
constexpr std::uintptr_t kStackSlack = 64 * 1024;

struct sigaction* g_previous = nullptr;

bool faultNearStackPointer(const siginfo_t* info, const void* context) {
#if defined(__x86_64__)
    auto* uc = static_cast<const ucontext_t*>(context);
    auto sp = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
    auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
    return addr + kStackSlack >= sp && addr <= sp + kStackSlack;
#else
    (void)info;
    (void)context;
    return false;
#endif
}

std::uint64_t lowBytes(std::uint64_t value, int bytes) {
    return bytes == 8 ? value : value & ((std::uint64_t{1} << (8 * bytes)) - 1);
}

void onFault(int sig, siginfo_t* info, void* context) {
    if (!insideGuardedEntry()) {
        // Not ours: put the previous handling back and let the fault happen again.
        for (int i = 0; i < kSignalCount; ++i)
            if (kSignals[i] == sig && g_previous) sigaction(sig, &g_previous[i], nullptr);
        if (sig == SIGTRAP || sig == SIGSYS) raise(sig);  // these do not recur by themselves
        return;
    }
    FaultDetail detail;
    detail.nearStackPointer = (sig == SIGSEGV || sig == SIGBUS) && faultNearStackPointer(info, context);
#if defined(__x86_64__)
    if (sig == SIGFPE && info->si_code == FPE_INTDIV) {
        auto* uc = static_cast<const ucontext_t*>(context);
        const auto* pc = reinterpret_cast<const unsigned char*>(uc->uc_mcontext.gregs[REG_RIP]);
        std::uint64_t divisor;
        detail.divisorNonZero = divisorOf(pc, context, divisor) && divisor != 0;
    }
#endif
    escapeToRun(faultMessage(sig, info->si_code, detail), true);
}

}  // namespace

const char* faultMessage(int sig, int code, FaultDetail detail) {
    switch (sig) {
        case SIGSEGV:
        case SIGBUS:
            return detail.nearStackPointer ? "Stack overflow!" : "Memory access violation";
        case SIGILL:
            return "Illegal instruction";
        case SIGFPE:
            // The processor raises one fault for a zero divisor and for a
            // quotient that does not fit (the smallest int divided by -1).
            return code == FPE_INTDIV && !detail.divisorNonZero ? "Integer divide by zero"
                                                                : "Unknown runtime exception";
        default:
            return "Unknown runtime exception";
    }
}

bool divisorOf(const unsigned char* p, const void* context, std::uint64_t& divisor) {
#if defined(__x86_64__)
    const greg_t* g = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
    static constexpr int kRegisters[16] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                                           REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};
    auto reg = [g](int n) { return static_cast<std::uint64_t>(g[kRegisters[n]]); };
    int bytes = 4;
    bool shortAddress = false;
    for (int i = 0; i < 14; ++i, ++p) {
        const unsigned char b = *p;
        if (b == 0x66) bytes = 2;
        else if (b == 0x67) shortAddress = true;
        else if (b == 0x64 || b == 0x65) return false;  // fs/gs bases are not in the context
        else if (b != 0xF0 && b != 0xF2 && b != 0xF3 && b != 0x2E && b != 0x36 && b != 0x3E && b != 0x26) break;
    }
    unsigned char rex = 0;
    if ((*p & 0xF0) == 0x40) rex = *p++;
    if (rex & 8) bytes = 8;
    const unsigned char opcode = *p++;
    if (opcode == 0xF6) bytes = 1;
    else if (opcode != 0xF7) return false;
    const unsigned char modrm = *p++;
    const int mod = modrm >> 6, op = (modrm >> 3) & 7, rm = modrm & 7;
    if (op != 6 && op != 7) return false;  // DIV and IDIV only
    const int rexB = (rex & 1) << 3, rexX = (rex & 2) << 2;
    if (mod == 3) {
        // Without a REX prefix, byte registers 4 to 7 are AH, CH, DH and BH.
        if (bytes == 1 && !rex && rm >= 4) divisor = (reg(rm - 4) >> 8) & 0xFF;
        else divisor = lowBytes(reg(rm | rexB), bytes);
        return true;
    }
    std::uint64_t address = 0;
    bool ripRelative = false;
    if (rm == 4) {
        const unsigned char sib = *p++;
        const int index = ((sib >> 3) & 7) | rexX, base = sib & 7;
        if (index != 4) address += reg(index) << (sib >> 6);
        if (base == 5 && mod == 0) {
            std::int32_t disp;
            std::memcpy(&disp, p, 4);
            p += 4;
            address += static_cast<std::uint64_t>(static_cast<std::int64_t>(disp));
        } else {
            address += reg(base | rexB);
        }
    } else if (rm == 5 && mod == 0) {
        ripRelative = true;
    } else {
        address = reg(rm | rexB);
    }
    std::int32_t disp = 0;
    if (mod == 1) {
        disp = static_cast<std::int8_t>(*p++);
    } else if (mod == 2 || ripRelative) {
        std::memcpy(&disp, p, 4);
        p += 4;
    }
    // Nothing follows the operand of DIV and IDIV, so p is the next instruction.
    if (ripRelative) address = reinterpret_cast<std::uint64_t>(p);
    address += static_cast<std::uint64_t>(static_cast<std::int64_t>(disp));
    if (shortAddress) address &= 0xFFFFFFFFu;
    // The processor has just read this operand, so it is readable.
    std::uint64_t value = 0;
    std::memcpy(&value, reinterpret_cast<const void*>(address), static_cast<std::size_t>(bytes));
    divisor = lowBytes(value, bytes);
    return true;
#else
    (void)p;
    (void)context;
    (void)divisor;
    return false;
#endif
}

FaultTranslatorScope::FaultTranslatorScope() {
    stack_ = std::malloc(kAltStackSize);
    stack_t ss{};
    ss.ss_sp = stack_;
    ss.ss_size = kAltStackSize;
    ss.ss_flags = 0;
    sigaltstack(&ss, &previousStack_);

    struct sigaction sa{};
    sa.sa_sigaction = onFault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &sa, &previous_[i]);
    g_previous = previous_;
}

FaultTranslatorScope::~FaultTranslatorScope() {
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
    g_previous = nullptr;
    sigaltstack(&previousStack_, nullptr);
    std::free(stack_);
}

}  // namespace trelm

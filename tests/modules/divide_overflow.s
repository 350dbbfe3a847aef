# The smallest int divided by -1: a quotient that does not fit, divisor in memory.
    .include "module.inc"
    module_begin
    module_symbol __MAIN, main
main:
    push %rbx
    mov $0x80000000, %eax
    cltd
    idivl minus_one(%rip)
    log_text after
    pop %rbx
    ret
after: .asciz "after the division"
    .balign 4
minus_one: .long -1
    module_end

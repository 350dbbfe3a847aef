# A breakpoint trap in module code.
    .include "module.inc"
    module_begin
    module_symbol __MAIN, main
main:
    push %rbx
    int3
    log_text after
    pop %rbx
    ret
after: .asciz "after the trap"
    module_end

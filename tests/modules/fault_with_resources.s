# Keeps a string in a module variable and a file open, then faults.
    .include "module.inc"
    module_begin
    module_symbol __MAIN, main
main:
    push %rbx
    lea_edi kept_text
    call_fixup __kxStrConst
    lea_edi variable
    mov %rax, %rsi
    call_fixup __kxStrStore
    lea_edi file_name
    call_fixup __kxStrConst
    mov %rax, %rdi
    call_fixup _fwritefile
    mov $16, %eax
    movl $1, (%rax)
    pop %rbx
    ret
kept_text: .asciz "held by a global"
file_name: .asciz "/tmp/trelm-fault-with-resources.dat"
    image_align8
variable: .quad 0
    module_end

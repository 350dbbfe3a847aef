# Loads a sound file that does not exist, twice: the audio system opens on the way.
    .include "module.inc"
    module_begin
    module_symbol __MAIN, main
main:
    push %rbx
    lea_edi name
    call_fixup __kxStrConst
    mov %rax, %rdi
    call_fixup _floadsound
    lea_edi name
    call_fixup __kxStrConst
    mov %rax, %rdi
    call_fixup _floadsound
    pop %rbx
    ret
name:
    .asciz "missing.wav"
    module_end

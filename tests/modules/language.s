# A program as a compiler would lay it out: a type with an int and a string
# field filled from DATA, walked, turned into handles and text; a Restore to a
# label; a file written and read back through the stream commands; and an INI
# value written and read through the import table.
    .include "module.inc"
    module_begin
    module_symbol __MAIN, main
    module_symbol __DATA, data_start
    module_symbol __LIBS, libs
    module_symbol _lsecond, data_second
main:
    push %rbx
    push %r12
    push %r13
    lea_edi data_start
    call_fixup __kxRestore
    lea_edi libs
    call_fixup __kxLoadLibs

    # Three objects from DATA: n, name.
    mov $3, %r12d
1:  lea_edi thing
    call_fixup __kxObjNew
    mov %rax, %rbx
    call_fixup __kxReadInt
    mov %eax, 40(%rbx)
    call_fixup __kxReadStr
    lea 48(%rbx), %rdi
    mov %rax, %rsi
    call_fixup __kxStrStore
    dec %r12d
    jnz 1b

    # Walk the list: handle, then text.
    lea_edi thing
    call_fixup __kxObjFirst
    mov %rax, %rbx
2:  test %rbx, %rbx
    jz 3f
    mov %rbx, %rdi
    call_fixup __kxObjToHandle
    mov %eax, %edi
    call_fixup __kxStrFromInt
    log_rax
    mov %rbx, %rdi
    call_fixup __kxObjToStr
    log_rax
    mov %rbx, %rdi
    call_fixup __kxObjNext
    mov %rax, %rbx
    jmp 2b
3:
    # Restore to a label and read past the names.
    lea_edi data_second
    call_fixup __kxRestore
    call_fixup __kxReadFloat
    call_fixup __kxStrFromFloat
    log_rax

    # A file through the stream commands.
    lea_edi file_name
    call_fixup __kxStrConst
    mov %rax, %rdi
    call_fixup _fwritefile
    mov %eax, %ebx
    lea_edi line_text
    call_fixup __kxStrConst
    mov %ebx, %edi
    mov %rax, %rsi
    call_fixup _fwriteline
    mov %ebx, %edi
    mov $-2, %esi
    call_fixup _fwriteint
    mov %ebx, %edi
    call_fixup _fclosefile

    lea_edi file_name_upper
    call_fixup __kxStrConst
    mov %rax, %rdi
    call_fixup _freadfile
    mov %eax, %ebx
    mov %ebx, %edi
    call_fixup _freadline
    log_rax
    mov %ebx, %edi
    call_fixup _freadshort
    mov %eax, %edi
    call_fixup __kxStrFromInt
    log_rax
    mov %ebx, %edi
    call_fixup _fclosefile

    # An INI value through the import table.
    lea_edi ini_section
    mov %rdi, %r12
    lea_edi ini_key
    mov %rdi, %r13
    lea_edi ini_value
    mov %rdi, %rdx
    lea_edi ini_file
    mov %rdi, %rcx
    mov %r12, %rdi
    mov %r13, %rsi
    call *write_profile(%rip)
    lea_edi ini_section_lower
    mov %rdi, %r12
    lea_edi ini_key_lower
    mov %rdi, %r13
    lea_edi ini_default
    mov %rdi, %rdx
    lea_edi buffer
    mov %rdi, %rcx
    mov $64, %r8d
    lea_edi ini_file_upper
    mov %rdi, %r9
    mov %r12, %rdi
    mov %r13, %rsi
    call *get_profile(%rip)
    lea_edi buffer
    call_fixup __kxCStrToStr
    log_rax

    lea_edi thing
    call_fixup __kxObjDeleteEach
    call_fixup _fruntimestats
    pop %r13
    pop %r12
    pop %rbx
    ret

file_name: .asciz "language.dat"
file_name_upper: .asciz "LANGUAGE.DAT"
line_text: .asciz "a line"
ini_section: .asciz "Scores"
ini_section_lower: .asciz "scores"
ini_key: .asciz "Best"
ini_key_lower: .asciz "BEST"
ini_value: .asciz "  42  "
ini_default: .asciz "none"
ini_file: .asciz "language.ini"
ini_file_upper: .asciz "Language.INI"
text_ten: .asciz "ten"
text_twenty: .asciz "twenty"
text_thirty: .asciz "thirty"

    image_align8
thing:                          # Type Thing: n%, name$
    .long 5, 0
    list_sentinel thing_used
    list_sentinel thing_free
    .long 2, 0
    runtime_pointer __kxIntType
    runtime_pointer __kxStrType

data_start:
    .long 1, 0
    .quad 10
    .long 4, 0
    image_pointer text_ten
    .long 1, 0
    .quad 20
    .long 4, 0
    image_pointer text_twenty
    .long 1, 0
    .quad 30
    .long 4, 0
    image_pointer text_thirty
data_second:
    .long 2, 0
    .float 2.5
    .long 0
    .long 0, 0
    .quad 0

get_profile: .quad 0
write_profile: .quad 0
buffer: .skip 64

libs:
    .asciz "KERNEL32.DLL"
    .asciz "GetPrivateProfileStringA"
    image_pointer get_profile
    .asciz "writeprivateprofilestringa"
    image_pointer write_profile
    .byte 0
    .byte 0
    module_end

# Loads a picture, plays a MIDI song and opens a movie from the current
# folder, each twice, logging every handle: the libraries these need are
# opened only here.
    .include "module.inc"
    module_begin
    module_symbol __MAIN, main

# DebugLog the handle COMMAND gives for the file named at LABEL.
.macro log_handle command, label
    lea_edi \label
    call_fixup __kxStrConst
    mov %rax, %rdi
    call_fixup \command
    mov %eax, %edi
    call_fixup __kxStrFromInt
    log_rax
.endm

main:
    push %rbx
    log_handle _floadimage, picture
    log_handle _floadimage, picture
    log_handle _fplaymusic, song
    log_handle _fplaymusic, song
    log_handle _fopenmovie, movie
    log_handle _fopenmovie, movie
    pop %rbx
    ret
picture:
    .asciz "picture.png"
song:
    .asciz "song.mid"
movie:
    .asciz "movie.y4m"
    module_end

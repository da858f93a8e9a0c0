; A small module with external and public names in two segments.
extern _puts, _exit, __acrt_iob
extern printf_hook
global _main, _helper, _table

segment _TEXT class=CODE
_main:
        call    _puts
        call    printf_hook
        call    _helper
        jmp     _exit
_helper:
        mov     ax, [__acrt_iob]
        ret

segment _DATA class=DATA
_table: dw 1, 2, 3

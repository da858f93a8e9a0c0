; Publics of a 32-bit segment, one past 64 KiB: NASM writes the one below
; 64 KiB in a PUBDEF record (0x90) and the other in a 32-bit PUBDEF (0x91).
segment big32 use32 class=BSS
global _Low32, _High32
extern _ext32
_Low32: resd 1
        resb 70000
_High32: resd 1

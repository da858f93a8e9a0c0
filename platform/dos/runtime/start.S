# Entries of the DOS programs. The compiled code is 32-bit code run in real
# mode: it addresses through the whole of ESP and EBP, so their upper halves
# must be zero, and its pointers are 16-bit offsets: data, heap and stack
# share one 64 KB segment, the stack at its top.
        .code16

# A .COM: DOS loads the image at offset 100h of one segment, behind the
# program segment prefix, with CS, DS, ES and SS all on that segment.
        .section .text.dos_com_entry,"ax",@progbits
        .globl _start_com
_start_com:
        cld
        # The word at PSP:2 is the first paragraph past the memory DOS gave
        # the program; the program needs its whole segment.
        movw 2, %ax
        movw %cs, %bx
        subw %bx, %ax
        cmpw $0x1000, %ax
        jb no_memory
        movw %cs, dos_psp
        jmp start_c

no_memory:
        movw $memory_text, %dx
        movb $0x09, %ah
        int $0x21
        movw $0x4c01, %ax
        int $0x21

# A small-model .EXE: code in its own segment, the data segment behind it
# at SS (set by the header, with SP at its top); DS and ES are on the
# program segment prefix at the entry.
        .section .text.dos_exe_entry,"ax",@progbits
        .globl _start_exe
_start_exe:
        cld
        movw %es, %ax
        movw %ss, %bx
        movw %bx, %ds
        movw %bx, %es
        movw %ax, dos_psp

start_c:
        movl $0xfffc, %esp
        xorl %ebp, %ebp
        # The block of static data that the image does not carry.
        movw $__bss_start, %di
        movw $__bss_end, %cx
        subw %di, %cx
        xorb %al, %al
        rep stosb
        calll dos_start

        .section .rodata.dos_com_entry,"a",@progbits
memory_text:
        .ascii "Not enough memory\r\n$"

        # The segment of the program segment prefix.
        .section .data.dos_psp,"aw",@progbits
        .globl dos_psp
dos_psp:
        .word 0

        .section .note.GNU-stack,"",@progbits

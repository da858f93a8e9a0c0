/* A .COM image: one segment, loaded at offset 100h behind the program
   segment prefix; the stack and the heap share what the image leaves of
   the segment's 64 KB. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start_com)
EXTERN(_start_com)
SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.dos_com_entry))
    *(.text.dos_exe_entry)
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
  }
  .data : { *(.data .data.* .data.rel.ro*) }
  .bss (NOLOAD) : {
    . = ALIGN(4);
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  ASSERT(__bss_end <= 0xb000, "the image leaves less than 20 KB of its segment for the stack (16 KB) and the heap")
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.gnu.*) }
}

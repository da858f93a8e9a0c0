/* A small-model .EXE: the code segment from offset 0, then the data
   segment on the next paragraph, which holds the constants, the data, the
   static data and behind them the heap and the stack, up to 64 KB. Data
   begins at offset 10h of its segment, so that no object's address is
   0. objcopy -O binary lays the sections out by their load addresses: the
   code, then the data, as DOS loads them behind the header. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start_exe)
EXTERN(_start_exe)
SECTIONS
{
  .text 0 : AT(0) {
    KEEP(*(.text.dos_exe_entry))
    *(.text .text.*)
  }
  __code_paragraphs = (SIZEOF(.text) + 15) / 16;
  .rodata 0x10 : AT(__code_paragraphs * 16 + 0x10) { *(.rodata .rodata.*) }
  .init_array : AT(__code_paragraphs * 16 + ADDR(.init_array)) {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
  }
  .data : AT(__code_paragraphs * 16 + ADDR(.data)) { *(.data .data.* .data.rel.ro*) }
  .bss (NOLOAD) : {
    . = ALIGN(4);
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  ASSERT(SIZEOF(.text) <= 0x10000, "the code does not fit its 64 KB segment")
  ASSERT(__bss_end <= 0xb000, "the data leave less than 20 KB of the data segment for the stack (16 KB) and the heap")
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.gnu.*) }
}

#!/usr/bin/env python3
"""Writes a small-model DOS .EXE from a linked program (runs on the build host).

    make_exe.py NM PROGRAM.elf IMAGE.bin PROGRAM.EXE

IMAGE.bin is the program's load image as objcopy -O binary lays it out by
the linker script platform/dos/runtime/exe.ld: the code segment from
offset 0, the data segment from the paragraph __code_paragraphs. The MZ
header puts the stack segment on the data segment, with SP at its top, and
asks DOS for the whole 64 KB of that segment (and no more, so that the
rest of memory stays free for the programs this one starts). The image
needs no relocations: the start-up code takes DS from SS.
"""
import struct
import subprocess
import sys

HEADER_BYTES = 32  # the fixed fields, padded to two paragraphs
STACK_TOP = 0xFFFC


def symbols(nm, elf):
    table = {}
    listing = subprocess.run([nm, "-P", elf], check=True, capture_output=True, text=True).stdout
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) >= 3:
            table[parts[0]] = int(parts[2], 16)
    return table


def main():
    nm, elf, image_path, exe_path = sys.argv[1:5]
    table = symbols(nm, elf)
    code_paragraphs = table["__code_paragraphs"]
    entry = table["_start_exe"]
    with open(image_path, "rb") as f:
        image = f.read()
    data_loaded = len(image) - code_paragraphs * 16
    if data_loaded < 0 or data_loaded > 0x10000:
        sys.exit(f"make_exe.py: {image_path}: the data segment's image is {data_loaded} bytes")
    if table["__bss_end"] > 0x10000:
        sys.exit(f"make_exe.py: {elf}: the static data end past the data segment")
    extra_paragraphs = (0x10000 - data_loaded + 15) // 16
    size = HEADER_BYTES + len(image)
    header = struct.pack(
        "<2s13H",
        b"MZ",
        size % 512,            # bytes in the last page
        (size + 511) // 512,   # pages of 512 bytes
        0,                     # relocations
        HEADER_BYTES // 16,    # header paragraphs
        extra_paragraphs,      # least memory past the image
        extra_paragraphs,      # most memory past the image
        code_paragraphs,       # SS, relative to the image
        STACK_TOP,             # SP
        0,                     # checksum
        entry,                 # IP
        0,                     # CS, relative to the image
        0x1C,                  # the relocation table's offset
        0,                     # overlay
    )
    with open(exe_path, "wb") as f:
        f.write(header.ljust(HEADER_BYTES, b"\0"))
        f.write(image)


if __name__ == "__main__":
    main()

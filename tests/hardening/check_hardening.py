#!/usr/bin/env python3
"""Checks that built programs carry the build's hardening.

  check_hardening.py elf --readelf R --nm N --fortify 0|1 PROGRAM...
  check_hardening.py pe --objdump O --nm N --fortify 0|1 PROGRAM...

ELF (readelf, nm): a position-independent executable, every symbol bound at
start (BIND_NOW), a read-only relocation segment (GNU_RELRO), a stack that
is not executable, the stack protector's __stack_chk_fail and, with fortify,
the fortified __*_chk calls among its imports.
PE (objdump, nm): the DLL characteristics HIGH_ENTROPY_VA, DYNAMIC_BASE and
NX_COMPAT, a .reloc section (without it ASLR cannot move the image), and
__stack_chk_fail and, with fortify, __*_chk linked in.
Prints one line per missing property and ends with 1 when any is missing.
"""
import argparse
import re
import subprocess
import sys


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def fortified(symbols):
    return any(s.endswith("_chk") and s != "__stack_chk_fail" for s in symbols)


def check_elf(program, tools, fortify):
    missing = []
    header = run(tools.readelf, "-hW", program)
    dynamic = run(tools.readelf, "-dW", program)
    segments = run(tools.readelf, "-lW", program)
    if not re.search(r"Type:\s+DYN", header) or not re.search(r"FLAGS_1\).*\bPIE\b", dynamic):
        missing.append("not a position-independent executable")
    if not re.search(r"\(FLAGS\).*\bBIND_NOW\b", dynamic) and not re.search(r"FLAGS_1\).*\bNOW\b", dynamic):
        missing.append("no BIND_NOW")
    if not re.search(r"^\s*GNU_RELRO\s", segments, re.M):
        missing.append("no GNU_RELRO segment")
    stack = re.search(r"^\s*GNU_STACK\s.*\s(R?W?E?)\s+0x\w+\s*$", segments, re.M)
    if stack is None or "E" in stack.group(1):
        missing.append("an executable stack")
    imports = {line.split()[-1].split("@")[0] for line in run(tools.nm, "-D", "--undefined-only", program).splitlines() if line.strip()}
    if "__stack_chk_fail" not in imports:
        missing.append("no __stack_chk_fail import (stack protector)")
    if fortify and not fortified(imports):
        missing.append("no __*_chk import (_FORTIFY_SOURCE)")
    return missing


def check_pe(program, tools, fortify):
    missing = []
    headers = run(tools.objdump, "-p", program)
    flags = re.search(r"^DllCharacteristics\s+([0-9a-fA-F]+)", headers, re.M)
    value = int(flags.group(1), 16) if flags else 0
    for name, bit in (("HIGH_ENTROPY_VA", 0x20), ("DYNAMIC_BASE", 0x40), ("NX_COMPAT", 0x100)):
        if not value & bit:
            missing.append(f"no {name}")
    if not re.search(r"^\s*\d+\s+\.reloc\s", run(tools.objdump, "-h", program), re.M):
        missing.append("no .reloc section")
    symbols = {line.split()[-1] for line in run(tools.nm, program).splitlines() if len(line.split()) == 3}
    if "__stack_chk_fail" not in symbols:
        missing.append("no __stack_chk_fail (stack protector)")
    if fortify and not fortified(symbols):
        missing.append("no __*_chk (_FORTIFY_SOURCE)")
    return missing


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("format", choices=("elf", "pe"))
    parser.add_argument("--readelf")
    parser.add_argument("--objdump")
    parser.add_argument("--nm", required=True)
    parser.add_argument("--fortify", type=int, choices=(0, 1), required=True)
    parser.add_argument("programs", nargs="+")
    tools = parser.parse_args()
    check = check_elf if tools.format == "elf" else check_pe
    failed = False
    for program in tools.programs:
        for what in check(program, tools, tools.fortify):
            print(f"{program}: {what}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

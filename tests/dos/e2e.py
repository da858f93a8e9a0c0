#!/usr/bin/python3
"""End-to-end runs of the DOS programs under DOSBox, headless, one case a call.

  e2e.py CASE --dosbox DOSBOX --bin DIR --linux-extmend FILE --modules DIR --nasm NASM
  e2e.py --list

Every run has a folder of its own, mounted as drive C:, with its own DOSBox
configuration and HOME (DOSBox writes its settings there), so that runs in
parallel share nothing. RUNNER.COM runs the program with standard input,
output and error on files and writes its return code, since DOSBox's shell
can do neither; DOSBox's own exit status says nothing.

Cases:
  runtime            RTPROBE.COM: arguments from the command tail, the program's
                     path and the environment, formatted numbers, the heap,
                     standard input, output and error and the return code
  extmend_*          EXTMEND.EXE lists or renames a NASM-built module: the
                     same output (with CR LF), exit status, module and backup
                     bytes as the Linux extmend on the same module and
                     arguments, and no file left behind but those
  out_of_memory      EXTMEND.EXE renaming a module too large for its heap
                     says so and leaves the module as it was, and nothing else
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

CONFIG = """[sdl]
output=surface
[cpu]
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[joystick]
joysticktype=none
"""
RUNNER_FILES = ["RUNNER.COM", "I", "O", "E", "C", "RUN.BAT", "dosbox.conf"]


def dosbox_run(options, folder, program, tail, stdin=b""):
    """Runs C:\\PROGRAM with the command tail (bytes) in `folder` (drive C:):
    (stdout, stderr, return code text)."""
    shutil.copy(os.path.join(options.bin, "RUNNER.COM"), folder)
    with open(os.path.join(folder, "I"), "wb") as f:
        f.write(stdin)
    line = b"RUNNER I O E C C:\\" + program.encode() + (b" " + tail if tail else b"")
    if len(line) > 126:
        sys.exit("e2e.py: the command line does not fit DOS: %r" % line)
    with open(os.path.join(folder, "RUN.BAT"), "wb") as f:
        f.write(line + b"\r\n")
    with open(os.path.join(folder, "dosbox.conf"), "w") as f:
        f.write(CONFIG)
    home = tempfile.mkdtemp(prefix="dosbox-home.")
    try:
        env = {"HOME": home, "PATH": "/usr/bin:/bin", "SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy"}
        # Without "call" DOSBox's shell never comes back from the batch file.
        subprocess.run([options.dosbox, "-conf", os.path.join(folder, "dosbox.conf"),
                        "-c", "mount c \"%s\"" % folder, "-c", "c:", "-c", "call RUN.BAT", "-c", "exit"],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=False)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    outputs = []
    for name in ("O", "E", "C"):
        path = os.path.join(folder, name)
        outputs.append(open(path, "rb").read() if os.path.exists(path) else None)
    if outputs[2] is None:
        sys.exit("e2e.py: DOSBox ran nothing (no return code from RUNNER.COM)")
    return outputs[0], outputs[1], outputs[2].decode("ascii", "replace").strip()


failures = 0


def check(ok, what):
    global failures
    print(("ok     " if ok else "FAILED ") + what)
    if not ok:
        failures += 1


def runtime(options):
    folder = tempfile.mkdtemp(prefix="dos-runtime.")
    try:
        shutil.copy(os.path.join(options.bin, "RTPROBE.COM"), folder)
        out, err, code = dosbox_run(options, folder, "RTPROBE.COM", b'one  "two words" \x95\x5c\t"" end',
                                    b"a line\r\nnext\r\n")
        expected = [
            "argc 6",
            "argv[0] C:\\RTPROBE.COM",
            "argv[1] one", "argv[2] two words", "argv[3] \x95\x5c", "argv[4] ", "argv[5] end",
            "COMSPEC Z:\\COMMAND.COM",
            # The conversions the programs use, as the C library formats them.
            "[-42|   42|42   |-0042|-2147483647|4294967295|-9000000000123|beef|BEEF|abc|00042|  a|b  |z|%]",
            "%d %d %d %d" % (123456789012345 // 1000, 123456789012345 % 1000,
                             -(9000000000123 // 7), -(9000000000123 % 7)),
            "heap reused 1",
            "stdin a line",
        ]
        text = out.decode("latin-1")
        check(text == "\r\n".join(expected) + "\r\n", "the probe's output: %r" % text)
        check(err == b"to standard error\r\n", "standard error on its own file: %r" % err)
        check(code == "7", "the return code: %r" % code)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# extmend: (module, arguments in UTF-8, renames).
# DOS names are 8.3: the module is M.OBJ on both sides, so that the
# messages name the same file.
EXTMEND_CASES = {
    "extmend_list": ("externs_and_publics", [], False),
    "extmend_list_patterns": ("externs_and_publics", ["^_", "!^_"], False),
    "extmend_list_sjis": ("sjis_names", ["シフト"], False),
    "extmend_list_pubdef32": ("big32", [], False),
    "extmend_rename": ("externs_and_publics", ["^_", "=X*_"], True),
    "extmend_rename_sjis": ("sjis_names", ["!^_", "=前_*"], True),
    "extmend_rename_pubdef32": ("big32", ["=_*"], True),
    "extmend_rename_over_backup": ("long_names", ["^z", "=" + "q" * 50 + "*"], True),  # and abandoned files
    "extmend_name_too_long": ("long_names", ["=*" + "_long" * 13], False),
    "extmend_usage": (None, [], False),
    "extmend_version": (None, ["--version"], False),
    "extmend_no_file": ("", ["^_"], False),
}


def extmend(options, case):
    module, args, renames = EXTMEND_CASES[case]
    # None: no module argument; "": one for a file that is not there.
    arguments = ([] if module is None else [b"M.OBJ"]) + [a.encode("cp932") for a in args]
    scratch = tempfile.mkdtemp(prefix="dos-extmend.")
    try:
        sides = {side: os.path.join(scratch, side) for side in ("dos", "linux")}
        for folder in sides.values():
            os.makedirs(folder)
            if module:
                shutil.copy(os.path.join(options.modules, module + ".obj"), os.path.join(folder, "M.OBJ"))
            if case == "extmend_rename_over_backup":
                with open(os.path.join(folder, "M.OB_"), "wb") as f:
                    f.write(b"an older backup")
        if case == "extmend_rename_over_backup":
            # What a run cut short left of its work file and of its copy for
            # the backup: the next run removes both.
            for name in ("M.~J5", "M.~_Q"):
                with open(os.path.join(sides["dos"], name), "wb") as f:
                    f.write(b"abandoned")
        shutil.copy(os.path.join(options.bin, "EXTMEND.EXE"), sides["dos"])
        out, err, code = dosbox_run(options, sides["dos"], "EXTMEND.EXE", b" ".join(arguments))
        linux = subprocess.run([options.linux_extmend] + arguments, cwd=sides["linux"], capture_output=True,
                               env={"LC_ALL": "C", "PATH": "/usr/bin:/bin"})
        check(code == str(linux.returncode), "exit %s as on Linux (%d)" % (code, linux.returncode))
        check(out == linux.stdout.replace(b"\n", b"\r\n"), "the output of Linux, with CR LF: %r" % out[-400:])
        check(err == b"", "nothing on standard error: %r" % err)
        # DOS names have no case: Linux's backup of M.OBJ is M.ob_.
        left = sorted(set(os.listdir(sides["dos"])) - set(RUNNER_FILES) - {"EXTMEND.EXE"})
        linux_names = {name.upper(): name for name in os.listdir(sides["linux"])}
        check(left == sorted(linux_names), "the files left are Linux's: %s" % left)
        check(("M.OB_" in left) == (renames or case == "extmend_rename_over_backup"),
              "a backup exactly when names were renamed (or one was there before)")
        for name in ("M.OBJ", "M.OB_"):
            mine, theirs = os.path.join(sides["dos"], name), os.path.join(sides["linux"], linux_names.get(name, name))
            same = os.path.exists(mine) == os.path.exists(theirs) and (
                not os.path.exists(mine) or open(mine, "rb").read() == open(theirs, "rb").read())
            check(same, "%s holds the bytes the Linux extmend writes" % name)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def out_of_memory(options):
    folder = tempfile.mkdtemp(prefix="dos-memory.")
    try:
        # Some 66 KB of EXTDEF records: their block, the room of the rewrite
        # and the records do not fit the 64 KB data segment.
        source = os.path.join(folder, "big.asm")
        with open(source, "w") as f:
            f.writelines("extern _external_symbol_%05d\n" % i for i in range(2000))
            f.write("segment _TEXT class=CODE\n")
            f.writelines("dd _external_symbol_%05d\n" % i for i in range(2000))
        module = os.path.join(folder, "M.OBJ")
        subprocess.run([options.nasm, "-f", "obj", "-o", module, source], check=True)
        os.remove(source)
        original = open(module, "rb").read()
        shutil.copy(os.path.join(options.bin, "EXTMEND.EXE"), folder)
        out, err, code = dosbox_run(options, folder, "EXTMEND.EXE", b"M.OBJ =X*")
        check(out.endswith(b"\r\n\r\nNot enough memory\r\n"), "says it has not enough memory: %r" % out[-100:])
        check(code == "1", "exit 1: %r" % code)
        check(open(module, "rb").read() == original, "the module is as it was")
        left = sorted(set(os.listdir(folder)) - set(RUNNER_FILES) - {"EXTMEND.EXE"})
        check(left == ["M.OBJ"], "no other file left: %s" % left)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", nargs="?")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--dosbox")
    parser.add_argument("--bin")
    parser.add_argument("--linux-extmend")
    parser.add_argument("--modules")
    parser.add_argument("--nasm")
    options = parser.parse_args()
    if options.list:
        print(";".join(["runtime", "out_of_memory"] + list(EXTMEND_CASES)))
        return
    if options.case == "runtime":
        runtime(options)
    elif options.case == "out_of_memory":
        out_of_memory(options)
    elif options.case in EXTMEND_CASES:
        extmend(options, options.case)
    else:
        sys.exit("e2e.py: no case %r" % options.case)
    print("%s: %s" % (options.case, "failed" if failures else "passed"))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

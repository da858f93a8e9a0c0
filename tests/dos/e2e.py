#!/usr/bin/python3
"""End-to-end runs of the DOS programs under DOSBox, headless, one case a call.

  e2e.py CASE --dosbox DOSBOX --bin DIR --linux-bin DIR --modules DIR --nasm NASM
                --stand-in FILE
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
  handlers           PLATPROB.EXE raises Ctrl-C and a critical error by hand:
                     the noted file removed and status 130, an interruption
                     noted while they are caught, the request failed while
                     the guard is in place; and overflows its stack, a
                     program fault at the exit
  out_of_memory      EXTMEND.EXE renaming a module too large for its heap
                     says so and leaves the module as it was, and nothing else
  output_dirs        WEBPATRO.EXE checks the output directories of DOS
                     itself: a drive root that is there, one that is not, a
                     path through a file, a path whose directories it makes
  patrol_*           WEBPATRO.EXE patrols a board through HTTPSTUB.COM, stored
                     as HTTPGET.EXE, which answers from the pages the case
                     prepared; the Linux webpatrol patrols the same board
                     through the Linux tests' stand-in: the same messages and
                     menu (after the program's name, the line ends and the
                     work directory are put in one form), exit status,
                     configuration file and backup, pages and orders, and no
                     work file left behind (nor a lock file: DOS needs none)
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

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
[midi]
mpu401=none
mididevice=none
"""
# One bound for all the DOSBox runs of a case, below the 180 s that CTest
# gives the case, so that a run that hangs is named and DOSBox killed
# rather than left running when CTest ends the case. A case takes a few
# seconds; the slowest, four runs, some 16 s with sixty cases at once on two
# cores that other work keeps busy.
CASE_SECONDS = 150
deadline = time.monotonic() + CASE_SECONDS
RUNNER_FILES = ["RUNNER.COM", "I", "O", "E", "C", "RUN.BAT", "dosbox.conf"]


def scratch_folder(prefix):
    """A new folder of a run's own, always under /tmp: the Linux webpatrol's
    work directory lies inside it, and a work file's path holds at most 80
    characters, which a long TMPDIR would exceed."""
    return tempfile.mkdtemp(prefix=prefix, dir="/tmp")


def new_folder(path):
    """Makes the folder `path` as a user's own, whatever the umask: in a
    folder that others may write to, webpatrol keeps its work files in a
    private folder inside it, and the Linux run's orders would name that."""
    os.mkdir(path)
    os.chmod(path, 0o755)


def dosbox_run(options, folder, program, tail, stdin=b"", environment=None):
    """Runs C:\\PROGRAM with the command tail (bytes) and the environment
    variables given (bytes) in `folder` (drive C:): (stdout, stderr, return
    code text)."""
    shutil.copy(os.path.join(options.bin, "RUNNER.COM"), folder)
    with open(os.path.join(folder, "I"), "wb") as f:
        f.write(stdin)
    line = b"RUNNER I O E C C:\\" + program.encode() + (b" " + tail if tail else b"")
    if len(line) > 126:
        sys.exit("e2e.py: the command line does not fit DOS: %r" % line)
    with open(os.path.join(folder, "RUN.BAT"), "wb") as f:
        for name, value in (environment or {}).items():
            f.write(b"SET " + name + b"=" + value + b"\r\n")
        f.write(line + b"\r\n")
    with open(os.path.join(folder, "dosbox.conf"), "w") as f:
        f.write(CONFIG)
    home = scratch_folder("dosbox-home.")
    log = os.path.join(home, "dosbox.log")
    try:
        env = {"HOME": home, "PATH": "/usr/bin:/bin", "SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy"}
        # Without "call" DOSBox's shell never comes back from the batch file.
        # Line-buffered, so that what DOSBox said before it was killed is kept.
        command = ["stdbuf", "-oL", options.dosbox, "-conf", os.path.join(folder, "dosbox.conf"),
                   "-c", "mount c \"%s\"" % folder, "-c", "c:", "-c", "call RUN.BAT", "-c", "exit"]
        with open(log, "wb") as output:
            try:
                subprocess.run(command, env=env, stdout=output, stderr=subprocess.STDOUT,
                               timeout=max(1.0, deadline - time.monotonic()), check=False)
                finished = True
            except subprocess.TimeoutExpired:  # DOSBox has been killed
                finished = False
        said = open(log, "rb").read().decode("latin-1", "replace")
    finally:
        shutil.rmtree(home, ignore_errors=True)
    if not finished:
        sys.exit("e2e.py: DOSBox did not finish %s within the case's %d s; it said:\n%s" % (program, CASE_SECONDS, said))
    outputs = []
    for name in ("O", "E", "C"):
        path = os.path.join(folder, name)
        outputs.append(open(path, "rb").read() if os.path.exists(path) else None)
    if outputs[2] is None:
        sys.exit("e2e.py: DOSBox ran nothing (no return code from RUNNER.COM); it said:\n%s" % said)
    return outputs[0], outputs[1], outputs[2].decode("ascii", "replace").strip()


failures = 0


def check(ok, what):
    global failures
    print(("ok     " if ok else "FAILED ") + what)
    if not ok:
        failures += 1


def runtime(options):
    folder = scratch_folder("dos-runtime.")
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
    scratch = scratch_folder("dos-extmend.")
    try:
        sides = {side: os.path.join(scratch, side) for side in ("dos", "linux")}
        for folder in sides.values():
            new_folder(folder)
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
        linux = subprocess.run([os.path.join(options.linux_bin, "extmend")] + arguments, cwd=sides["linux"],
                               capture_output=True, env={"LC_ALL": "C", "PATH": "/usr/bin:/bin"})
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


def handlers(options):
    runs = [
        ("CTRL-C", "noted\r\n", "130"),
        ("CATCH", "noted\r\ninterruption 2\r\nprogram started 0 (Interrupted system call)\r\n", "130"),
        ("CRITICAL", "action 3\r\nguard's handler in place 1\r\nold handler back 1\r\n", "0"),
        ("STACK", "", "255"),
    ]
    for mode, expected, status in runs:
        folder = scratch_folder("dos-handlers.")
        try:
            shutil.copy(os.path.join(options.bin, "PLATPROB.EXE"), folder)
            shutil.copy(os.path.join(options.bin, "RTPROBE.COM"), folder)
            out, err, code = dosbox_run(options, folder, "PLATPROB.EXE", mode.encode())
            check(out.decode("latin-1") == expected, "%s: %r" % (mode, out))
            check(code == status, "%s: exit %s" % (mode, code))
            if mode == "STACK":
                check(err == b"Program fault: stack overflow\r\n", "STACK: the fault is told: %r" % err)
            check(not os.path.exists(os.path.join(folder, "NOTED.TMP")), "%s: the noted file is gone" % mode)
        finally:
            shutil.rmtree(folder, ignore_errors=True)


def out_of_memory(options):
    folder = scratch_folder("dos-memory.")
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


PATROL_CONFIG = """; 巡回のテスト
MSG_COL=3
MSG_ATR=1
ERR_MSG_COL=2
ERR_MSG_ATR=2

@1 テスト掲示板
URL=http://bbs.example/index.html
MAXNO_KEY=No\\.
REQUEST_URL=http://bbs.example/msg/%%%.html
OUTDIR=PAGES
PREFIX=dm
LASTNO={lastno}
READMAX=100
ENDCMD=echo stored %f as %n

@2 二番目の掲示板
URL=http://two.example/
MAXNO_KEY=No\\.
REQUEST_URL=http://two.example/%%%.htm
OUTDIR=TWO
PREFIX=tw
LASTNO=1
READMAX=2
"""
INDEX_PAGE = "<html>\r\n<p>No.3 最新</p>\r\n</html>\r\n".encode("cp932")

# patrol: (arguments, standard input (lines), LASTNO of board 1, the
# request that fails, or None).
PATROL_CASES = {
    "patrol": ("1", [], 0, None),
    "patrol_menu": ("/m", ["2"], 0, None),
    "patrol_up_to_date": ("1", [], 3, None),
    "patrol_failing_message": ("1", [], 0, 3),
    "patrol_failing_index": ("2 1", [], 0, 1),
}


def patrol(options, case):
    arguments, lines, lastno, failing = PATROL_CASES[case]
    config = PATROL_CONFIG.format(lastno=lastno).replace("\n", "\r\n").encode("cp932")
    scratch = scratch_folder("dos-patrol.")
    try:
        dos, linux = os.path.join(scratch, "dos"), os.path.join(scratch, "linux")
        dos_pages, linux_pages = os.path.join(dos, "PAGES_IN"), os.path.join(scratch, "pages")
        for folder in (dos, dos_pages, linux, linux_pages):
            new_folder(folder)
        # Each stand-in's page of the first request, the index page of the
        # board patrolled first.
        first = arguments.split()[0] if arguments != "/m" else lines[0]
        index_key = "http___bbs.example_index.html" if first == "1" else "http___two.example_"
        with open(os.path.join(dos_pages, "PAGE1"), "wb") as f:
            f.write(INDEX_PAGE)
        with open(os.path.join(linux_pages, index_key), "wb") as f:
            f.write(INDEX_PAGE)
        with open(os.path.join(dos, "WEBPATRO.INI"), "wb") as f:
            f.write(config)
        with open(os.path.join(linux, "webpatrol.INI"), "wb") as f:
            f.write(config)
        shutil.copy(os.path.join(options.bin, "WEBPATRO.EXE"), dos)
        shutil.copy(os.path.join(options.bin, "HTTPSTUB.COM"), os.path.join(dos, "HTTPGET.EXE"))
        shutil.copy(options.stand_in, os.path.join(linux, "httpget.exe"))

        variables = {b"TEMP": b"C:\\", b"STANDIN_LOG": b"C:\\SLOG.TXT", b"STANDIN_PAGES": b"C:\\PAGES_IN"}
        if failing is not None:
            variables[b"STANDIN_FAIL"] = str(failing).encode()
        out, err, code = dosbox_run(options, dos, "WEBPATRO.EXE", arguments.encode(),
                                    "".join(l + "\r\n" for l in lines).encode(), variables)
        environment = {"LC_ALL": "C", "PATH": "/usr/bin:/bin", "HOME": linux, "TEMP": linux,
                       "STANDIN_LOG": os.path.join(linux, "SLOG.TXT"), "STANDIN_PAGES": linux_pages}
        if failing is not None:
            environment["STANDIN_FAIL"] = str(failing)
        ran = subprocess.run([os.path.join(options.linux_bin, "webpatrol")] + arguments.split(), cwd=linux,
                             input="".join(l + "\n" for l in lines).encode(), capture_output=True, env=environment)

        # One form for both: the program's name, the console's line ends,
        # the work directory and the separators of paths.
        def dos_form(text, console=True):
            if console:  # a newline is CR LF on the DOS console
                text = text.replace(b"\r\n", b"\n")
            text = text.replace(b"WEBPATRO.EXE", b"webpatrol")
            return text.replace(b"WEBPATRO.", b"webpatrol.").replace(b"C:\\", b"WORK/").replace(b"\\", b"/")

        def linux_form(text):
            for work in (linux.encode() + b"\\", linux.encode() + b"/"):
                text = text.replace(work, b"WORK/")
            return text.replace(b"\\", b"/")

        check(code == str(ran.returncode), "exit %s as on Linux (%d)" % (code, ran.returncode))
        check(dos_form(out) == linux_form(ran.stdout), "standard output as on Linux: %r" % out[-300:])
        check(dos_form(err) == linux_form(ran.stderr), "messages as on Linux: %r ~ %r" % (err[-400:], ran.stderr[-400:]))
        logs = [open(path, "rb").read() if os.path.exists(path) else b""
                for path in (os.path.join(dos, "SLOG.TXT"), os.path.join(linux, "SLOG.TXT"))]
        orders = [dos_form(logs[0], console=False), linux_form(logs[1])]
        at = next((i for i, (a, b) in enumerate(zip(*orders)) if a != b), min(map(len, orders)))
        check(orders[0] == orders[1], "the orders as on Linux: %r ~ %r" % (orders[0][at:at + 80], orders[1][at:at + 80]))

        def files(folder, leave):
            found = {}
            for root, _, names in os.walk(folder):
                for name in names:
                    path = os.path.join(root, name)
                    relative = os.path.relpath(path, folder).replace("webpatrol.", "WEBPATRO.")
                    if relative not in leave:
                        found[relative.upper()] = open(path, "rb").read()
            return found

        mine = files(dos, set(RUNNER_FILES) | {"WEBPATRO.EXE", "HTTPGET.EXE", "SLOG.TXT", "PAGES_IN/PAGE1"})
        # DOS runs one program at a time and keeps no lock files.
        theirs = files(linux, {"httpget.exe", "SLOG.TXT", "WEBPATRO.LCK", "_LOCK_.$$$"})
        check(sorted(mine) == sorted(theirs), "the files left are Linux's: %s ~ %s" % (sorted(mine), sorted(theirs)))
        for name in sorted(set(mine) & set(theirs)):
            check(mine[name] == theirs[name], "%s holds Linux's bytes" % name)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def output_dirs(options):
    # OUTDIR, then what the messages must hold and the exit status.
    runs = [
        ("C:\\", b"", "0"),
        ("Q:\\", "無効なドライブです: Q:\\".encode("cp932"), "1"),
        ("C:\\FILE\\SUB", "ディレクトリが作成出来ません: C:\\FILE\\SUB".encode("cp932"), "1"),
        ("C:\\NEW\\SUB\\", "ディレクトリを作成しました: C:\\NEW\\SUB".encode("cp932"), "0"),
    ]
    for outdir, message, status in runs:
        folder = scratch_folder("dos-outdir.")
        try:
            os.makedirs(os.path.join(folder, "PAGES_IN"))
            with open(os.path.join(folder, "PAGES_IN", "PAGE1"), "wb") as f:
                f.write(b"No.1\r\n")  # nothing unread past LASTNO
            with open(os.path.join(folder, "FILE"), "wb") as f:
                f.write(b"a file, not a directory")
            with open(os.path.join(folder, "WEBPATRO.INI"), "wb") as f:
                f.write(("@1 board\r\nURL=http://x.example/\r\nMAXNO_KEY=No\\.\r\n"
                         "REQUEST_URL=http://x.example/%%%\r\nOUTDIR=" + outdir + "\r\nPREFIX=p\r\nLASTNO=1\r\n").encode())
            shutil.copy(os.path.join(options.bin, "WEBPATRO.EXE"), folder)
            shutil.copy(os.path.join(options.bin, "HTTPSTUB.COM"), os.path.join(folder, "HTTPGET.EXE"))
            out, err, code = dosbox_run(options, folder, "WEBPATRO.EXE", b"1", b"",
                                        {b"STANDIN_LOG": b"C:\\SLOG.TXT", b"STANDIN_PAGES": b"C:\\PAGES_IN"})
            said = [line for line in err.split(b"\r\n") if "ディレクトリ".encode("cp932") in line or
                    "ドライブ".encode("cp932") in line]
            check(said == ([message] if message else []), "OUTDIR=%s: the directory's message: %r" % (outdir, said))
            check(code == status, "OUTDIR=%s: exit %s" % (outdir, code))
            if outdir.startswith("C:\\NEW"):
                check(os.path.isdir(os.path.join(folder, "NEW", "SUB")), "NEW\\SUB made")
        finally:
            shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", nargs="?")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--dosbox")
    parser.add_argument("--bin")
    parser.add_argument("--linux-bin")
    parser.add_argument("--stand-in")
    parser.add_argument("--modules")
    parser.add_argument("--nasm")
    options = parser.parse_args()
    if options.list:
        print(";".join(["runtime", "handlers", "out_of_memory", "output_dirs"] + list(EXTMEND_CASES) + list(PATROL_CASES)))
        return
    if options.case == "runtime":
        runtime(options)
    elif options.case == "handlers":
        handlers(options)
    elif options.case == "out_of_memory":
        out_of_memory(options)
    elif options.case == "output_dirs":
        output_dirs(options)
    elif options.case in EXTMEND_CASES:
        extmend(options, options.case)
    elif options.case in PATROL_CASES:
        patrol(options, options.case)
    else:
        sys.exit("e2e.py: no case %r" % options.case)
    print("%s: %s" % (options.case, "failed" if failures else "passed"))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

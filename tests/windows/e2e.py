#!/usr/bin/python3
"""End-to-end runs of the Windows programs under Wine, one scenario a call.

  e2e.py SCENARIO --wine WINE64 --setarch SETARCH --bin DIR
                  [--native-extmend FILE] [--modules DIR] [--demo DIR]
                  [--server FILE]

Scenarios:
  patrol     webpatrol.exe patrols the demo board on a loopback server
             through the Windows httpget.exe, stores its pages, runs the end
             command through cmd.exe and writes LASTNO back; a second patrol
             finds nothing unread
  extmend    extmend.exe lists and renames NASM-built modules: the same
             listing and exactly the module and backup bytes that the Linux
             extmend writes
  httpget    the Windows httpget.exe (WinHTTP) against the loopback test
             server: the order file's GET and POST, redirects, content
             decoding, retries and every failure with its exit code, whole
             pages only
  console    the console gets the Japanese messages readably whether its
             code page is 932 (a Japanese locale) or another (WriteConsoleW),
             and a pipe gets the Shift-JIS bytes

The caller's environment names the Wine prefix (WINEPREFIX); a Japanese
locale (LANG=ja_JP.UTF-8) gives Wine code page 932. Wine starts each
program through setarch with the address space unrandomized, as the other
Windows tests do (tests/windows/CMakeLists.txt says why). Prints one
closing line "N passed, N failed" and exits non-zero on any failure.
"""

import argparse
import gzip
import os
import pty
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

failures = []
passed = 0


def check(condition, what):
    global passed
    if condition:
        passed += 1
    else:
        failures.append(what)
        print("FAILED: " + what, file=sys.stderr)


def windows_path(path):
    """The path of this machine's file as Wine sees it: drive Z: is /."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine_command(options, args):
    """The command line that starts a Windows program under Wine."""
    return [options.setarch, "--addr-no-randomize", options.wine] + args


def wine(options, args, cwd, env=None, timeout=120):
    run_env = dict(os.environ)
    run_env.update(env or {})
    return subprocess.run(wine_command(options, args), cwd=cwd, env=run_env, capture_output=True, timeout=timeout)


def sjis(text):
    return text.encode("cp932")


def patrol(options):
    scratch = tempfile.mkdtemp(prefix="wine-patrol.")
    server = subprocess.Popen(
        ["/usr/bin/python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
         os.path.join(options.demo, "board"), "0"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        line = server.stdout.readline()
        port = re.search(r"port (\d+)", line).group(1)
        os.makedirs(os.path.join(scratch, "patrol"))
        os.makedirs(os.path.join(scratch, "temp"))
        with open(os.path.join(options.demo, "webpatrol.INI"), "rb") as demo:
            config = demo.read().replace(b"PORT", port.encode())
        with open(os.path.join(scratch, "patrol", "webpatrol.INI"), "wb") as ini:
            ini.write(config)
        # httpget.exe is found along PATH, from a short directory: webpatrol
        # passes over helper paths longer than a DOS path may be, and the
        # build's own may be longer.
        os.makedirs(os.path.join(scratch, "bin"))
        shutil.copy(os.path.join(options.bin, "httpget.exe"), os.path.join(scratch, "bin"))
        # Wine takes TEMP from its registry, not from this environment: the
        # work directory is set in the command interpreter that starts the
        # patrol.
        command = "set TEMP=%s&& set PATH=%s;%%PATH%%&& %s 1" % (
            windows_path(os.path.join(scratch, "temp")), windows_path(os.path.join(scratch, "bin")),
            windows_path(os.path.join(options.bin, "webpatrol.exe")))
        first = wine(options, ["cmd.exe", "/c", command], os.path.join(scratch, "patrol"))
        check(first.returncode == 0, "the patrol ends with 0 (%d): %r" % (first.returncode, first.stderr[-400:]))
        log = os.path.join(scratch, "patrol", "LOG")
        pages = sorted(os.listdir(log)) if os.path.isdir(log) else []
        check(pages == ["demo%04d.htm" % n for n in range(1, 6)], "pages 1 to 5 are stored: %r" % pages)
        for n in range(1, 6):
            if os.path.exists(os.path.join(log, "demo%04d.htm" % n)):
                with open(os.path.join(log, "demo%04d.htm" % n), "rb") as page, \
                        open(os.path.join(options.demo, "board", "%d.html" % n), "rb") as served:
                    check(page.read() == served.read(), "page %d is stored as the server sent it" % n)
        with open(os.path.join(scratch, "patrol", "webpatrol.INI"), "rb") as ini:
            written = ini.read()
        check(re.search(rb"\r\nLASTNO *= *5\r\n", written) is not None, "LASTNO 5 is written back: %r" % written[-300:])
        check(os.path.exists(os.path.join(scratch, "patrol", "webpatrol.BAK")), "the previous file is kept as .BAK")
        check(b"stored message 5" in first.stdout, "the end command ran through cmd.exe: %r" % first.stdout[-200:])
        check(sjis("5 件の未読メッセージがあります") in first.stderr, "the count of unread messages is told")
        left = os.listdir(os.path.join(scratch, "temp"))
        check(left in ([], ["_LOCK_.$$$"]), "no work file is left in TEMP, the lock file apart: %r" % left)
        second = wine(options, ["cmd.exe", "/c", command], os.path.join(scratch, "patrol"))
        check(second.returncode == 0 and sjis("未読メッセージはありませんでした") in second.stderr,
              "a second patrol finds nothing unread")
    finally:
        server.kill()
        server.wait()
        shutil.rmtree(scratch, ignore_errors=True)


def extmend(options):
    scratch = tempfile.mkdtemp(prefix="wine-extmend.")
    try:
        # The patterns in UTF-8 for Wine, which hands them to the program in
        # the code page 932; in Shift-JIS for the Linux program.
        # Whether a run renames (and so keeps a backup) is known beforehand.
        # The last run's Windows has another code page than 932: the
        # arguments are Shift-JIS all the same.
        runs = [
            ("externs_and_publics", [], False, "ja_JP.UTF-8"),
            ("externs_and_publics", ["^_", "=X*_"], True, "ja_JP.UTF-8"),
            ("long_names", ["=*_with_a_suffix_that_makes_it_long"], False, "ja_JP.UTF-8"),  # too long a name
            ("sjis_names", ["シフト"], False, "ja_JP.UTF-8"),
            ("sjis_names", ["公開", "=_*"], True, "ja_JP.UTF-8"),
            ("sjis_names", ["!^_", "=前_*"], True, "ja_JP.UTF-8"),
            ("sjis_names", ["!^_", "=前_*"], True, "C.UTF-8"),
        ]
        for index, (module, args, renames, lang) in enumerate(runs):
            label = "%d %s %s (%s)" % (index, module, " ".join(args), lang)
            for side in ("windows", "linux"):
                os.makedirs(os.path.join(scratch, side, str(index)))
                shutil.copy(os.path.join(options.modules, module + ".obj"), os.path.join(scratch, side, str(index)))
            windows = wine(options, [os.path.join(options.bin, "extmend.exe"), module + ".obj"] + args,
                           os.path.join(scratch, "windows", str(index)), {"LANG": lang})
            linux = subprocess.run([options.native_extmend, module + ".obj"] + [a.encode("cp932") for a in args],
                                   cwd=os.path.join(scratch, "linux", str(index)), capture_output=True,
                                   env={"LC_ALL": "C", "PATH": "/usr/bin:/bin"})
            check(windows.returncode == linux.returncode,
                  "%s: exit %d as on Linux (%d): %r" % (label, windows.returncode, linux.returncode, windows.stderr[-300:]))
            check(os.path.exists(os.path.join(scratch, "windows", str(index), module + ".ob_")) == renames,
                  "%s: a backup exactly when names were renamed" % label)
            check(windows.stdout == linux.stdout.replace(b"\n", b"\r\n"),
                  "%s: the listing of Linux, with CR LF: %r" % (label, windows.stdout[-300:]))
            for suffix in (".obj", ".ob_"):
                mine = os.path.join(scratch, "windows", str(index), module + suffix)
                theirs = os.path.join(scratch, "linux", str(index), module + suffix)
                same = os.path.exists(mine) == os.path.exists(theirs) and (
                    not os.path.exists(mine) or open(mine, "rb").read() == open(theirs, "rb").read())
                check(same, "%s: %s%s holds the bytes the Linux extmend writes" % (label, module, suffix))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def httpget(options):
    scratch = tempfile.mkdtemp(prefix="wine-httpget.")
    root = os.path.join(scratch, "root")
    os.makedirs(root)
    known = b"".join(b"line %d of a known text\n" % i for i in range(400))
    coded = gzip.compress(known)
    with open(os.path.join(root, "known.gz"), "wb") as f:
        f.write(coded)
    with open(os.path.join(root, "index.html"), "wb") as f:
        f.write(b"<html>" + b"x" * 500 + b"</html>\n")
    server = subprocess.Popen(["/usr/bin/python3", "-u", options.server, "--root", root],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        port = int(server.stdout.readline())
        url = "http://127.0.0.1:%d" % port
        closed = socket.socket()
        closed.bind(("127.0.0.1", 0))
        closed_url = "http://127.0.0.1:%d/" % closed.getsockname()[1]
        work = os.path.join(scratch, "work")
        os.makedirs(work)
        with open(os.path.join(work, "head.txt"), "wb") as f:
            f.write(b"Content-Type: application/x-www-form-urlencoded\r\n")
        with open(os.path.join(work, "body.txt"), "wb") as f:
            f.write(b"no=5")
        quick = {"HTTPGET_RETRIES": "0"}
        cut = "/coded/known.gz?coding=gzip&cut=%d&framing=length" % (len(coded) // 2)
        # (label, URI, POST?, settings, exit code, page bytes or a part of them; None: no page)
        cases = [
            ("GET", url + "/board/index.html", False, {}, 0, b"<html>" + b"x" * 500),
            ("POST", url + "/echo", True, {}, 0, b"POST /echo HTTP/1.1"),
            ("POST entity", url + "/echo", True, {}, 0, b"\n\nno=5"),
            ("redirects", url + "/redirect/3", False, {}, 0, b"landed\n"),
            ("cookies across redirects", url + "/cookie/set", False, {}, 0, b"visit=57"),
            ("gzip decoded", url + "/gzip", False, {}, 0, known),
            ("redirect loop", url + "/loop", False, {"HTTPGET_MAX_REDIRECTS": "3"}, 8, None),
            ("no redirect followed", url + "/redirect/1", False, {"HTTPGET_MAX_REDIRECTS": "0"}, 0, b"moved\n"),
            ("connection refused", closed_url, False, quick, 4, None),
            ("cut short", url + "/short", False, quick, 6, None),
            ("gzip stream cut", url + cut, False, quick, 11, None),
            ("gzip cut before its first byte", url + "/coded/known.gz?coding=gzip&cut=0&framing=close", False,
             quick, 11, None),
            ("deflate cut before its first byte", url + "/coded/known.gz?coding=deflate&cut=0&framing=close", False,
             quick, 11, None),
            ("gzip body framed empty", url + "/coded/known.gz?coding=gzip&cut=0&framing=length", False, quick, 0, b""),
            ("try again, then served", url + "/try-again/a?status=503&times=1", False,
             {"HTTPGET_RETRY_WAIT": "0"}, 0, b"served at try 2"),
            ("try again throughout", url + "/try-again/b?status=503&times=9", False,
             {"HTTPGET_RETRIES": "1", "HTTPGET_RETRY_WAIT": "0"}, 10, None),
            ("too large", url + "/board/index.html", False, {"HTTPGET_MAX_SIZE": "100"}, 12, None),
            ("stalled", url + "/drip", False, dict(quick, HTTPGET_STALL_TIME="1", HTTPGET_STALL_SPEED="50"), 13, None),
            ("timed out", url + "/stall", False, dict(quick, HTTPGET_TIMEOUT="1", HTTPGET_STALL_TIME="0"), 5, None),
            ("CA bundle", url + "/board/index.html", False, {"HTTPGET_CA_BUNDLE": windows_path(os.path.join(work, "head.txt"))}, 1, None),
        ]
        for index, (label, uri, post, settings, code, page) in enumerate(cases):
            label = "%d %s" % (index, label)
            page_path = os.path.join(work, "page%d.htm" % index)
            lines = ["Method: " + ("POST" if post else "GET")]
            if post:
                lines += ["Request-Entity-Header: " + windows_path(os.path.join(work, "head.txt")),
                          "Request-Entity-Body: " + windows_path(os.path.join(work, "body.txt"))]
            lines += ["Response-Header: " + windows_path(os.path.join(work, "head%d.txt" % index)),
                      "Response-Entity-Body: " + windows_path(page_path), "URI: " + uri]
            order = os.path.join(work, "order%d.txt" % index)
            with open(order, "wb") as f:
                f.write("".join(line + "\r\n" for line in lines).encode())
            run = wine(options, [os.path.join(options.bin, "httpget.exe"), "@" + windows_path(order)], work, settings)
            check(run.returncode == code, "%s: exit %d (%d): %r" % (label, code, run.returncode, run.stderr[-300:]))
            check(code == 0 or run.stderr.startswith(b"httpget.exe: "), "%s: the reason on standard error" % label)
            stored = open(page_path, "rb").read() if os.path.exists(page_path) else None
            check((stored is None) == (page is None) and (page is None or page in stored),
                  "%s: the page as expected: %r" % (label, (stored or b"")[:200]))
        leftovers = [name for name in os.listdir(work) if ".~" in name]
        check(leftovers == [], "no temporary file is left: %r" % leftovers)
    finally:
        server.stdin.close()
        server.wait()
        shutil.rmtree(scratch, ignore_errors=True)


def on_terminal(options, args, cwd, lang):
    """Runs a program under Wine on a pseudo-terminal, so that its standard
    streams are Wine's console: what the terminal showed, as text."""
    env = dict(os.environ, LANG=lang)
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.execve(options.setarch, wine_command(options, args), env)
    shown = b""
    deadline = time.time() + 60
    while time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 1)
        if not ready:
            continue
        try:
            data = os.read(fd, 4096)
        except OSError:
            break
        if not data:
            break
        shown += data
    if time.time() >= deadline:
        os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(fd)
    # The console's cursor and line controls are not text.
    return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown).decode("utf-8", "replace")


def console(options):
    scratch = tempfile.mkdtemp(prefix="wine-console.")
    try:
        webpatrol = os.path.join(options.bin, "webpatrol.exe")
        banner = "Web 掲示板自動巡回ツール"
        missing = "設定ファイルが見つかりません"
        for lang, kind in (("ja_JP.UTF-8", "code page 932"), ("C.UTF-8", "another code page")):
            shown = on_terminal(options, [webpatrol, "1"], scratch, lang)
            check(banner in shown and missing in shown, "a console of %s shows the messages: %r" % (kind, shown[-300:]))
        piped = wine(options, [webpatrol, "1"], scratch)
        check(piped.returncode == 1, "no configuration file: exit 1 (%d)" % piped.returncode)
        check(piped.stderr.startswith(sjis(banner)) and sjis(missing + "！\r\n") in piped.stderr,
              "a pipe gets the Shift-JIS bytes with CR LF: %r" % piped.stderr[-200:])
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=["patrol", "extmend", "httpget", "console"])
    parser.add_argument("--wine", required=True)
    parser.add_argument("--setarch", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--native-extmend")
    parser.add_argument("--modules")
    parser.add_argument("--demo")
    parser.add_argument("--server")
    options = parser.parse_args()
    globals()[options.scenario](options)
    print("%d passed, %d failed" % (passed, len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

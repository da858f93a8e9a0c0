#!/usr/bin/python3
"""A loopback HTTP server for the tests of httpget.exe and webpatrol.

Binds 127.0.0.1 on a free port, prints the port on its first output line and
serves until its standard input closes (so it never outlives the test that
started it).

Routes:
  /board/index.html, /board/index.cgi (GET or POST)  ROOT/index.html
  /board/post-only.cgi            ROOT/index.html to a POST, 405 to a GET
  /board/msg.cgi?no=N (GET), /board/read.cgi (POST, body no=N)
                                  ROOT/N.html, the board's message N
  /board/<name>                   ROOT/<name>
  /echo                           the request as text: request line, header
                                  lines, a blank line, the body
  /status/<code>                  that status with a short body
  /redirect/<n>                   302 to /redirect/<n-1>; /redirect/0 is a page
  /moved/<path>                   302 to /<path>, as a board that moved
  /loop                           302 to itself
  /gzip, /chunked                 a known text, gzip-coded or chunked
  /stall                          reads the request and never answers
  /short                          promises 1000 bytes, sends half and closes
  /slow                           promises 200000 bytes, sends half, stalls
  /coded/<name>?coding=C&cut=N&framing=F&status=S
                                  ROOT/<name> (already coded by the test) as
                                  Content-Encoding C, only its first N bytes
                                  when cut is given, framed by F: length (a
                                  Content-Length of what is sent), chunked, or
                                  close (the connection's end), with status S
                                  (200)
  /try-again/<key>?status=S&times=N&after=A
                                  status S (with Retry-After: A when given) to
                                  the first N requests for the key, then a page
  /drip                           promises 100 bytes and sends one a second
  /endless                        a chunked body that never ends
  /cookie/set                     sets a cookie and redirects to /cookie/check
  /cookie/check                   the request's Cookie header as the body

Board options: --missing N answers 404 for message N; --die-at N sends half
of message N and then the server ends, as a server that goes away; --stall-at
N sends half of message N and stalls; --cut-gzip-at N sends message N
gzip-coded, its stream cut in half, under a Content-Length that fits what
is sent; --busy-at N:K answers 503 to the first K requests for message N.
--log FILE appends one line per request: method, path, Content-Type (- when
none) and body. --tls CERT KEY serves HTTPS with that certificate.

Loops that write (drip, endless) end when the client goes or after 60 s.
"""

import argparse
import gzip
import http.server
import os
import re
import sys
import threading
import time
import urllib.parse

KNOWN_TEXT = b"".join(b"line %d of a known text\n" % i for i in range(400))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=".")
    parser.add_argument("--log")
    parser.add_argument("--missing", type=int, action="append", default=[])
    parser.add_argument("--die-at", type=int)
    parser.add_argument("--stall-at", type=int)
    parser.add_argument("--cut-gzip-at", type=int)
    parser.add_argument("--busy-at")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    options = parser.parse_args()
    log_lock = threading.Lock()
    asked = {}  # requests so far per try-again key
    busy_number, busy_times = (int(x) for x in options.busy_at.split(":")) if options.busy_at else (None, 0)

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, format, *args):
            pass

        def do_GET(self):
            self.handle_request(b"")

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            self.handle_request(self.rfile.read(length))

        def handle_request(self, body):
            # A request through a proxy names the whole URL.
            target = urllib.parse.urlsplit(self.path)
            path, query = target.path, urllib.parse.parse_qs(target.query)
            if options.log:
                with log_lock, open(options.log, "ab") as log:
                    kind = self.headers.get("Content-Type", "-").encode()
                    log.write(b"%s %s %s %s\n" % (self.command.encode(), self.path.encode("latin-1"), kind, body))
            if path == "/echo":
                text = ("%s %s %s\n" % (self.command, self.path, self.request_version)).encode("latin-1")
                text += b"".join(b"%s: %s\n" % (k.encode(), v.encode("latin-1")) for k, v in self.headers.items())
                self.send(200, text + b"\n" + body, "text/plain")
            elif path.startswith("/status/"):
                code = int(path[len("/status/"):])
                self.send(code, b"<html>status %d</html>\n" % code)
            elif path.startswith("/redirect/"):
                left = int(path[len("/redirect/"):])
                if left == 0:
                    self.send(200, b"landed\n", "text/plain")
                else:
                    self.send(302, b"moved\n", "text/plain", [("Location", "/redirect/%d" % (left - 1))])
            elif path.startswith("/moved/"):
                self.send(302, b"moved\n", "text/plain", [("Location", path[len("/moved"):])])
            elif path == "/loop":
                self.send(302, b"again\n", "text/plain", [("Location", "/loop")])
            elif path == "/gzip":
                if "gzip" in self.headers.get("Accept-Encoding", ""):
                    self.send(200, gzip.compress(KNOWN_TEXT), "text/plain", [("Content-Encoding", "gzip")])
                else:
                    self.send(200, KNOWN_TEXT, "text/plain")
            elif path == "/chunked":
                self.send_response(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                for start in range(0, len(KNOWN_TEXT), 1000):
                    piece = KNOWN_TEXT[start:start + 1000]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.write(b"0\r\n\r\n")
            elif path == "/stall":
                self.stall()
            elif path == "/short":
                self.send_partial(b"x" * 1000)
                self.close_connection = True
            elif path == "/slow":
                self.send_partial(b"y" * 200000)
                self.stall()
            elif path.startswith("/coded/"):
                self.coded(path[len("/coded/"):], query)
            elif path.startswith("/try-again/"):
                key = path[len("/try-again/"):]
                with log_lock:
                    asked[key] = asked.get(key, 0) + 1
                    count = asked[key]
                if count <= int(query.get("times", ["1"])[0]):
                    status = int(query.get("status", ["503"])[0])
                    extra = [("Retry-After", query["after"][0])] if "after" in query else []
                    self.send(status, b"<html>try later</html>\n", extra=extra)
                else:
                    self.send(200, b"<html>served at try %d</html>\n" % count)
            elif path == "/drip":
                self.send_response(200)
                self.send_header("Content-Length", "100")
                self.end_headers()
                self.write_for_a_minute(lambda: b"d", 1.0)
            elif path == "/endless":
                self.send_response(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                piece = b"e" * 65536
                self.write_for_a_minute(lambda: b"%x\r\n%s\r\n" % (len(piece), piece), 0)
            elif path == "/cookie/set":
                self.send(302, b"moved\n", "text/plain",
                          [("Location", "/cookie/check"), ("Set-Cookie", "visit=57; Path=/")])
            elif path == "/cookie/check":
                self.send(200, ("Cookie: %s\n" % self.headers.get("Cookie", "-")).encode("latin-1"), "text/plain")
            elif path.startswith("/board/"):
                self.board(path[len("/board/"):], query, body)
            else:
                self.send(404, b"no such route\n", "text/plain")

        def board(self, name, query, body):
            if name in ("index.html", "index.cgi"):
                self.send_file("index.html")
                return
            if name == "post-only.cgi":
                if self.command == "POST":
                    self.send_file("index.html")
                else:
                    self.send(405, b"<html>method not allowed</html>\n", extra=[("Allow", "POST")])
                return
            if name == "msg.cgi":
                number = query.get("no", [""])[0]
            elif name == "read.cgi":
                number = urllib.parse.parse_qs(body.decode("latin-1")).get("no", [""])[0]
            else:
                self.send_file(name)
                return
            if not re.fullmatch(r"[0-9]+", number):
                self.send(400, b"<html>bad number</html>\n")
            elif int(number) in options.missing:
                self.send(404, b"<html>message %s is gone</html>\n" % number.encode())
            elif int(number) == options.die_at:
                self.send_partial(self.page_bytes(number + ".html"))
                os._exit(0)
            elif int(number) == options.stall_at:
                self.send_partial(self.page_bytes(number + ".html"))
                self.stall()
            elif int(number) == options.cut_gzip_at:
                coded = gzip.compress(self.page_bytes(number + ".html"))
                self.send(200, coded[:len(coded) // 2], extra=[("Content-Encoding", "gzip")])
            elif int(number) == busy_number and self.count_busy(number) <= busy_times:
                self.send(503, b"<html>busy</html>\n")
            else:
                self.send_file(number + ".html")

        def count_busy(self, number):
            with log_lock:
                asked["busy " + number] = asked.get("busy " + number, 0) + 1
                return asked["busy " + number]

        def coded(self, name, query):
            data = self.page_bytes(name)
            if "cut" in query:
                data = data[:int(query["cut"][0])]
            framing = query.get("framing", ["length"])[0]
            extra = [("Content-Encoding", query["coding"][0])] if "coding" in query else []
            status = int(query.get("status", ["200"])[0])
            if framing == "length":
                self.send(status, data, "text/html", extra)
                return
            self.send_response(status)
            for header, value in extra:
                self.send_header(header, value)
            if framing == "chunked":
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                for start in range(0, len(data), 1000):
                    piece = data[start:start + 1000]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.write(b"0\r\n\r\n")
            else:
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(data)
                self.close_connection = True

        def write_for_a_minute(self, piece, pause):
            """Writes pieces until the client goes away, for 60 s at most."""
            end = time.monotonic() + 60
            try:
                while time.monotonic() < end:
                    self.wfile.write(piece())
                    self.wfile.flush()
                    time.sleep(pause)
            except OSError:
                pass
            self.close_connection = True

        def page_bytes(self, name):
            with open(os.path.join(options.root, name), "rb") as page:
                return page.read()

        def send_file(self, name):
            if "/" in name or name.startswith(".") or not os.path.isfile(os.path.join(options.root, name)):
                self.send(404, b"<html>not found</html>\n")
            else:
                self.send(200, self.page_bytes(name))

        def send(self, code, body, content_type="text/html; charset=Shift_JIS", extra=()):
            self.send_response(code)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            for name, value in extra:
                self.send_header(name, value)
            # Header and body in one write: two small writes would wait on
            # a delayed acknowledgement.
            self._headers_buffer.extend([b"\r\n", body])
            self.flush_headers()

        def send_partial(self, body):
            """The header promises the whole body; only its first half goes out."""
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=Shift_JIS")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()

        def stall(self):
            time.sleep(120)
            self.close_connection = True

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if options.tls:
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*options.tls)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.buffer.read()  # returns when the test closes the pipe or ends
    os._exit(0)


if __name__ == "__main__":
    main()

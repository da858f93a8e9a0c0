#!/usr/bin/python3
"""Writes a board into DIR: index.html listing messages INDEX..1 (INDEX
defaults to COUNT), and N.html for each message N up to COUNT (a few
kilobytes of Shift-JIS each)."""

import os
import sys


def main():
    directory, count = sys.argv[1], int(sys.argv[2])
    index_lines = int(sys.argv[3]) if len(sys.argv) > 3 else count
    os.makedirs(directory, exist_ok=True)
    lines = ["<html><head><title>ベンチマーク掲示板</title></head><body>", "<ul>"]
    for n in range(index_lines, 0, -1):
        lines.append('<li><a href="msg.cgi?no=%d">記事番号 %d</a> 巡回の速さを測る記事</li>' % (n, n))
    for n in range(count, 0, -1):
        body = ["<html><head><title>記事番号 %d</title></head><body>" % n, "<h2>記事番号 %d</h2>" % n]
        body += ["<p>%d 行目: 表示・能力・ソフトの確認をする本文です。Shift-JIS の二バイト文字が並びます。</p>" % i
                 for i in range(40)]
        body.append("</body></html>")
        with open(os.path.join(directory, "%d.html" % n), "wb") as page:
            page.write("\r\n".join(body).encode("cp932") + b"\r\n")
    lines.append("</ul></body></html>")
    with open(os.path.join(directory, "index.html"), "wb") as index:
        index.write("\r\n".join(lines).encode("cp932") + b"\r\n")


if __name__ == "__main__":
    main()

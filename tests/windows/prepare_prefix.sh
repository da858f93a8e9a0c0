#!/bin/sh
# prepare_prefix.sh WINESERVER PREFIX WINE...: makes the Wine prefix the
# Windows tests run in, once (a prefix that is there already is kept), and
# starts Wine's server in it for the tests that follow; WINE... is the
# command that starts a Wine program, as every test starts one. The server
# stays up for 15 minutes after its last program has ended (or until the
# tests' end stops it), and with it Wine's services, so each test program
# starts in a hundredth of the seconds it takes alone.
set -eu
wineserver=$1
export WINEPREFIX="$2"
shift 2
# A server that an earlier run left in this prefix, whether still going down
# after that run's end or left by a run that was cut off, is ended first, and
# waited for: a server started while the old one still holds the prefix's
# lock gives up at once.
"$wineserver" -k 2> /dev/null || true
"$wineserver" -w
if [ -f "$WINEPREFIX/system.reg" ] && [ -d "$WINEPREFIX/drive_c/windows/system32" ]; then
  echo "Wine prefix $WINEPREFIX is ready"
else
  # Without the .NET and HTML engines, whose installers would ask the
  # network: the programs need neither.
  WINEDLLOVERRIDES="mscoree,mshtml=" "$@" wineboot -i
  # Waits until the prefix is written out.
  "$wineserver" -w
  test -f "$WINEPREFIX/system.reg"
  echo "Wine prefix $WINEPREFIX made"
fi
# The server persists by itself, for 15 minutes after its last program:
# Debian's wineserver command otherwise starts one that ends with its last
# program, whose life then hangs on some program bridging every gap between
# the tests' programs, from the first on. Its output, and that of whatever
# it starts, stays away from the output of any test: the test runner waits
# until every holder of a test's output has gone.
"$wineserver" -p900 < /dev/null > /dev/null 2>&1
# The tests start once Wine is up, not all at once while it comes up.
"$@" cmd.exe /c exit 0 < /dev/null > /dev/null 2>&1

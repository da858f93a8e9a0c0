#!/bin/sh
# prepare_prefix.sh WINE64 PREFIX KEEPER: makes the Wine prefix the Windows
# tests run in, once (a prefix that is there already is kept), and starts
# KEEPER in it, a program that waits 15 minutes (or until the tests' end
# stops Wine). While a program runs, Wine keeps its server and services up,
# so each test program starts in a hundredth of the seconds it takes alone.
set -eu
wine64=$1
export WINEPREFIX="$2"
keeper=$3
if [ -f "$WINEPREFIX/system.reg" ] && [ -d "$WINEPREFIX/drive_c/windows/system32" ]; then
  echo "Wine prefix $WINEPREFIX is ready"
else
  # Without the .NET and HTML engines, whose installers would ask the
  # network: the programs need neither.
  WINEDLLOVERRIDES="mscoree,mshtml=" "$wine64" wineboot -i
  # Waits until the prefix is written out.
  "$(dirname "$wine64")/wineserver" -w
  test -f "$WINEPREFIX/system.reg"
  echo "Wine prefix $WINEPREFIX made"
fi
# Wine's server, and whatever it starts, away from the output of any test:
# the test runner waits until every holder of a test's output has gone.
"$(dirname "$wine64")/wineserver" < /dev/null > /dev/null 2>&1
PROBE_ROLE=keep setsid "$wine64" "$keeper" < /dev/null > /dev/null 2>&1 &
# The tests start once Wine is up, not all at once while it comes up.
"$wine64" cmd.exe /c exit 0 < /dev/null > /dev/null 2>&1

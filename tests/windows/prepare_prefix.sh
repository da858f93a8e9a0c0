#!/bin/sh
# prepare_prefix.sh WINE64 PREFIX: makes the Wine prefix the Windows tests
# run in, once; a prefix that is there already is kept.
set -eu
wine64=$1
export WINEPREFIX="$2"
if [ -f "$WINEPREFIX/system.reg" ] && [ -d "$WINEPREFIX/drive_c/windows/system32" ]; then
  echo "Wine prefix $WINEPREFIX is ready"
  exit 0
fi
"$wine64" wineboot -i
# Waits until the prefix is written out.
"$(dirname "$wine64")/wineserver" -w
test -f "$WINEPREFIX/system.reg"
echo "Wine prefix $WINEPREFIX made"

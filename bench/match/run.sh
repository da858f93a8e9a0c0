#!/usr/bin/env bash
# Prints the matcher's rows of the benchmark table: bench/match/run.sh <release-build-dir>
# With BENCH_QUICK set, one run per figure only checks that it works.
set -euo pipefail
build=${1:?usage: run.sh <release-build-dir>}
exe=$build/bin/bench_match
if [ ! -x "$exe" ]; then
  echo "| scan a Shift-JIS index page | not built (needs libonig-dev, libpcre2-dev) | | |"
  exit 0
fi
if [ -n "${BENCH_QUICK:-}" ]; then runs=1; else runs=9; fi
"$exe" "$runs"

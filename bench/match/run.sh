#!/usr/bin/env bash
# Prints the matcher's rows of the benchmark table: bench/match/run.sh <release-build-dir>
# With BENCH_QUICK set, one round per figure only checks that it works.
set -euo pipefail
build=${1:?usage: run.sh <release-build-dir>}
exe=$build/bin/bench_match
if [ ! -x "$exe" ]; then
  echo "| the matcher against Oniguruma and PCRE2 | not built (needs libonig-dev, libpcre2-dev) | | |"
  exit 0
fi
if [ -n "${BENCH_QUICK:-}" ]; then rounds=1; else rounds=9; fi
"$exe" "$rounds"

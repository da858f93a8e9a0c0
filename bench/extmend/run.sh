#!/usr/bin/env bash
# extmend on a large generated module (120,000 names in EXTDEF and PUBDEF
# records), next to a plain copy of the same file, the floor for a tool
# that reads and writes it whole. Prints two table rows; figures are
# medians over several runs, in milliseconds.
#   bench/extmend/run.sh <release-build-dir>
set -euo pipefail
build=${1:?usage: run.sh <release-build-dir>}
bin=$build/bin
names=120000
runs=25
if [ -n "${BENCH_QUICK:-}" ]; then names=1000; runs=2; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/make_bench_module" "$work/big.obj" "$names"
cd "$work"
export LC_ALL=C

# Median wall time in milliseconds of a command, by hyperfine; `prepare`
# runs before each timing (not counted).
median_ms() {
  local prepare=$1 command=$2
  hyperfine -N --style none --warmup 3 --runs "$runs" --prepare "$prepare" \
    --export-json "$work/t.json" "$command" > /dev/null 2>&1
  python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"][0]; print("%.2f" % (r["median"]*1000))' "$work/t.json"
}

row() {
  local workload=$1 ours=$2 peer=$3
  python3 -c 'import sys; w,a,b=sys.argv[1],float(sys.argv[2]),float(sys.argv[3]); print("| %s | extmend %.2f ms | cp %.2f ms | %.2f |" % (w,a,b,a/b))' \
    "$workload" "$ours" "$peer"
}

# Each rename starts from the unedited module and no backup, as each copy
# starts with no file at its destination.
printf 'cp big.obj work.obj && rm -f work.ob_\n' > fresh.sh
fresh="bash fresh.sh"
copy=$(median_ms "rm -f copy.obj" "cp big.obj copy.obj")
list=$(median_ms true "$bin/extmend big.obj")
row "list every name of a $names-name object module (stdout to /dev/null)" "$list" "$copy"
rename=$(median_ms "$fresh" "$bin/extmend work.obj =P_*")
row "rename every name of a $names-name object module with a prefix" "$rename" "$copy"

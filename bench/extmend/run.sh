#!/usr/bin/env bash
# extmend on large generated modules (names in EXTDEF and PUBDEF records of
# about 1 KB, as assemblers write them), each workload next to its peer on
# the same file in the same run, in turn (A B A B, by time_turns):
#   listing, with the default pattern and with a real one (^_ext, which the
#     matcher decides), against a plain copy (cp), the floor for a tool that
#     reads the file whole;
#   renaming with a prefix, with both patterns, against a copy flushed to
#     the disk (dd bs=1M conv=fsync), the floor for a durable rewrite: the
#     edited module is on the disk before it takes the module's place.
# Prints table rows for 1,000, 120,000 and 1,000,000 names; figures are
# medians in milliseconds, the ratio the median of the ratios pair by pair.
#   bench/extmend/run.sh <release-build-dir>   (BENCH_QUICK=1: 1,000 names, two runs)
set -euo pipefail
build=${1:?usage: run.sh <release-build-dir>}
bin=$build/bin
sizes="1000 120000 1000000"
runs=25
if [ -n "${BENCH_QUICK:-}" ]; then sizes=1000; runs=2; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export LC_ALL=C

# | workload | extmend | peer | ratio |, from time_turns' three figures.
row() {
  local workload=$1 peer=$2 figures=$3
  set -- $figures
  printf '| %s | extmend %s ms | %s %s ms | %s |\n' "$workload" "$1" "$peer" "$2" "$3"
}

for names in $sizes; do
  "$bin/make_bench_module" module.obj "$names"
  size=$(($(wc -c < module.obj) / 1024))
  what="$names-name module ($size KB)"
  # Each rename starts from the unedited module and no backup, as each copy
  # starts with no file at its destination.
  fresh="cp module.obj work.obj && rm -f work.ob_"
  for pattern in "" "^_ext"; do
    shown=${pattern:-the default pattern}
    row "list the names of a $what, $shown (output to /dev/null)" cp \
      "$("$bin/time_turns" "$runs" true "$bin/extmend module.obj $pattern" \
           "rm -f copy.obj" "cp module.obj copy.obj")"
  done
  for pattern in "" "^_ext"; do
    shown=${pattern:-the default pattern}
    row "rename the names of a $what, $shown, with a prefix" "dd bs=1M conv=fsync" \
      "$("$bin/time_turns" "$runs" "$fresh" "$bin/extmend work.obj $pattern =P_*" \
           "rm -f copy.obj" "dd if=module.obj of=copy.obj bs=1M conv=fsync")"
  done
done

#!/usr/bin/env bash
# Patrol a board of 1,000 unread messages on a loopback HTTP server with
# webpatrol and the real httpget.exe, next to a shell loop that runs curl once
# per message page against the same server and pages. Prints one table row:
# the median wall time of each over several runs (seconds) and their ratio.
#   bench/patrol/run.sh <release-build-dir>    (BENCH_QUICK=1: a short check)
set -euo pipefail
build=$(cd "${1:?usage: run.sh <release-build-dir>}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
count=1000
runs=5
if [ -n "${BENCH_QUICK:-}" ]; then count=20; runs=1; fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-patrol.XXXXXX")
server=
cleanup() {
  exec 3>&- 2> /dev/null || true  # the server ends when its input closes
  if [ -n "$server" ]; then wait "$server" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

python3 "$here/make_board.py" "$work/board" "$count"
mkfifo "$work/server.in"
python3 -u "$top/tests/support/http_server.py" --root "$work/board" < "$work/server.in" > "$work/server.out" &
server=$!
exec 3> "$work/server.in"
port=
for _ in $(seq 100); do
  port=$(head -n 1 "$work/server.out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "bench/patrol: the server did not start" >&2; exit 1; }
base="http://127.0.0.1:$port/board"

mkdir -p "$work/bin" "$work/temp" "$work/user"
ln -s "$build/bin/httpget.exe" "$work/bin/httpget.exe"
key=$(printf '記事番号' | iconv -f UTF-8 -t CP932)  # the index lines read 記事番号 N
printf '%s\r\n' "@1 bench" "URL = $base/index.html" "MAXNO_KEY = $key" \
  "REQUEST_URL = $base/msg.cgi?no=%%%" "OUTDIR = LOG" "LASTNO = 0" "READMAX = $count" > "$work/webpatrol.INI"

now() { date +%s%N; }

patrol_once() {
  rm -rf "$work/user/LOG"
  cp "$work/webpatrol.INI" "$work/user/webpatrol.INI"
  local start end
  start=$(now)
  (cd "$work/user" && env -i LC_ALL=C HOME="$work" TEMP="$work/temp" PATH="$work/bin:/usr/bin:/bin" \
    "$build/bin/webpatrol" 1 > /dev/null 2>&1)
  end=$(now)
  local stored
  stored=$(ls "$work/user/LOG" | wc -l)
  [ "$stored" = "$count" ] || { echo "bench/patrol: webpatrol stored $stored of $count pages" >&2; exit 1; }
  echo $((end - start))
}

curl_once() {
  rm -rf "$work/curl"
  mkdir "$work/curl"
  local start end n name
  start=$(now)
  for ((n = 1; n <= count; n++)); do
    printf -v name '%08d.htm' "$n"
    curl -s -o "$work/curl/$name" "$base/msg.cgi?no=$n"
  done
  end=$(now)
  echo $((end - start))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

patrol_times=()
curl_times=()
for ((i = 0; i < runs; i++)); do
  patrol_times+=("$(patrol_once)")
  curl_times+=("$(curl_once)")
done
cmp -s "$work/user/LOG/$(printf '%08d' "$count").htm" "$work/board/$count.html" \
  || { echo "bench/patrol: a stored page differs from the served one" >&2; exit 1; }

ours=$(printf '%s\n' "${patrol_times[@]}" | median)
peer=$(printf '%s\n' "${curl_times[@]}" | median)
awk -v ours="$ours" -v peer="$peer" -v count="$count" -v runs="$runs" 'BEGIN {
  printf "| patrol a board of %d unread messages on loopback (median of %d, seconds) | webpatrol + httpget.exe: %.2f s | shell loop, curl once per page: %.2f s | %.2f |\n",
    count, runs, ours / 1e9, peer / 1e9, ours / peer
}'

#!/usr/bin/env bash
# webpatrol with the real httpget.exe against a loopback HTTP server, next to
# what a user would run instead, on the same server and pages, in one run,
# A B A B. Prints one table row per workload: the median wall time of each
# side and the median of the pairs' ratios.
#   patrol   a board of 1,000 unread messages; peers: shell loops running,
#            once per message page, curl -s -o FILE URL, and fetch_one URL
#            FILE, the smallest fetcher on the same system libcurl
#   survey   the highest number on an index page of 10,000 lines, nothing
#            unread; peer: curl -s URL | grep -o | sort -n | tail -n 1
#   version  200 runs of httpget.exe --version; peer: curl --version
#   bench/patrol/run.sh <release-build-dir>    (BENCH_QUICK=1: a short check;
#                                               BENCH_VERBOSE=1: every round's times)
set -euo pipefail
build=$(cd "${1:?usage: run.sh <release-build-dir>}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
count=1000 index_lines=10000 patrol_rounds=5 survey_pairs=31 version_runs=200 version_pairs=11
if [ -n "${BENCH_QUICK:-}" ]; then count=20 index_lines=200 patrol_rounds=1 survey_pairs=3 version_runs=5 version_pairs=1; fi
# Both sides see the same plain environment: no proxy, no httpget.exe settings.
unset http_proxy https_proxy all_proxy no_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY NO_PROXY
for v in $(compgen -e HTTPGET_ || true); do unset "$v"; done

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-patrol.XXXXXX")
server=
cleanup() {
  exec 3>&- 2> /dev/null || true  # the server ends when its input closes
  if [ -n "$server" ]; then wait "$server" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

python3 "$here/make_board.py" "$work/board" "$count" "$index_lines"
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
board_ini() {  # LASTNO READMAX
  printf '%s\r\n' "@1 bench" "URL = $base/index.html" "MAXNO_KEY = $key" \
    "REQUEST_URL = $base/msg.cgi?no=%%%" "OUTDIR = LOG" "LASTNO = $1" "READMAX = $2"
}
board_ini 0 "$count" > "$work/patrol.INI"
board_ini "$index_lines" 0 > "$work/survey.INI"

now() { date +%s%N; }
webpatrol() {
  (cd "$work/user" && LC_ALL=C HOME="$work" TEMP="$work/temp" PATH="$work/bin:/usr/bin:/bin" "$build/bin/webpatrol" 1)
}

patrol_once() {
  rm -rf "$work/user/LOG"
  cp "$work/patrol.INI" "$work/user/webpatrol.INI"
  local start end
  start=$(now)
  webpatrol > /dev/null 2>&1
  end=$(now)
  local stored
  stored=$(ls "$work/user/LOG" | wc -l)
  [ "$stored" = "$count" ] || { echo "bench/patrol: webpatrol stored $stored of $count pages" >&2; exit 1; }
  echo $((end - start))
}

# loop_once FETCHER...: the page loop a user would write, FETCHER FILE URL
# once per page.
loop_once() {
  rm -rf "$work/loop"
  mkdir "$work/loop"
  local start end n name
  start=$(now)
  for ((n = 1; n <= count; n++)); do
    printf -v name '%08d.htm' "$n"
    "$@" "$work/loop/$name" "$base/msg.cgi?no=$n"
  done
  end=$(now)
  echo $((end - start))
}
fetch_one() { "$build/bin/fetch_one" "$2" "$1"; }
curl_loop_once() { loop_once curl -s -o; }
fetch_one_loop_once() { loop_once fetch_one; }

survey_once() {
  cp "$work/survey.INI" "$work/user/webpatrol.INI"
  local start end
  start=$(now)
  webpatrol 2> "$work/survey.err" > /dev/null
  end=$(now)
  echo $((end - start))
}

pipeline_once() {
  local start end
  start=$(now)
  LC_ALL=C curl -s "$base/index.html" | LC_ALL=C grep -o "$key [0-9]*" | LC_ALL=C sort -k 2 -n | tail -n 1 \
    > "$work/pipeline.out"
  end=$(now)
  echo $((end - start))
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio_of() { awk -v x="$1" -v y="$2" 'BEGIN { printf "%.4f", x / y }'; }

# rounds N A B...: N rounds, each running A and then every B once; sets ours
# (A's median nanoseconds), and for every B in turn peers[k] (its median)
# and ratios[k] (the median of the rounds' ratios A / B).
rounds() {
  local n=$1 a=$2 i k x y times=()
  shift 2
  local peer_times=() peer_ratios=()
  for ((i = 0; i < n; i++)); do
    x=$($a)
    times+=("$x")
    for ((k = 0; k < $#; k++)); do
      y=$(${@:k+1:1})
      peer_times[k]+="$y"$'\n'
      peer_ratios[k]+="$(ratio_of "$x" "$y")"$'\n'
      [ -z "${BENCH_VERBOSE:-}" ] || echo "round $i: $a $x ns, ${@:k+1:1} $y ns" >&2
    done
  done
  ours=$(printf '%s\n' "${times[@]}" | median)
  peers=() ratios=()
  for ((k = 0; k < $#; k++)); do
    peers[k]=$(printf '%s' "${peer_times[k]}" | median)
    ratios[k]=$(printf '%s' "${peer_ratios[k]}" | median)
  done
}
# pairs N A B: rounds with one peer; sets ours, peer and ratio.
pairs() {
  rounds "$@"
  peer=${peers[0]} ratio=${ratios[0]}
}

rounds "$patrol_rounds" patrol_once curl_loop_once fetch_one_loop_once
cmp -s "$work/user/LOG/$(printf '%08d' "$count").htm" "$work/board/$count.html" \
  || { echo "bench/patrol: a stored page differs from the served one" >&2; exit 1; }
cmp -s "$work/loop/$(printf '%08d' "$count").htm" "$work/board/$count.html" \
  || { echo "bench/patrol: fetch_one's page differs from the served one" >&2; exit 1; }
peer_names=("shell loop, curl once per page" "shell loop, fetch_one once per page")
for k in 0 1; do
  awk -v ours="$ours" -v peer="${peers[k]}" -v ratio="${ratios[k]}" -v count="$count" -v n="$patrol_rounds" -v name="${peer_names[k]}" 'BEGIN {
    printf "| patrol a board of %d unread messages on loopback (median of %d rounds, seconds) | webpatrol + httpget.exe: %.2f s | %s: %.2f s | %.2f |\n",
      count, n, ours / 1e9, name, peer / 1e9, ratio
  }'
done

pairs "$survey_pairs" survey_once pipeline_once
# Both found the highest number: the pipeline printed it, webpatrol found
# nothing unread above it (and says so).
[ "$(cat "$work/pipeline.out")" = "$key $index_lines" ] \
  || { echo "bench/patrol: the pipeline found $(cat "$work/pipeline.out")" >&2; exit 1; }
LC_ALL=C grep -qF "$(printf '未読メッセージはありませんでした' | iconv -f UTF-8 -t CP932)" "$work/survey.err" \
  || { echo "bench/patrol: webpatrol's survey failed" >&2; cat "$work/survey.err" >&2; exit 1; }
awk -v ours="$ours" -v peer="$peer" -v ratio="$ratio" -v lines="$index_lines" -v n="$survey_pairs" 'BEGIN {
  printf "| survey an index page of %d lines on loopback, nothing unread (median of %d pairs, ms) | webpatrol + httpget.exe: %.1f ms | curl, grep, sort, tail: %.1f ms | %.2f |\n",
    lines, n, ours / 1e6, peer / 1e6, ratio
}'

version_once() {  # PROGRAM: version_runs runs of PROGRAM --version
  local start end i
  start=$(now)
  for ((i = 0; i < version_runs; i++)); do "$1" --version > /dev/null; done
  end=$(now)
  echo $((end - start))
}
httpget_version_once() { version_once "$build/bin/httpget.exe"; }
curl_version_once() { version_once curl; }
pairs "$version_pairs" httpget_version_once curl_version_once
awk -v ours="$ours" -v peer="$peer" -v ratio="$ratio" -v runs="$version_runs" -v n="$version_pairs" 'BEGIN {
  printf "| --version, %d runs (median of %d pairs, ms a run) | httpget.exe --version: %.2f ms | curl --version: %.2f ms | %.2f |\n",
    runs, n, ours / runs / 1e6, peer / runs / 1e6, ratio
}'

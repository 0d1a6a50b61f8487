#!/usr/bin/env bash
# Whole-process time and peak memory of one query: morvessa-query next to curl
# fetching the same URL from the same local server, in one run, so that the
# ratios hold however busy the machine is.
#
#  - the sample record, from the stand-in repair server (the URL is the one
#    the client really sent, taken from the server's request log);
#  - result pages of about 10 KB, 1 MB, 10 MB and 100 MB, from
#    bench-page-server, which reads a prepared file once and sends it from memory.
#
# Times by hyperfine, taken in rounds of three runs of each command, one
# command after the other, and summed up over all rounds (mean and median;
# the ratio is morvessa-query / curl). On a virtual machine the processor
# slows down for seconds at a time; hyperfine alone runs all of one command
# before the other, so such a spell falls on one command only and moves the
# ratio by a third. Peak memory (maximum resident set) by /usr/bin/time -v,
# the largest of three runs.
#
# Usage: bench/query-vs-curl.sh [BUILD_DIR] [SIZE...]
#        (default build; sizes in bytes, default 10000 1000000 10000000 100000000)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 1000000 10000000 100000000)
query=$build/tools/morvessa-query
lot=R2611020137
phone=135790

work=$(mktemp -d)
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a server that prints "listening on http://ADDRESS..." first; sets
# $address.
start_server() {
  local log=$1; shift
  "$@" >"$log" &
  servers+=($!)
  for _ in $(seq 100); do
    grep -q '^listening on' "$log" && break
    sleep 0.1
  done
  address=$(sed -n 's|^listening on http://\([0-9.:]*\).*|\1|p' "$log")
  [ -n "$address" ] || { echo "query-vs-curl: $1 did not start" >&2; exit 1; }
}

# Peak resident set in KiB of a command: the largest of three runs.
peak_kib() {
  local peak=0 kib
  for _ in 1 2 3; do
    kib=$(/usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p')
    [ "$kib" -gt "$peak" ] && peak=$kib
  done
  echo "$peak"
}

# Compares the two commands in rounds (see the top); prints one line of the
# summary table.
compare() {
  local name=$1 bytes=$2 runs=$3 url=$4
  local rounds=$(((runs + 2) / 3)) round
  for round in $(seq "$rounds"); do
    echo "$name: round $round of $rounds" >&2
    hyperfine --shell=none --warmup 1 --runs 3 --export-json "$work/round-$round.json" --style none \
      --command-name morvessa-query "$query --server $address $lot $phone" \
      --command-name curl "curl -s -o /dev/null $url" >/dev/null
  done
  local stats query_kib curl_kib
  stats=$(jq -r -s 'def median: sort | .[length / 2 | floor];
    [.[].results[0].times[]] as $query | [.[].results[1].times[]] as $curl
    | [($query | add / length), ($curl | add / length), ($query | median), ($curl | median)] | @tsv' \
    "$work"/round-*.json)
  rm -f "$work"/round-*.json
  query_kib=$(peak_kib "$query" --server "$address" "$lot" "$phone")
  curl_kib=$(peak_kib curl -s -o /dev/null "$url")
  awk -v name="$name" -v bytes="$bytes" -v stats="$stats" -v qk="$query_kib" -v ck="$curl_kib" 'BEGIN {
    split(stats, t, "\t")
    perbyte = bytes > 0 ? sprintf("%.2f", qk * 1024 / bytes) : "-"
    printf "%-14s %10.1f ms %10.1f ms %7.2fx %7.2fx %9.1f MiB %9.1f MiB %8s\n",
      name, t[1] * 1000, t[2] * 1000, t[1] / t[2], t[3] / t[4], qk / 1024, ck / 1024, perbyte
  }'
}

summary=$work/summary.txt
printf "%-14s %13s %13s %8s %8s %13s %13s %8s\n" page morvessa-query curl ratio median "query peak" "curl peak" "B/B" >"$summary"

# The sample record from the stand-in repair server.
start_server "$work/demo.log" "$build/tools/morvessa-demo-server" --port 0 --records tools/demo_server/sample-records.txt
"$query" --server "$address" "$lot" "$phone" >/dev/null
target=$(sed -n 's|^GET \(.*\) -> found$|\1|p' "$work/demo.log" | head -n 1)
[ -n "$target" ] || { echo "query-vs-curl: the query did not reach the record" >&2; exit 1; }
compare "sample record" 0 200 "http://$address$target" >>"$summary"

# Generated pages of growing size. The page server answers every target
# with its file, so both commands ask for the query's own URL.
for size in "${sizes[@]}"; do
  page=$work/page-$size.html
  entries=$("$build/bench/bench-write-page" "$size" "$page")
  bytes=$(stat -c %s "$page")
  start_server "$work/server-$size.log" "$build/bench/bench-page-server" "$page"
  rows=$("$query" --server "$address" "$lot" "$phone" | wc -l)
  [ "$rows" -eq $((entries + 1)) ] || { echo "query-vs-curl: $rows lines for $entries entries" >&2; exit 1; }
  runs=$((size >= 100000000 ? 10 : size >= 10000000 ? 30 : 50))
  label=$(awk -v s="$size" 'BEGIN { if (s >= 1e6) printf "%g MB page", s / 1e6; else printf "%g KB page", s / 1e3 }')
  compare "$label" "$bytes" "$runs" \
    "http://$address$target" >>"$summary"
  kill "${servers[-1]}"; wait "${servers[-1]}" 2>/dev/null || true
  unset 'servers[-1]'
  rm -f "$page"
done

echo
cat "$summary"
echo "(means of all rounds by hyperfine; ratio = morvessa-query / curl, of the means and of the medians; peak = maximum resident set, B/B = query peak per page byte)"

#!/usr/bin/env bash
# The in-process page analysis (GBK page in, rows out) next to node doing the
# same with TextDecoder('gbk') and a V8 regular expression of the progress
# pattern (bench/analysis_node.mjs), on the same generated pages of about
# 10 KB, 1 MB, 10 MB and 100 MB, in one run. Both sides count CPU time.
#
# Then the peak memory (maximum resident set, /usr/bin/time -v) of one
# analysis of the 100 MB page read from a file, per byte of the page: the
# page itself counts one byte per byte.
#
# Usage: bench/analysis-vs-node.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
sizes=(10000 1000000 10000000 100000000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! node -e "process.exit(new TextDecoder('gbk').decode(new Uint8Array([0xd6, 0xd0])) === '\u4e2d' ? 0 : 1)"; then
  echo "analysis-vs-node: this node cannot decode GBK (it needs full ICU)" >&2
  exit 1
fi

# Ours: the AnalysePage benchmark over pages the benchmark makes itself with
# the same generator that writes the files for node.
"$build/bench/page_analysis_bench" --benchmark_filter='BM_AnalysePage/' --benchmark_min_time=1 \
  --benchmark_format=json >"$work/ours.json"

pages=()
for size in "${sizes[@]}"; do
  "$build/bench/bench-write-page" "$size" "$work/page-$size.html" >/dev/null
  pages+=("$work/page-$size.html")
done
node bench/analysis_node.mjs "${pages[@]}" >"$work/node.txt"

printf "%-10s %8s %14s %14s %8s\n" page entries "ours MB/s" "node MB/s" ratio
for size in "${sizes[@]}"; do
  ours=$(jq -r --arg name "BM_AnalysePage/$size" \
    '.benchmarks[] | select(.name == $name) | "\(.bytes_per_second) \(.entries)"' "$work/ours.json")
  theirs=$(grep "page-$size.html" "$work/node.txt")
  awk -v size="$size" -v ours="$ours" -v theirs="$theirs" 'BEGIN {
    split(ours, o, " ")
    n = split(theirs, t, "\t")
    for (i = 1; i <= n; ++i) { split(t[i], kv, "="); v[kv[1]] = kv[2] }
    if (o[2] + 0 != v["entries"] + 0) { printf "entries differ on %s: %d and %d\n", size, o[2], v["entries"]; exit 1 }
    label = size >= 1e6 ? sprintf("%g MB", size / 1e6) : sprintf("%g KB", size / 1e3)
    printf "%-10s %8d %14.1f %14.1f %7.2fx\n", label, o[2], o[1] / 1e6, v["MB/s"], o[1] / 1e6 / v["MB/s"]
  }'
done
echo "(CPU time; ours: page_analysis_bench BM_AnalysePage; node: bench/analysis_node.mjs, median of runs; MB = 10^6 bytes)"

peak_kib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p'
}
page=$work/page-100000000.html
bytes=$(stat -c %s "$page")
ours=$(peak_kib "$build/bench/bench-analyse-file" "$page")
theirs=$(peak_kib node bench/analysis_node.mjs --once "$page")
echo
awk -v b="$bytes" -v o="$ours" -v t="$theirs" 'BEGIN {
  printf "peak memory, 100 MB page: ours %.1f MiB (%.2f B/B), node %.1f MiB (%.2f B/B)\n",
    o / 1024, o * 1024 / b, t / 1024, t * 1024 / b
}'

#!/usr/bin/env bash
# The in-process page analysis (GBK page in, rows out) next to node doing the
# same with TextDecoder('gbk') and a V8 regular expression of the progress
# pattern (bench/analysis_node.mjs), on the same generated pages of about
# 10 KB, 1 MB, 10 MB and 100 MB, in one run, in alternating rounds. Both
# sides count CPU time.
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
pages=()
for size in "${sizes[@]}"; do
  "$build/bench/bench-write-page" "$size" "$work/page-$size.html" >/dev/null
  pages+=("$work/page-$size.html")
done

# Each size is measured in rounds, ours then node. On a virtual machine the
# processor slows down for seconds at a time, and such a spell falls on both
# sides of a round more often than on both sides of a whole run: the ratio
# is the median of the rounds' ratios (and each side's figure the median of
# its rounds).
rounds=5
printf "%-10s %8s %14s %14s %8s\n" page entries "ours MB/s" "node MB/s" ratio
for size in "${sizes[@]}"; do
  : >"$work/rounds.txt"
  for round in $(seq "$rounds"); do
    "$build/bench/page_analysis_bench" --benchmark_filter="^BM_AnalysePage/$size\$" --benchmark_min_time=0.3 \
      --benchmark_format=json >"$work/ours.json"
    node bench/analysis_node.mjs "$work/page-$size.html" >"$work/node.txt"
    ours=$(jq -r '.benchmarks[0] | "\(.bytes_per_second / 1e6) \(.entries)"' "$work/ours.json")
    theirs=$(sed -n 's/.*\tentries=\([0-9]*\)\t.*MB\/s=\([0-9.]*\)$/\2 \1/p' "$work/node.txt")
    echo "$ours $theirs" >>"$work/rounds.txt"
  done
  awk -v size="$size" '
    { ours[NR] = $1; node[NR] = $3; ratio[NR] = $1 / $3
      if ($2 + 0 != $4 + 0) { printf "entries differ on %s: %d and %d\n", size, $2, $4; bad = 1; exit 1 }
      entries = $2 }
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return a[int((n + 1) / 2)]
    }
    END {
      if (bad) exit 1
      label = size >= 1e6 ? sprintf("%g MB", size / 1e6) : sprintf("%g KB", size / 1e3)
      printf "%-10s %8d %14.1f %14.1f %7.2fx\n", label, entries, median(ours, NR), median(node, NR), median(ratio, NR)
    }' "$work/rounds.txt"
done
echo "(CPU time; medians of $rounds rounds, the ratio the median of the rounds' ratios; ours: page_analysis_bench BM_AnalysePage; node: bench/analysis_node.mjs, itself the median of its runs; MB = 10^6 bytes)"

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

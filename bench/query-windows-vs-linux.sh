#!/usr/bin/env bash
# Whole-process time of one query through WinInet: morvessa-query.exe under
# Wine asking the Linux stand-in repair server, next to the Linux client
# asking the same server for the same record, measured with hyperfine in one
# run. The Windows time includes Wine's process start (with a warm
# wineserver), which a real Windows machine does not pay: "--help" of the
# same program, which starts and ends without a query, shows that part.
#
# Usage: bench/query-windows-vs-linux.sh [LINUX_BUILD] [WINDOWS_BUILD]
#        (default: build build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
linux=${1:-build}
windows=${2:-build-windows}

if [ -z "${WINEPREFIX:-}" ]; then
  exec script/wine-session "$0" "$linux" "$windows"
fi

lot=R2611020137
phone=135790
log=$(mktemp)
"$linux/tools/morvessa-demo-server" --port 0 --records tools/demo_server/sample-records.txt >"$log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 50); do
  grep -q '^listening on' "$log" && break
  sleep 0.1
done
address=$(sed -n 's|^listening on http://\([^ ]*\).*|\1|p' "$log")
[ -n "$address" ] || { echo "query-windows-vs-linux: the demo server did not start" >&2; exit 1; }

# Both must find the record before they are timed.
"$linux/tools/morvessa-query" --server "$address" "$lot" "$phone" >/dev/null
cmake/wine-run.sh "$windows/tools/morvessa-query.exe" --server "$address" "$lot" "$phone" >/dev/null

hyperfine --shell=none --warmup 5 --min-runs 30 \
  --command-name "morvessa-query.exe (Wine, WinInet)" \
  "cmake/wine-run.sh $windows/tools/morvessa-query.exe --server $address $lot $phone" \
  --command-name "morvessa-query.exe --help (Wine start alone)" \
  "cmake/wine-run.sh $windows/tools/morvessa-query.exe --help" \
  --command-name "morvessa-query (Linux, libcurl)" "$linux/tools/morvessa-query --server $address $lot $phone"

#!/usr/bin/env bash
# Whole-process time and peak memory of FetchPage for big pages (10 MB and
# 100 MB of GBK text from a local server), next to curl for the same URLs.
#
# Usage: bench/fetch-big-pages.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
driver="$build/bench/fetch_page_driver"
[ -x "$driver" ] || { echo "fetch-big-pages: build the target fetch_page_driver first" >&2; exit 1; }

pages=$(mktemp -d)
python3 - "$pages" <<'PY'
import sys
line = "<tr><td>2026-11-02</td><td>\xd2\xd1\xca\xd5\xb5\xbd\xbb\xfa\xc6\xf7</td></tr>\n".encode("latin-1")
for name, size in (("10mb", 10_000_000), ("100mb", 100_000_000)):
    with open(f"{sys.argv[1]}/{name}.html", "wb") as page:
        page.write((line * (size // len(line) + 1))[:size])
PY
log="$pages/server.log"
python3 -m http.server --bind 127.0.0.1 --directory "$pages" 0 >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$pages"' EXIT
for _ in $(seq 50); do
  grep -q 'port' "$log" && break
  sleep 0.1
done
port=$(sed -n 's|.*port \([0-9]*\).*|\1|p' "$log" | head -n 1)
[ -n "$port" ] || { echo "fetch-big-pages: the page server did not start" >&2; exit 1; }

for name in 10mb 100mb; do
  url="http://127.0.0.1:$port/$name.html"
  echo "== $name"
  for command in "$driver $url" "curl -s -o /dev/null $url"; do
    /usr/bin/time -f "%C: peak RSS %M KiB" $command >/dev/null
  done
  hyperfine --shell=none --warmup 2 --min-runs 10 \
    --command-name FetchPage "$driver $url" --command-name curl "curl -s -o /dev/null $url"
done

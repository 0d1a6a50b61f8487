#!/usr/bin/env bash
# Cold start of the window program up to its window being shown, next to a
# bare Qt Widgets window with the same controls and Chinese labels
# (bench-bare-window), in one hyperfine run on an Xvfb display of its own.
# bench-window-shown starts each program and returns when the X server maps
# its window.
#
# Usage: bench/window-start.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build}")
work=$(mktemp -d)
xvfb=
cleanup() {
  [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
export DISPLAY=:$(head -n 1 "$work/display")

# The program reads its settings beside itself: a copy in an empty directory
# starts without auto-query, as on a first start.
cp "$build/src/gui/morvessa" "$work/morvessa"

hyperfine --shell=none --warmup 5 --min-runs 40 \
  --command-name morvessa "$build/bench/bench-window-shown $work/morvessa" \
  --command-name "bare Qt window" "$build/bench/bench-window-shown $build/bench/bench-bare-window"

#!/usr/bin/env bash
# Takes docs/screenshot-watch.png: the window watching the first sample
# repair, after the stand-in server's records file has gained a progress
# entry; the periodic check has drawn the new row in bold. The check interval
# is shortened to 2 seconds with MORVESSA_WATCH_INTERVAL_S.
# Usage: docs/screenshot-watch.sh [BUILD_DIR]   (default: build)
# Needs Xvfb, xdotool and ImageMagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

source tests/support/x_demo_session.sh
records="$work/records.txt"
cp tools/demo_server/sample-records.txt "$records"
read -r lot phone < <(first_repair "$records")
start_demo_server "$build/tools/morvessa-demo-server" "$records"
start_xvfb 800x500x24
cp "$build/src/gui/morvessa" "$work/morvessa"

MORVESSA_SERVER=127.0.0.1:$port MORVESSA_WATCH_INTERVAL_S=2 QT_QPA_PLATFORM=xcb "$work/morvessa" >/dev/null 2>&1 &
pids+=($!)
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Morvessa\(' | head -n 1)
xdotool windowfocus --sync "$window"
sleep 0.5
# The LOT, the phone, 查询; then on through the list and 选择框1 to 自动刷新.
xdotool type --delay 20 "$lot"
xdotool key Tab
xdotool type --delay 20 "$phone"
xdotool key Tab space
wait_for 10 grep -q "LOT=$lot" "$work/server.log"
sleep 0.5
xdotool key Tab Tab Tab space
sleep 2.5

# The repair's next entry arrives at the server.
sed -i '/^entry: 2026-11-11 11:02:30/a entry: 2026-11-12 09:15:00 | 客户已签收，维修单关闭。' "$records"
wait_for 10 grep -q "reloaded" "$work/server.log"
requests=$(grep -c "LOT=$lot" "$work/server.log")
wait_for 10 bash -c "[ \$(grep -c 'LOT=$lot' '$work/server.log') -gt $requests ]"
sleep 1
import -window "$window" docs/screenshot-watch.png
echo "docs/screenshot-watch.png: LOT $lot, a new entry in bold"

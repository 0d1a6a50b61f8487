#!/usr/bin/env bash
# Takes docs/screenshot.png: the window after a query of the first sample
# repair against the stand-in server, in an Xvfb X server; and
# docs/screenshot-refused.png: the message of the same query when the server
# refuses the connection. The LOT and phone are typed and 查询 is pressed with
# xdotool, as a user would.
# Usage: docs/screenshot.sh [BUILD_DIR]   (default: build)
# Needs Xvfb, xdotool and ImageMagick's import; uses openbox when it is there.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
records=tools/demo_server/sample-records.txt

source tests/support/x_demo_session.sh
read -r lot phone < <(first_repair "$records")
start_demo_server "$build/tools/morvessa-demo-server" "$records"
start_xvfb 800x500x24
# With a window manager the message box shows its caption too.
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
fi

# A copy without a settings file, so that nothing is queried at start-up.
cp "$build/src/gui/morvessa" "$work/morvessa"

# Starts the program asking server $1, types the LOT and phone, presses 查询.
query_at() {
  MORVESSA_SERVER=$1 QT_QPA_PLATFORM=xcb "$work/morvessa" >/dev/null 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Morvessa\(' | head -n 1)
  xdotool windowfocus --sync "$window"
  sleep 0.5
  xdotool type --delay 20 "$lot"
  xdotool key Tab
  xdotool type --delay 20 "$phone"
  xdotool key Tab space
}

query_at "127.0.0.1:$port"
wait_for 10 grep -q "LOT=$lot" "$work/server.log"
sleep 1
import -window "$window" docs/screenshot.png
echo "docs/screenshot.png: LOT $lot, phone $phone"
kill "$program_pid"

# Port 1 on the loopback address: nobody listens there.
query_at "127.0.0.1:1"
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^查询失败$' | head -n 1)
sleep 0.5
import -frame -window "$box" docs/screenshot-refused.png
echo "docs/screenshot-refused.png: the same query, connection refused"

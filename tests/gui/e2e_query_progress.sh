#!/usr/bin/env bash
# End to end on a private session bus (run under dbus-run-session), through
# real X input (xdotool): a query typed into the real program says that it
# runs.
#   1. against a server that answers after 4 s: while the query waits, the
#      summary line reads "正在查询…"; the answer's summary line replaces it;
#   2. against a refused connection: after the "查询失败" message the summary
#      line is empty.
# The summary line is read as a screen reader reads it (AT-SPI). With
# SCREENSHOT.png, the window is photographed while the query waits.
# Usage: e2e_query_progress.sh PROGRAM SLOW_SERVER [SCREENSHOT.png]
# Exits 77 (skipped) when Xvfb, xdotool, the accessibility bus or pyatspi is
# missing.
set -euo pipefail
program=$1
slow_server=$2
screenshot=${3:-}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done

source "$(dirname "$0")/../support/x_demo_session.sh"
source "$(dirname "$0")/atspi_session.sh"

start_xvfb 800x500x24 || fail "Xvfb did not start"
start_atspi_bus || fail "the accessibility bus did not start"
cp "$program" "$work/morvessa"

# Starts the slow server with delay $1 ms; sets port, server_pid, server_log.
start_slow_server() {
  server_log=$work/server-$1.log
  "$slow_server" --delay-ms "$1" >"$server_log" 2>&1 &
  server_pid=$!
  pids+=("$server_pid")
  wait_for 10 grep -q "listening on" "$server_log" || fail "the slow server did not start"
  port=$(sed -n 's|.*listening on http://127\.0\.0\.1:\([0-9]*\).*|\1|p' "$server_log" | head -n 1)
}

# Starts the program against port $1 and types a query; sets program_pid
# and window.
start_and_query() {
  (cd "$work" && MORVESSA_SERVER=127.0.0.1:$1 QT_QPA_PLATFORM=xcb exec "$work/morvessa" >"$work/program.log" 2>&1) &
  program_pid=$!
  pids+=("$program_pid")
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Morvessa\(' | head -n 1) ||
    fail "the window did not appear"
  xdotool windowfocus --sync "$window"
  xdotool type --delay 10 R2611020137
  xdotool key Tab
  xdotool type --delay 10 135790
  xdotool key Tab space
}

end_program() {
  xdotool windowfocus --sync "$window"
  xdotool key Escape
  wait_for 10 bash -c "! kill -0 $program_pid 2>/dev/null" || fail "Esc did not end the program"
}

# --- 1. a server that answers after 4 s
start_slow_server 4000
start_and_query "$port"
wait_for 10 grep -q "^GET " "$server_log" || fail "the query did not reach the server"
accessible_line "$program_pid" '^label "正在查询…"( |$)' >/dev/null ||
  fail "while the query waits, no label reads 正在查询…"
echo "ok: while the query waits, the summary line reads 正在查询…"
if [ -n "$screenshot" ]; then
  import -window "$window" "$screenshot"
  echo "screenshot: $screenshot"
fi
accessible_line "$program_pid" '^label "R2611020137    笔记本 MV-14S    维修中    目前共有1条记录"( |$)' >/dev/null ||
  fail "the answer's summary line did not replace 正在查询…"
tree=$(accessible_tree "$program_pid") || fail "the window could not be read"
grep -q '正在查询' <<<"$tree" && fail "正在查询… is still shown after the answer: $tree"
echo "ok: the answer's summary line replaced it"
end_program

# --- 2. a refused connection: the port of a server that has ended
start_slow_server 0
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
start_and_query "$port"
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^查询失败$' | head -n 1) ||
  fail "no 查询失败 message after a refused connection"
xdotool windowfocus --sync "$box"
xdotool key Return
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^查询失败$' >/dev/null" || fail "the message did not close"
tree=$(accessible_tree "$program_pid") || fail "the window could not be read"
grep -q '正在查询' <<<"$tree" && fail "正在查询… is still shown after the failure: $tree"
echo "ok: after the failure the summary line is empty"
end_program
echo "PASS"

#!/usr/bin/env bash
# End-to-end runs of the real program in an X server (Xvfb), typing and
# clicking with xdotool as a user would:
#   1. a server that answers after 3 s: while the query waits, the window
#      still handles input (a key press moves the window's X user-time stamp
#      on at once), and Esc during the wait ends the program with exit code 0
#      within ESC_LIMIT_MS milliseconds;
#   2. a refused connection: the query ends with the "查询失败" message box;
#   3. auto-query at start-up against the slow server: the main window stays
#      hidden, the small "正在查询…" window shows, Esc on it stops the query
#      and the main window shows.
# Usage: e2e_slow_and_refused.sh PROGRAM SLOW_SERVER ESC_LIMIT_MS
# Exits 77 (reported as skipped) when Xvfb, xdotool, xprop or iconv is missing.
set -euo pipefail

program=$1
slow_server=$2
esc_limit_ms=$3

for tool in Xvfb xdotool xprop iconv; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

source "$(dirname "$0")/../support/x_demo_session.sh"

fail() {
  echo "FAIL: $*"
  for log in server.log program.log; do
    echo "--- $log:"
    cat "$work/$log" 2>/dev/null || true
  done
  exit 1
}

# Starts the slow server with delay $1 ms, logging to $2; sets `port` and
# `server_pid`.
start_slow_server() {
  "$slow_server" --delay-ms "$1" >"$2" 2>&1 &
  server_pid=$!
  pids+=("$server_pid")
  wait_for 10 grep -q "listening on" "$2" || return 1
  port=$(sed -n 's|.*listening on http://127\.0\.0\.1:\([0-9]*\).*|\1|p' "$2" | head -n 1)
}

# Starts the program asking server $1, logging to $work/program.log; sets
# `program_pid` and `window`.
start_program() {
  (cd "$work" && MORVESSA_SERVER=$1 QT_QPA_PLATFORM=xcb exec "$work/app/morvessa" >"$work/program.log" 2>&1) &
  program_pid=$!
  pids+=("$program_pid")
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Morvessa\(' | head -n 1) ||
    fail "the window did not appear"
  xdotool windowfocus --sync "$window"
}

# Types the LOT and phone digits and presses 查询 with the keyboard.
query() {
  xdotool type --delay 10 "R2611020137"
  xdotool key Tab
  xdotool type --delay 10 "135790"
  xdotool key Tab space
}

user_time() { xprop -id "$window" _NET_WM_USER_TIME 2>/dev/null | sed -n 's/.*= //p'; }

# Waits up to 10 s for the program to end; sets `status` to its exit code.
wait_for_exit() {
  wait_for 10 bash -c "! kill -0 $program_pid 2>/dev/null" || return 1
  status=0
  wait "$program_pid" || status=$?
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }


mkdir "$work/app"
cp "$program" "$work/app/morvessa"
start_xvfb 1024x768x24 || fail "Xvfb did not start"

# --- 1. a server that takes 3 s -------------------------------------------------
start_slow_server 3000 "$work/server.log" || fail "the slow server did not start"
start_program "127.0.0.1:$port"
query
wait_for 10 grep -q "^GET " "$work/server.log" || fail "the query did not reach the server"
before=$(user_time)
xdotool key Down
wait_for 1 bash -c "[ \"\$(xprop -id $window _NET_WM_USER_TIME | sed -n 's/.*= //p')\" != '$before' ]" ||
  fail "the window handled no input while the query waited"
started=$(now_ms)
xdotool key Escape
wait_for_exit || fail "Esc during the query did not end the program"
elapsed=$(($(now_ms) - started))
[ "$status" -eq 0 ] || fail "exit code $status after Esc, expected 0"
((elapsed < esc_limit_ms)) || fail "Esc took $elapsed ms to end the program (limit $esc_limit_ms ms)"
echo "slow server: input handled during the wait, Esc ended the program with 0 in $elapsed ms"

# --- 2. a refused connection ----------------------------------------------------
start_slow_server 0 "$work/closed.log" || fail "the second server did not start"
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
start_program "127.0.0.1:$port"
query
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^查询失败$' | head -n 1) ||
  fail "no 查询失败 message after a refused connection"
xdotool windowfocus --sync "$box"
xdotool key Return
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^查询失败$' >/dev/null" || fail "the message did not close"
xdotool windowfocus --sync "$window"
xdotool key Escape
wait_for_exit || fail "Esc did not end the program"
[ "$status" -eq 0 ] || fail "exit code $status, expected 0"
echo "refused connection: the 查询失败 message"

# --- 3. a slow start-up query ---------------------------------------------------
start_slow_server 3000 "$work/server.log" || fail "the slow server did not start"
printf '[config]\r\n是否下次自动查询=1\r\nLOT编号=R2611020137\r\n电话后6位=135790\r\n' |
  iconv -f UTF-8 -t GBK >"$work/app/配置.ini"
(cd "$work" && MORVESSA_SERVER=127.0.0.1:$port QT_QPA_PLATFORM=xcb exec "$work/app/morvessa" >"$work/program.log" 2>&1) &
program_pid=$!
pids+=("$program_pid")
progress=$(timeout 10 xdotool search --sync --onlyvisible --name '^Morvessa$' | head -n 1) ||
  fail "no progress window during a slow start-up query"
if xdotool search --onlyvisible --name '^Morvessa\(' >/dev/null; then
  fail "the main window showed before the start-up query ended"
fi
xdotool windowfocus --sync "$progress"
xdotool key Escape
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Morvessa\(' | head -n 1) ||
  fail "Esc on the progress window did not show the main window"
xdotool windowfocus --sync "$window"
xdotool key Escape
wait_for_exit || fail "Esc did not end the program"
[ "$status" -eq 0 ] || fail "exit code $status, expected 0"
echo "PASS: slow server, refused connection, slow start-up query"

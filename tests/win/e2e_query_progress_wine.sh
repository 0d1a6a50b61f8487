#!/usr/bin/env bash
# End to end under Wine, through real X input (xdotool): a query typed into
# morvessa.exe says that it runs.
#   1. against a server that answers after 4 s: while the query waits, the
#      summary line reads "正在查询…"; the answer's summary line replaces it;
#   2. against a refused connection: after the "查询失败" message the summary
#      line is empty.
# The summary line is read from another process (window_probe). With
# SCREENSHOT.png, the window is photographed while the query waits.
# Usage: e2e_query_progress_wine.sh MORVESSA_EXE WINDOW_PROBE_EXE LINUX_BUILD_DIR [SCREENSHOT.png]
# Runs inside script/wine-session; exits 77 (skipped) when the Linux build's
# slow server is missing.
set -euo pipefail

program=$1
probe_exe=$2
slow_server=$3/tests/gui/e2e_slow_server
screenshot=${4:-}

[ -x "$slow_server" ] || { echo "SKIP: no $slow_server (build the Linux build first)"; exit 77; }
source "$(dirname "$0")/wine_x_session.sh"

app_dir=$work/app
mkdir "$app_dir"
cp "$program" "$app_dir/morvessa.exe"

probe() { "$wine_run" "$probe_exe" "$@" 2>>"$work/probe.log" | tr -d '\r'; }
summary_is() { [ "$(probe summary)" = "$1" ]; }

# Starts the slow server with delay $1 ms; sets slow_port, slow_pid, slow_log.
start_slow_server() {
  slow_log=$work/slow-$1.log
  "$slow_server" --delay-ms "$1" >"$slow_log" 2>&1 &
  slow_pid=$!
  pids+=("$slow_pid")
  wait_for 10 grep -q "listening on" "$slow_log" || fail "the slow server did not start"
  slow_port=$(sed -n 's|.*listening on http://127\.0\.0\.1:\([0-9]*\).*|\1|p' "$slow_log" | head -n 1)
}

# Starts morvessa.exe against port $1 and types a query; sets `window`.
start_and_query() {
  start_wine_program "$app_dir/morvessa.exe" "127.0.0.1:$1"
  window=$(main_window) || fail "the window did not appear"
  xdotool windowfocus --sync "$window"
  xdotool type --window "$window" --delay 20 R2611020137
  xdotool key --window "$window" Tab
  xdotool type --window "$window" --delay 20 135790
  xdotool key --window "$window" Tab space
}

# --- 1. a server that answers after 4 s
start_slow_server 4000
start_and_query "$slow_port"
wait_for 20 grep -q "^GET " "$slow_log" || fail "the query did not reach the server"
summary_is "正在查询…" || fail "while the query waits the summary line reads '$(probe summary)'"
echo "ok: while the query waits, the summary line reads 正在查询…"
if [ -n "$screenshot" ]; then
  import -window "$window" "$screenshot"
  echo "screenshot: $screenshot"
fi
result="R2611020137    笔记本 MV-14S    维修中    目前共有1条记录"
wait_for 15 summary_is "$result" || fail "after the answer the summary line reads '$(probe summary)'"
echo "ok: the answer's summary line replaced it"
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers Escape
wait_for_program_exit 20
[ "$status" -eq 0 ] || fail "exit code $status after Esc"

# --- 2. a refused connection: the port of a server that has ended
start_slow_server 0
kill "$slow_pid"
wait "$slow_pid" 2>/dev/null || true
start_and_query "$slow_port"
message=$(timeout 40 xdotool search --sync --onlyvisible --name '查询失败' | head -n 1) ||
  fail "no message for the refused connection"
xdotool windowfocus --sync "$message"
xdotool key --clearmodifiers Return
wait_for 10 bash -c "[ -z \"\$(xdotool search --onlyvisible --name '查询失败' 2>/dev/null)\" ]" ||
  fail "the message did not close"
summary_is "" || fail "after the failure the summary line reads '$(probe summary)'"
echo "ok: after the failure the summary line is empty"
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers Escape
wait_for_program_exit 20
echo "PASS"

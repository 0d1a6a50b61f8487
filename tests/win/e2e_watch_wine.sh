#!/usr/bin/env bash
# End-to-end run of watching in morvessa.exe under Wine in an X server
# (Xvfb), against the Linux stand-in repair server, with the check interval
# shortened to 2 seconds:
#   1. the start-up query (auto-query from a settings file beside the
#      program) shows the first repair;
#   2. Tab on to 自动刷新 and Space tick it: periodic checks reach the server,
#      and keep asking for that repair while 编辑框1 holds half-typed text;
#   3. the records file gains a progress entry: a check after that keeps the
#      new entry in the watch state file, and the notification area shows a
#      balloon (Wine's is a window without a name beside its tray); the new
#      row is drawn in bold: with a SCREENSHOT argument the screen is saved
#      to be looked at;
#   4. Esc ends the program with exit code 0.
# Every Wine run has a time limit (cmake/wine-run.sh).
#
# Wine's desktop takes the X display it first meets, so the X server has to
# run before the Wine session starts: the script starts Xvfb and the
# stand-in server, then runs its Wine part (the same script, with
# E2E_WATCH_STAGE=wine) in a Wine session of its own (script/wine-session)
# on that display. The session is started in one place, run_in_wine_session.
# Usage: e2e_watch_wine.sh MORVESSA_EXE LINUX_TOOLS_DIR RECORDS_FILE [SCREENSHOT.png]
# Exits 77 (skipped) when Xvfb, xdotool or the Linux stand-in server is
# missing.
set -euo pipefail

program=$1
linux_tools=$2
sample_records=$3
screenshot=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../cmake/wine-run.sh
export MORVESSA_WINE_TIMEOUT=90

for tool in Xvfb xdotool xwininfo iconv; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x "$linux_tools/morvessa-demo-server" ] || { echo "SKIP: no morvessa-demo-server in $linux_tools"; exit 77; }

# The Wine stage logs into the first stage's directory.
e2e_work=${E2E_WATCH_WORK:-}
source "$here/../support/x_demo_session.sh"
[ -n "$e2e_work" ] || e2e_work=$work

fail() {
  echo "FAIL: $*"
  echo "--- demo server output:"
  cat "$e2e_work/server.log" 2>/dev/null || true
  echo "--- program output:"
  cat "$e2e_work/program.log" 2>/dev/null || true
  exit 1
}

run_in_wine_session() { "$here/../../script/wine-session" "$@"; }

records=$e2e_work/records.txt
if [ "${E2E_WATCH_STAGE:-}" != wine ]; then
  cp "$sample_records" "$records"
  start_demo_server "$linux_tools/morvessa-demo-server" "$records" || fail "the demo server did not start"
  start_xvfb 1024x768x24 || fail "Xvfb did not start"
  status=0
  E2E_WATCH_STAGE=wine E2E_WATCH_WORK=$work E2E_WATCH_PORT=$port run_in_wine_session bash "$0" "$@" || status=$?
  exit "$status"
fi

# The Wine stage works in the first stage's directory (removed by
# whichever stage ends first).
port=$E2E_WATCH_PORT
rmdir "$work"
work=$e2e_work
read -r lot phone < <(first_repair "$records")
checks() { grep -c "LOT=$lot&" "$work/server.log" || true; }
# The program keeps the watch state in the prefix's local application data.
state_file() { find "$WINEPREFIX/drive_c/users" -path '*/Morvessa/watch-state' -print -quit 2>/dev/null; }
# A visible top-level window without a name other than the root window: the
# balloon of Wine's notification area.
root_window=$(printf '%d' "$(xwininfo -root | awk '/Window id/ { print $4 }')")
balloon() { xdotool search --onlyvisible --name '^$' 2>/dev/null | grep -vx "$root_window" | head -n 1 || true; }
balloon_shown() { [ -n "$(balloon)" ]; }

app_dir=$work/app
mkdir "$app_dir"
cp "$program" "$app_dir/morvessa.exe"
printf '[config]\r\n是否下次自动查询=1\r\nLOT编号=%s\r\n电话后6位=%s\r\n' "$lot" "$phone" | iconv -f UTF-8 -t GBK \
  >"$app_dir/配置.ini"

# --- 1. the start-up query
(cd "$work" && MORVESSA_SERVER=127.0.0.1:$port MORVESSA_WATCH_INTERVAL_S=2 \
  exec "$wine_run" "$app_dir/morvessa.exe" >"$work/program.log" 2>&1) &
program_pid=$!
pids+=("$program_pid")
window=$(timeout 40 xdotool search --sync --onlyvisible --name '^Morvessa\(' | head -n 1) || true
if [ -z "$window" ]; then
  # As in the window's own end-to-end test: a Wine desktop that did not
  # start in a fresh prefix is no fault of the window.
  grep -q "GET " "$work/server.log" || { echo "SKIP: Wine made no window and the program sent nothing within 40 s"; exit 77; }
  fail "the window did not appear"
fi
[ "$(checks)" -eq 1 ] || fail "the start-up query did not reach the server once"
echo "ok: the start-up query showed the repair"

# --- 2. the focus starts in 编辑框1: on through 编辑框2, 按钮1, the list and
# 选择框1 to 自动刷新
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool key --window "$window" Tab Tab Tab Tab Tab space
wait_for 20 bash -c "[ \$(grep -c 'LOT=$lot&' '$work/server.log') -ge 3 ]" || fail "no periodic checks after ticking 自动刷新"
echo "ok: periodic checks reach the server"
# Back to 编辑框1, and a digit more at its end.
xdotool key --window "$window" shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab End 9
state=$(state_file)
[ -n "$state" ] || fail "no watch state file in the prefix"

# --- 3. a new progress entry; the stand-in server reloads its records
new_entry='客户已签收，维修单关闭。'
seen=$(iconv -f UTF-8 -t GBK <<<"$new_entry")  # the state file holds GBK
! grep -qF "$seen" "$state" || fail "the state file knows the entry before it exists"
! balloon_shown || fail "a balloon before anything new"
sed -i '/^entry: 2026-11-11 11:02:30/a entry: 2026-11-12 09:15:00 | '"$new_entry" "$records"
wait_for 20 grep -qF "$seen" "$state" || fail "no periodic check kept the new entry"
echo "ok: a periodic check found the new entry"
# Wine's notification area shows a balloon two seconds after it is asked.
wait_for 10 balloon_shown || fail "no balloon in the notification area"
echo "ok: the notification area shows a balloon"
! grep -q "LOT=${lot}9" "$work/server.log" || fail "a periodic check asked for the half-typed LOT"
if [ -n "$screenshot" ]; then
  import -window root "$screenshot"
  echo "screenshot: $screenshot"
fi

# --- 4. Esc
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers Escape
wait_for 15 bash -c "! kill -0 $program_pid 2>/dev/null" || fail "Esc did not end the program"
status=0
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || fail "exit code $status, expected 0"
echo "ok: Esc ended the program with 0"
echo "PASS"

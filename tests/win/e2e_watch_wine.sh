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
#   4. Esc ends the program with exit code 0;
#   5. started again without the settings file (no start-up query), it
#      watches the same repair by itself: checks reach the server and a
#      further entry reaches the state file (with RESTORED.png the restored
#      window is saved before its first check); Tab on to 自动刷新 and Space
#      untick it, and the checks stop.
# Every Wine run has a time limit (cmake/wine-run.sh).
# Usage: e2e_watch_wine.sh MORVESSA_EXE LINUX_BUILD_DIR RECORDS_FILE [SCREENSHOT.png [RESTORED.png]]
# LINUX_BUILD_DIR holds the Linux build's tools/morvessa-demo-server. Runs
# inside script/wine-session; exits 77 (skipped) when a tool or the server is
# missing.
set -euo pipefail

program=$1
demo_server=$2/tools/morvessa-demo-server
sample_records=$3
screenshot=${4:-}
restored_screenshot=${5:-}

[ -x "$demo_server" ] || { echo "SKIP: no $demo_server (build the Linux build first)"; exit 77; }
command -v xwininfo >/dev/null || { echo "SKIP: xwininfo is not installed"; exit 77; }
source "$(dirname "$0")/wine_x_session.sh"

records=$work/records.txt
cp "$sample_records" "$records"
start_demo_server "$demo_server" "$records" || fail "the demo server did not start"
read -r lot phone < <(first_repair "$records")
checks() { grep -c "LOT=$lot&" "$work/server.log" || true; }

app_dir=$work/app
mkdir "$app_dir"
cp "$program" "$app_dir/morvessa.exe"
printf '[config]\r\n是否下次自动查询=1\r\nLOT编号=%s\r\n电话后6位=%s\r\n' "$lot" "$phone" | iconv -f UTF-8 -t GBK \
  >"$app_dir/配置.ini"

# --- 1. the start-up query
MORVESSA_WATCH_INTERVAL_S=2 start_wine_program "$app_dir/morvessa.exe" "127.0.0.1:$port"
window=$(timeout 40 xdotool search --sync --onlyvisible --name '^Morvessa\(' | head -n 1) ||
  fail "the window did not appear"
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
state=$(watch_state_file)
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
end_with_escape "$window" 15
echo "ok: Esc ended the program with 0"

# --- 5. started again: the watch comes back by itself
rm "$app_dir/配置.ini"
asked=$(checks)
MORVESSA_WATCH_INTERVAL_S=8 start_wine_program "$app_dir/morvessa.exe" "127.0.0.1:$port"
window=$(timeout 40 xdotool search --sync --onlyvisible --name '^Morvessa\(' | head -n 1) ||
  fail "the window did not appear again"
if [ -n "$restored_screenshot" ]; then
  sleep 0.5
  import -window root "$restored_screenshot"
  echo "screenshot: $restored_screenshot"
fi
wait_for 20 bash -c "[ \$(grep -c 'LOT=$lot&' '$work/server.log') -gt $asked ]" || fail "the restored watch never checked"
later_entry='回访完成。'
later=$(iconv -f UTF-8 -t GBK <<<"$later_entry")
sed -i '/^entry: 2026-11-12 09:15:00/a entry: 2026-11-13 10:00:00 | '"$later_entry" "$records"
wait_for 30 grep -qF "$later" "$state" || fail "the restored watch did not keep the further entry"
echo "ok: the restored watch checks the repair by itself"
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool key --window "$window" Tab Tab Tab Tab Tab space
sleep 1
asked=$(checks)
sleep 10
[ "$(checks)" -eq "$asked" ] || fail "checks went on after 自动刷新 was unticked"
echo "ok: unticked, the checks stop"
xdotool key --clearmodifiers Escape
wait_for_program_exit 15
[ "$status" -eq 0 ] || fail "exit code $status, expected 0"
echo "PASS"

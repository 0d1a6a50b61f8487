#!/usr/bin/env bash
# End to end, on a private session bus (run under dbus-run-session): the real
# program watches a repair with the check interval shortened to 1 second; the
# stand-in server's records file gains an entry; within the next checks the
# stand-in notification service receives one notification naming the LOT and
# the new entry, and the program keeps running. Then Esc ends it and it is
# started again: with no input it watches the same repair (checks reach the
# server, a further entry gives a notification); Tab on to 自动刷新 and Space
# untick it, and checks stop; started once more, it checks nothing.
# Usage: e2e_watch.sh MORVESSA DEMO_SERVER RECORDS NOTIFICATION_STUB [SCREENSHOT.png]
# With SCREENSHOT, the restored window is saved there before its first check.
set -euo pipefail
program=$1
demo_server=$2
sample_records=$3
stub=$4
screenshot=${5:-}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "SKIP: no private session bus"; exit 77; }

source "$(dirname "$0")/../support/x_demo_session.sh"
fail() {
  echo "FAIL: $*"
  echo "--- server log"; cat "$work/server.log" || true
  echo "--- notifications"; cat "$work/stub.log" || true
  echo "--- program log"; cat "$work/program.log" || true
  exit 1
}

records="$work/records.txt"
cp "$sample_records" "$records"
read -r lot phone < <(first_repair "$records")
start_demo_server "$demo_server" "$records" || fail "the demo server did not start"
start_xvfb 800x500x24 || fail "Xvfb did not start"
"$stub" >"$work/stub.log" 2>&1 &
pids+=($!)
wait_for 10 grep -q ready "$work/stub.log" || fail "the notification stub did not start"

cp "$program" "$work/morvessa"
# Starts the program with a check interval of $1 seconds; sets program_pid
# and window.
start_program() {
  (cd "$work" && MORVESSA_SERVER=127.0.0.1:$port MORVESSA_WATCH_INTERVAL_S=$1 QT_QPA_PLATFORM=xcb \
    exec "$work/morvessa" >>"$work/program.log" 2>&1) &
  program_pid=$!
  pids+=("$program_pid")
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Morvessa\(' | head -n 1)
  [ -n "$window" ] || fail "no window"
}
end_program() {
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers Escape
  wait_for 10 bash -c "! kill -0 $program_pid 2>/dev/null" || fail "Esc did not end the program"
}
checks() { grep -c "LOT=$lot" "$work/server.log" || true; }
start_program 1
xdotool windowfocus --sync "$window"
sleep 0.3
xdotool type --delay 20 "$lot"
xdotool key Tab
xdotool type --delay 20 "$phone"
xdotool key Tab space
wait_for 10 grep -q "LOT=$lot" "$work/server.log" || fail "the query did not reach the server"
sleep 0.5
xdotool key Tab Tab Tab space  # on through the list and 选择框1 to 自动刷新
wait_for 10 bash -c "[ \$(grep -c 'LOT=$lot' '$work/server.log') -ge 2 ]" || fail "no periodic check"
grep -q notify "$work/stub.log" && fail "a notification without a new entry"

sed -i '/^entry: 2026-11-11 11:02:30/a entry: 2026-11-12 09:15:00 | 客户已签收，维修单关闭。' "$records"
wait_for 10 grep -q "notify $lot 有新进展 | 2026-11-12 09:15:00  客户已签收，维修单关闭。" "$work/stub.log" ||
  fail "no notification of the new entry"
sleep 2.5  # more checks, nothing more new
[ "$(grep -c notify "$work/stub.log")" -eq 1 ] || fail "more than one notification for one change"
kill -0 "$program_pid" || fail "the program ended"
echo "ok: a periodic check found the new entry and told it once"

# --- started again, it watches the same repair
end_program
asked=$(checks)
start_program 6
if [ -n "$screenshot" ]; then
  sleep 0.5
  import -window "$window" "$screenshot"
  echo "screenshot: $screenshot"
fi
wait_for 15 bash -c "[ \$(grep -c 'LOT=$lot' '$work/server.log') -gt $asked ]" || fail "the restored watch never checked"
sed -i '/^entry: 2026-11-12 09:15:00/a entry: 2026-11-13 10:00:00 | 回访完成。' "$records"
wait_for 15 grep -q "notify $lot 有新进展 | 2026-11-13 10:00:00  回访完成。" "$work/stub.log" ||
  fail "the restored watch did not notify the new entry"
echo "ok: the restored watch checks the repair and notifies"

# The focus starts in 编辑框1: on through 编辑框2, 按钮1, the list and 选择框1.
xdotool windowfocus --sync "$window"
sleep 0.3
xdotool key Tab Tab Tab Tab Tab space
sleep 1
asked=$(checks)
sleep 5
[ "$(checks)" -eq "$asked" ] || fail "checks went on after 自动刷新 was unticked"
end_program
start_program 1
sleep 4
[ "$(checks)" -eq "$asked" ] || fail "a start after unticking checked by itself"
echo "ok: unticked, nothing is checked, then or at the next start"
echo "PASS"

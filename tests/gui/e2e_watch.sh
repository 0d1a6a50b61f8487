#!/usr/bin/env bash
# End to end, on a private session bus (run under dbus-run-session): the real
# program watches a repair with the check interval shortened to 1 second; the
# stand-in server's records file gains an entry; within the next checks the
# stand-in notification service receives one notification naming the LOT and
# the new entry, and the program keeps running.
# Usage: e2e_watch.sh MORVESSA DEMO_SERVER RECORDS NOTIFICATION_STUB
set -euo pipefail
program=$1
demo_server=$2
sample_records=$3
stub=$4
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
(cd "$work" && MORVESSA_SERVER=127.0.0.1:$port MORVESSA_WATCH_INTERVAL_S=1 QT_QPA_PLATFORM=xcb \
  exec "$work/morvessa" >"$work/program.log" 2>&1) &
program_pid=$!
pids+=("$program_pid")
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Morvessa\(' | head -n 1)
[ -n "$window" ] || fail "no window"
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
echo "PASS"

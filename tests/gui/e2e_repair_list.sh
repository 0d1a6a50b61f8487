#!/usr/bin/env bash
# End to end, on a private session bus with its own accessibility bus (run
# under dbus-run-session): the real program, with the check interval
# shortened to 1 second, queries two repairs and watches both, all through
# typed keys. The first one is chosen back from the drop-down of 编辑框1;
# the stand-in server's records file gains an entry for the second one; the
# stand-in notification service gets a notification naming it, and its row
# in the drop-down (as a screen reader reads it) carries the mark. Picking
# that row with the keyboard shows its rows with the new entry in bold: the
# list area is darker than after a query from the button, which shows the
# same rows with nothing new.
# Usage: e2e_repair_list.sh MORVESSA DEMO_SERVER RECORDS NOTIFICATION_STUB [SCREENSHOT.png]
# With SCREENSHOT, the window with the drop-down open on the marked repair is
# saved there.
set -euo pipefail
program=$1
demo_server=$2
sample_records=$3
stub=$4
screenshot=${5:-}
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "SKIP: no private session bus"; exit 77; }

source "$(dirname "$0")/../support/x_demo_session.sh"
source "$(dirname "$0")/atspi_session.sh"

records="$work/records.txt"
cp "$sample_records" "$records"
lot1=R2611020137 phone1=135790
lot2=R2611150422 phone2=246801
start_xvfb 800x500x24 || fail "Xvfb did not start"
start_atspi_bus || fail "the accessibility bus did not start"
start_demo_server "$demo_server" "$records" || fail "the demo server did not start"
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
asked() { grep -c "LOT=$1" "$work/server.log" || true; }

# Focus in 编辑框1: query, then on through the list and 选择框1 to 自动刷新.
query_and_watch() {
  local before
  before=$(asked "$1")
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  xdotool key Tab ctrl+a
  xdotool type --delay 20 "$2"
  xdotool key Tab space
  wait_for 10 bash -c "[ \$(grep -c 'LOT=$1' '$work/server.log') -gt $before ]" || fail "the query of $1 did not reach the server"
  sleep 0.5
  xdotool key Tab Tab Tab space
  wait_for 10 bash -c "[ \$(grep -c 'LOT=$1' '$work/server.log') -gt $((before + 1)) ]" || fail "$1 is not checked"
}
# With the focus in 编辑框1: opens the drop-down and picks the row that reads
# $1 (the rows in the order a screen reader reads them).
pick() {
  local rows row
  rows=$(accessible_tree "$program_pid" | sed -n 's/^ *list item "\(R[0-9]*\).*"$/\1/p')
  row=$(grep -n -m 1 -x "$1" <<<"$rows" | cut -d: -f1)
  [ -n "$row" ] || fail "no row of $1 in the drop-down: $rows"
  xdotool key alt+Down
  sleep 0.5
  xdotool key Home
  for ((i = 1; i < row; i++)); do xdotool key Down; done
  xdotool key Return
  sleep 0.5
}
# The mean brightness of the report list as the screen shows it.
list_brightness() {
  import -window "$window" "$work/window.png"
  convert "$work/window.png" -crop 526x140+12+180 -colorspace Gray -format '%[fx:mean]' info:
}

xdotool windowfocus --sync "$window"
sleep 0.3
query_and_watch "$lot1" "$phone1"
xdotool key Tab  # from 自动刷新 round to 编辑框1
query_and_watch "$lot2" "$phone2"
echo "ok: two repairs queried and watched"

xdotool key Tab
pick "$lot1"
[ "$(asked "$lot1")" -ge 2 ] || fail "choosing asked the server"
sed -i '/^entry: 2026-11-16 13:20:11/a entry: 2026-11-20 15:00:00 | 配件已到，开始维修。' "$records"
wait_for 15 grep -q "notify $lot2 有新进展 | 2026-11-20 15:00:00  配件已到，开始维修。" "$work/stub.log" ||
  fail "no notification of the new entry of $lot2"
accessible_line "$program_pid" "^list item \"$lot2  ·  1条新进展\"" >/dev/null || fail "the row of $lot2 is not marked"
echo "ok: the new entry was notified and its repair's row is marked"

if [ -n "$screenshot" ]; then
  xdotool key alt+Down
  sleep 0.8
  import -window root -crop 546x332+"$(xdotool getwindowgeometry "$window" | sed -n 's/ *Position: \([0-9]*\),\([0-9]*\).*/\1+\2/p')" "$work/shot.png"
  cp "$work/shot.png" "$screenshot"
  echo "screenshot: $screenshot"
  xdotool key Escape
  sleep 0.3
fi

pick "$lot2"
list=$(accessible_tree "$program_pid")
grep -q 'table cell "配件已到，开始维修。"' <<<"$list" || fail "choosing $lot2 did not show its new entry"
bold=$(list_brightness)
xdotool key Tab Tab space  # 编辑框2, 按钮1: the same rows from the server, nothing new
before=$(asked "$lot2")
wait_for 10 bash -c "[ \$(grep -c 'LOT=$lot2' '$work/server.log') -gt $before ]" || fail "the query did not reach the server"
sleep 0.5
plain=$(list_brightness)
awk -v bold="$bold" -v plain="$plain" 'BEGIN { exit !(bold < plain) }' ||
  fail "the new entry's row is not drawn bold (list brightness $bold, after a query $plain)"
echo "ok: choosing the marked repair shows its new entry in bold (list brightness $bold, after a query $plain)"
echo "PASS"

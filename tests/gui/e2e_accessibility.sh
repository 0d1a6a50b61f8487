#!/usr/bin/env bash
# End to end on a private session bus (run under dbus-run-session): the real
# program, after a query typed with xdotool, read as a screen reader reads
# it over AT-SPI. Every control has its role and its name: the captions are
# labels with their text and name the edit boxes they stand before (the
# label-for / labelled-by relations), the summary line and the other labels
# expose their text, the check boxes and the button their captions, and the
# list is a table with its column headers and cells.
# Usage: e2e_accessibility.sh PROGRAM DEMO_SERVER RECORDS
# Exits 77 (skipped) when Xvfb, xdotool, the accessibility bus or pyatspi is
# missing.
set -euo pipefail
program=$1
demo_server=$2
records=$3
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done

source "$(dirname "$0")/../support/x_demo_session.sh"
source "$(dirname "$0")/atspi_session.sh"

start_xvfb 800x500x24 || fail "Xvfb did not start"
start_atspi_bus || fail "the accessibility bus did not start"
start_demo_server "$demo_server" "$records" || fail "the demo server did not start"
cp "$program" "$work/morvessa"
(cd "$work" && MORVESSA_SERVER=127.0.0.1:$port QT_QPA_PLATFORM=xcb exec "$work/morvessa" >"$work/program.log" 2>&1) &
program_pid=$!
pids+=("$program_pid")
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Morvessa\(' | head -n 1) ||
  fail "the window did not appear"

# The second repair of the sample records: two entries.
xdotool windowfocus --sync "$window"
xdotool type --delay 10 R2611150422
xdotool key Tab
xdotool type --delay 10 246801
xdotool key Tab space
wait_for 10 grep -q "LOT=R2611150422" "$work/server.log" || fail "the query did not reach the server"
summary="R2611150422    笔记本 MV-16T    维修中    目前共有2条记录"
accessible_line "$program_pid" "^label \"$summary\"" >/dev/null || fail "the summary line is not read"

expected=$(cat <<TREE
frame "Morvessa(Ostrelle ID:tervolin)"
  label "LOT编号：" label-for "R2611150422"
  combo box "R2611150422" labelled-by "LOT编号："
    list ""
      list item "R2611150422"
    text "LOT编号："
  push button "查询"
  label "电话后6位：" label-for "电话后6位："
  text "电话后6位：" labelled-by "电话后6位："
  check box "下次启动软件自动查询"
  panel "Dunmarrow" label-for "$summary" label-for "查询结果"
    label "$summary" labelled-by "Dunmarrow"
    table "查询结果"
      panel ""
      table column header "日期"
      table column header "过程"
      table row header "1"
      table cell "2026-11-15 08:58:03"
      table cell "维修站已收到您的机器，等待检测。"
      table row header "2"
      table cell "2026-11-16 13:20:11"
      table cell "检测完成：键盘部分按键失灵，等待配件。"
  check box "自动刷新"
  label ""
  label ""
TREE
)
tree=$(accessible_tree "$program_pid") || fail "the window could not be read"
if [ "$tree" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$tree") || true
  fail "the window reads otherwise than expected (diff: expected, read)"
fi
echo "ok: every control is read with its role and name"
xdotool windowfocus --sync "$window"
xdotool key Escape
wait_for 10 bash -c "! kill -0 $program_pid 2>/dev/null" || fail "Esc did not end the program"
echo "PASS"

#!/usr/bin/env bash
# End to end under Wine: what a screen reader reads of morvessa.exe through
# MSAA (AccessibleObjectFromWindow from another process, window_probe),
# after text typed into 编辑框1 with xdotool. Each edit box is named by the
# static caption before it in z-order (not by what it holds), every other
# control by its own text, and the list is a standard list view in report
# view. 编辑框1 is a drop-down box: the system would read the box by the LOT
# it holds and leave the edit part inside it unnamed (it has no caption
# beside it), so the program names both by their caption "LOT编号：", as a
# screen reader on Windows names a drop-down box by the static before it;
# what a box holds is read as its value, the fourth field.
# Wine's standard objects give the role "editable text" (42) to the edit
# boxes and the generic client role to the other classes, so only the edit
# boxes' roles are checked.
# Usage: e2e_accessibility_wine.sh MORVESSA_EXE WINDOW_PROBE_EXE
# Runs inside script/wine-session.
set -euo pipefail

program=$1
probe_exe=$2
source "$(dirname "$0")/wine_x_session.sh"

app_dir=$work/app
mkdir "$app_dir"
cp "$program" "$app_dir/morvessa.exe"
# No query is sent: nobody listens on port 1.
start_wine_program "$app_dir/morvessa.exe" "127.0.0.1:1"
window=$(main_window) || fail "the window did not appear"
xdotool windowfocus --sync "$window"
xdotool type --window "$window" --delay 20 R2611020137
xdotool key --window "$window" Tab
xdotool type --window "$window" --delay 20 135790

tree=$("$wine_run" "$probe_exe" accessible 2>>"$work/probe.log" | tr -d '\r') ||
  fail "the controls could not be read: $tree"

# CLASS|ROLE|NAME[|VALUE], in z-order; ROLE checked for the edit boxes only.
expected=$(cat <<'TREE'
Static|*|LOT编号：
ComboBox|*|LOT编号：
Edit|42|LOT编号：|R2611020137
Static|*|电话后6位：
Edit|42|电话后6位：|135790
Button|*|查询
Button|*|Dunmarrow
Static|*|
SysListView32|*|
Button|*|下次启动软件自动查询
Button|*|自动刷新
Static|*|
Static|*|
TREE
)
line=0
while IFS= read -r want && IFS= read -r got <&3; do
  line=$((line + 1))
  IFS='|' read -r want_class want_role want_name <<<"$want"
  IFS='|' read -r got_class got_role got_name <<<"$got"
  [ "$got_class" = "$want_class" ] && [ "$got_name" = "$want_name" ] &&
    { [ "$want_role" = "*" ] || [ "$got_role" = "$want_role" ]; } ||
    fail "control $line reads '$got', expected '$want'; all: $tree"
done < <(echo "$expected") 3< <(echo "$tree")
[ "$(grep -c . <<<"$tree")" -eq "$(grep -c . <<<"$expected")" ] || fail "other controls than expected: $tree"
echo "ok: every control is read with its name; the edit boxes by their captions"

xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers Escape
wait_for_program_exit 20
echo "PASS"

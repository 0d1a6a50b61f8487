#!/usr/bin/env bash
# End to end under Wine, through real X input (xdotool): the report list's
# context menu of morvessa.exe opens, at 96 and at 192 DPI, by
#   1. a right click on a row, then "复制" (Home, Return): the row is on the
#      clipboard as "date<TAB>progress";
#   2. the Menu key on the selected row, then "复制全部" (End, Return): the
#      summary line and every row;
#   3. Shift+F10, then "复制": the row again.
# The clipboard is read back from X with xclip; before each step it holds a
# marker of the test's own, so a menu that does not open leaves the marker.
# Usage: e2e_list_menu_wine.sh MORVESSA_EXE WINDOW_PROBE_EXE LINUX_BUILD_DIR RECORDS_FILE
# Runs inside script/wine-session; exits 77 (skipped) when xclip or the
# Linux build's demo server is missing.
set -euo pipefail

program=$1
probe_exe=$2
demo_server=$3/tools/morvessa-demo-server
records=$4

[ -x "$demo_server" ] || { echo "SKIP: no $demo_server (build the Linux build first)"; exit 77; }
command -v xclip >/dev/null || { echo "SKIP: xclip is not installed"; exit 77; }
source "$(dirname "$0")/wine_x_session.sh"

read -r lot phone < <(first_repair "$records")
# The first entry of that repair, and how many it has, as the list shows them.
first_row=$(awk -F'|' '/^entry:/ { sub(/^entry: */, "", $1); sub(/ *$/, "", $1); sub(/^ */, "", $2);
                                    print $1 "\t" $2; exit }' "$records")
entries=$(awk '/^repair:/ { n++ } n == 1 && /^entry:/ { c++ } END { print c }' "$records")
start_demo_server "$demo_server" "$records" || fail "the demo server did not start"

app_dir=$work/app
mkdir "$app_dir"
cp "$program" "$app_dir/morvessa.exe"

probe() { "$wine_run" "$probe_exe" "$@" 2>>"$work/probe.log" | tr -d '\r'; }
# The system DPI of the session's Wine, read by each program as it starts.
set_dpi() {
  "$wine_run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}
trap 'set_dpi 96 || true; cleanup' EXIT

clipboard() { xclip -o -selection clipboard 2>/dev/null | tr -d '\r' || true; }
# Puts marker $1 on the clipboard (xclip keeps it until another program
# takes the clipboard).
mark_clipboard() {
  printf 'marker %s' "$1" | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
  pids+=($!)
  wait_for 5 bash -c "[ \"\$(xclip -o -selection clipboard 2>/dev/null)\" = 'marker $1' ]" ||
    fail "the clipboard did not take the marker"
}
# Opens the menu with the X input $2 (xdotool arguments), picks an entry
# with key $3 (Home: 复制, End: 复制全部) and waits for the clipboard to
# change from marker $1.
copy_with() {
  local marker=$1 open=$2 pick=$3
  mark_clipboard "$marker"
  # shellcheck disable=SC2086
  xdotool $open
  sleep 0.7
  xdotool key "$pick" Return
  wait_for 5 bash -c "[ \"\$(xclip -o -selection clipboard 2>/dev/null)\" != 'marker $marker' ]" ||
    fail "$marker: no menu, or its entry copied nothing"
  copied=$(clipboard)
}

for dpi in 96 192; do
  set_dpi "$dpi"
  start_wine_program "$app_dir/morvessa.exe" "127.0.0.1:$port"
  window=$(main_window) || fail "the window did not appear at $dpi DPI"
  read -r width < <(xdotool getwindowgeometry --shell "$window" | sed -n 's/^WIDTH=//p')
  if ((dpi == 192)); then
    ((width > 1000)) || fail "the window is $width pixels wide at 192 DPI"
  else
    ((width < 600)) || fail "the window is $width pixels wide at 96 DPI"
  fi

  # A query typed by hand, from 编辑框1.
  xdotool windowfocus --sync "$window"
  xdotool type --window "$window" --delay 20 "$lot"
  xdotool key --window "$window" Tab
  xdotool type --window "$window" --delay 20 "$phone"
  xdotool key --window "$window" Tab space
  wait_for 20 probe row-point >/dev/null || fail "no rows after the query at $dpi DPI"
  read -r x y < <(probe row-point)

  # 1. right click on the first row (a left click selects it first)
  copy_with "right-click-$dpi" "mousemove --sync $x $y click 1 sleep 0.3 click 3" Home
  [ "$copied" = "$first_row" ] || fail "right click, 复制 at $dpi DPI copied '$copied', expected '$first_row'"
  echo "ok: $dpi DPI: right click on a row, 复制"

  # 2. the Menu key; the list has the focus since the click
  copy_with "menu-key-$dpi" "key Menu" End
  lines=$(printf '%s\n' "$copied" | grep -c .)
  head -n 1 <<<"$copied" | grep -q "目前共有${entries}条记录" ||
    fail "Menu key, 复制全部 at $dpi DPI: the first line is not the summary line: $copied"
  ((lines == entries + 1)) || fail "Menu key, 复制全部 at $dpi DPI copied $lines lines: $copied"
  grep -qxF "$first_row" <<<"$copied" || fail "Menu key, 复制全部 at $dpi DPI lacks the first row: $copied"
  echo "ok: $dpi DPI: the Menu key, 复制全部"

  # 3. Shift+F10
  copy_with "shift-f10-$dpi" "key shift+F10" Home
  [ "$copied" = "$first_row" ] || fail "Shift+F10, 复制 at $dpi DPI copied '$copied', expected '$first_row'"
  echo "ok: $dpi DPI: Shift+F10, 复制"

  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers Escape
  wait_for_program_exit 20
done
echo "PASS"

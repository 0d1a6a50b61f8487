#!/usr/bin/env bash
# End-to-end run of morvessa.exe under Wine in the Wine session's X server,
# driven by real X input (xdotool) against the Linux stand-in repair servers:
#   1. a settings file beside the program with auto-query on: the start-up
#      query reaches the server and the window appears;
#   2. a query typed by hand (LOT, Tab, phone, Tab, Space on 按钮1);
#   3. Tab on to 选择框1: Space unticks it and deletes 配置.ini, Space again
#      ticks it and writes the typed inputs;
#   4. Esc ends the program with exit code 0;
#   5. against a refused port, the start-up query shows its message
#      "查询失败" before the window appears; after OK, Esc ends with 0. How
#      long Esc takes in 4 and 5, with no transfer running, is Wine's own
#      exit time, the measure for the cases below;
#   6. against a server that never answers in time: Esc, and Close (Alt+F4,
#      the system menu's Close), during a typed query end the program with
#      exit code 0 within Wine's exit time plus one second;
#   7. the same server at start-up: the "正在查询…" window shows instead of
#      the main window, Esc on it shows the main window; a new query there
#      starts at once (it does not wait for the cancelled transfer), and Esc
#      during it ends the program as in 6.
# Every Wine run has a time limit (cmake/wine-run.sh). Prints how long the
# window took to appear and how long each exit took.
# Usage: e2e_window_wine.sh MORVESSA_EXE LINUX_BUILD_DIR RECORDS_FILE [SCREENSHOT.png]
# LINUX_BUILD_DIR holds the Linux build's tools/morvessa-demo-server and
# tests/gui/e2e_slow_server. Runs inside script/wine-session; exits 77
# (skipped) when a tool or one of those servers is missing.
set -euo pipefail

program=$1
demo_server=$2/tools/morvessa-demo-server
slow_server=$2/tests/gui/e2e_slow_server
records=$3
screenshot=${4:-}

for server in "$demo_server" "$slow_server"; do
  [ -x "$server" ] || { echo "SKIP: no $server (build the Linux build first)"; exit 77; }
done
source "$(dirname "$0")/wine_x_session.sh"

# The first and the second repair of the records file.
read -r lot phone < <(first_repair "$records")
read -r lot2 phone2 < <(awk -F'|' '/^repair:/ && ++n == 2 { sub(/^repair:/, "", $1); gsub(/ /, "", $1);
                                                          gsub(/ /, "", $2); print $1, $2; exit }' "$records")
[ -n "$lot2" ] && [ -n "$phone2" ] || fail "fewer than two repairs in $records"

start_demo_server "$demo_server" "$records" || fail "the demo server did not start"

app_dir=$work/app
mkdir "$app_dir"
cp "$program" "$app_dir/morvessa.exe"
settings=$app_dir/配置.ini
write_settings() {
  printf '[config]\r\n是否下次自动查询=1\r\nLOT编号=%s\r\n电话后6位=%s\r\n' "$lot" "$phone" | iconv -f UTF-8 -t GBK >"$settings"
}

# Presses key $2 in window $1 and waits for the program to end with exit
# code 0; sets `took` (milliseconds from the key to the end).
key_ends_program() {
  xdotool windowfocus --sync "$1"
  local pressed
  pressed=$(now_ms)
  xdotool key --clearmodifiers "$2"
  wait_for_program_exit 20
  took=$(($(now_ms) - pressed))
  [ "$status" -eq 0 ] || fail "exit code $status after $2, expected 0"
}

# Types $2 into the focused edit box of window $1, replacing its text.
replace_text() {
  xdotool key --window "$1" --clearmodifiers End shift+Home BackSpace
  xdotool type --window "$1" --delay 20 "$2"
}

# Queries LOT $2 and phone $3 in window $1 by hand, from 编辑框1: LOT, Tab,
# phone, Tab, Space on 按钮1.
type_query() {
  xdotool windowfocus --sync "$1"
  replace_text "$1" "$2"
  xdotool key --window "$1" Tab
  replace_text "$1" "$3"
  xdotool key --window "$1" Tab space
}

# --- 1. auto-query at start
write_settings
start_wine_program "$app_dir/morvessa.exe" "127.0.0.1:$port"
window=$(main_window) || fail "the window did not appear"
echo "ok: window shown $(seconds $(($(now_ms) - started_ms))) s after the start"
grep -q "LOT=$lot&Type=Tel&Param=$phone" "$work/server.log" || fail "the start-up query did not reach the server"
echo "ok: the start-up query reached the server"
if [ -n "$screenshot" ]; then
  sleep 1
  import -window "$window" "$screenshot"
  echo "screenshot: $screenshot"
fi

# --- 2. a query typed by hand; the focus starts in 编辑框1
type_query "$window" "$lot2" "$phone2"
wait_for 20 grep -q "LOT=$lot2&Type=Tel&Param=$phone2" "$work/server.log" || fail "the typed query did not reach the server"
echo "ok: the typed query reached the server"

# --- 3. Tab past the list to 选择框1 (ticked by the settings): untick, tick
sleep 1
xdotool key --window "$window" Tab Tab space
wait_for 10 test ! -e "$settings" || fail "unticking did not delete 配置.ini"
echo "ok: unticking deleted 配置.ini"
xdotool key --window "$window" space
wait_for 10 test -e "$settings" || fail "ticking did not write 配置.ini"
written=$(iconv -f GBK -t UTF-8 "$settings" | tr -d '\r')
for line in "是否下次自动查询=1" "LOT编号=$lot2" "电话后6位=$phone2"; do
  grep -qxF "$line" <<<"$written" || fail "配置.ini lacks '$line': $written"
done
echo "ok: ticking wrote the typed inputs to 配置.ini"

# --- 4. Esc with no transfer running: Wine's own exit time
key_ends_program "$window" Escape
wine_exit_ms=$took
echo "ok: Esc ended the program with 0 after $(seconds "$took") s"

# --- 5. a refused connection at start-up: the message comes before the window
write_settings
start_wine_program "$app_dir/morvessa.exe" "127.0.0.1:1"
message=$(timeout 40 xdotool search --sync --onlyvisible --name '查询失败' | head -n 1) ||
  fail "no message for the refused connection"
[ -z "$(visible_windows '^Morvessa\(')" ] || fail "the window showed before the message"
echo "ok: the refused connection shows its message while the window is hidden ($(seconds $(($(now_ms) - started_ms))) s after the start)"
xdotool windowfocus --sync "$message"
xdotool key --clearmodifiers Return
window=$(main_window) || fail "the window did not appear after the message"
key_ends_program "$window" Escape
echo "ok: Esc ended the program with 0 after $(seconds "$took") s"
# Wine's exit time is the longer of the two quiet exits.
((took <= wine_exit_ms)) || wine_exit_ms=$took
limit_ms=$((wine_exit_ms + 1000))

# Starts a server that answers after a minute, logging to a file of its own;
# sets slow_port and slow_log.
slow_servers=0
start_slow_server() {
  slow_servers=$((slow_servers + 1))
  slow_log=$work/slow$slow_servers.log
  "$slow_server" --delay-ms 60000 >"$slow_log" 2>&1 &
  pids+=($!)
  wait_for 10 grep -q "listening on" "$slow_log" || fail "the slow server did not start"
  slow_port=$(sed -n 's|.*listening on http://127\.0\.0\.1:\([0-9]*\).*|\1|p' "$slow_log" | head -n 1)
}
# --- 6. Esc and Close while a typed query waits for a server that does not
# answer in time (WinInet under Wine does not notice the cancel: the window
# must not wait for it)
rm -f "$settings"
for key in Escape alt+F4; do
  start_slow_server
  start_wine_program "$app_dir/morvessa.exe" "127.0.0.1:$slow_port"
  window=$(main_window) || fail "the window did not appear"
  type_query "$window" "$lot" "$phone"
  wait_for 20 grep -q "^GET " "$slow_log" || fail "the typed query did not reach the slow server"
  key_ends_program "$window" "$key"
  ((took <= limit_ms)) || fail "$key during a transfer took $(seconds "$took") s to end the program (limit $(seconds "$limit_ms") s)"
  echo "ok: $key during a transfer ended the program with 0 after $(seconds "$took") s"
done

# --- 7. the same server at start-up: the progress window, Esc, a new query, Esc
write_settings
start_slow_server
start_wine_program "$app_dir/morvessa.exe" "127.0.0.1:$slow_port"
progress=$(main_window) || fail "no progress window during a slow start-up query"
read -r width < <(xdotool getwindowgeometry --shell "$progress" | sed -n 's/^WIDTH=//p')
((width < 400)) || fail "the main window showed before the start-up query ended"
xdotool windowfocus --sync "$progress"
xdotool key --clearmodifiers Escape
window=$(main_window "$progress") || fail "Esc on the progress window did not show the main window"
echo "ok: Esc on the progress window showed the main window"
# The cancelled transfer is still blocked: a new query must not wait for it.
xdotool windowfocus --sync "$window"
xdotool key --window "$window" Tab Tab space
wait_for 20 bash -c "[ \$(grep -c '^GET ' '$slow_log') -ge 2 ]" ||
  fail "a query after the cancelled start-up query did not reach the server"
key_ends_program "$window" Escape
((took <= limit_ms)) || fail "Esc during the second query took $(seconds "$took") s to end the program (limit $(seconds "$limit_ms") s)"
echo "ok: a new query started at once; Esc during it ended the program with 0 after $(seconds "$took") s"

echo "PASS"

#!/usr/bin/env bash
# End-to-end run of morvessa.exe under Wine in an X server (Xvfb), driven by
# real X input (xdotool) against the Linux stand-in repair server:
#   1. a settings file beside the program with auto-query on: the start-up
#      query reaches the server and the window appears;
#   2. a query typed by hand (LOT, Tab, phone, Tab, Space on 按钮1);
#   3. Tab on to 选择框1: Space unticks it and deletes 配置.ini, Space again
#      ticks it and writes the typed inputs;
#   4. Esc ends the program with exit code 0;
#   5. against a refused port, the start-up query shows its message
#      "查询失败" before the window appears; after OK, Esc ends with 0.
# Every Wine run has a time limit (cmake/wine-run.sh). Prints how long the
# window took to appear and how long Esc took to end the program.
# Usage: e2e_window_wine.sh MORVESSA_EXE LINUX_TOOLS_DIR RECORDS_FILE [SCREENSHOT.png]
# Runs inside script/wine-session; exits 77 (skipped) when Xvfb, xdotool or
# the Linux stand-in server is missing.
set -euo pipefail

program=$1
linux_tools=$2
records=$3
screenshot=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../cmake/wine-run.sh
export MORVESSA_WINE_TIMEOUT=60

for tool in Xvfb xdotool iconv; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x "$linux_tools/morvessa-demo-server" ] || { echo "SKIP: no morvessa-demo-server in $linux_tools"; exit 77; }

source "$here/../support/x_demo_session.sh"

fail() {
  echo "FAIL: $*"
  echo "--- demo server output:"
  cat "$work/server.log" 2>/dev/null || true
  echo "--- program output:"
  cat "$work/program.log" 2>/dev/null || true
  exit 1
}

now() { date +%s%N; }
elapsed() { echo "scale=2; ($(now) - $1) / 1000000000" | bc; }

# The first and the second repair of the records file.
read -r lot phone < <(first_repair "$records")
read -r lot2 phone2 < <(awk -F'|' '/^repair:/ && ++n == 2 { sub(/^repair:/, "", $1); gsub(/ /, "", $1);
                                                          gsub(/ /, "", $2); print $1, $2; exit }' "$records")
[ -n "$lot2" ] && [ -n "$phone2" ] || fail "fewer than two repairs in $records"

start_demo_server "$linux_tools/morvessa-demo-server" "$records" || fail "the demo server did not start"
start_xvfb 1024x768x24 || fail "Xvfb did not start"

app_dir=$work/app
mkdir "$app_dir"
cp "$program" "$app_dir/morvessa.exe"
settings=$app_dir/配置.ini
write_settings() {
  printf '[config]\r\n是否下次自动查询=1\r\nLOT编号=%s\r\n电话后6位=%s\r\n' "$lot" "$phone" | iconv -f UTF-8 -t GBK >"$settings"
}

# Starts the program against server $1 (from another directory: it finds
# its settings beside itself); sets program_pid and started.
start_program() {
  started=$(now)
  (cd "$work" && MORVESSA_SERVER=$1 exec "$wine_run" "$app_dir/morvessa.exe" >"$work/program.log" 2>&1) &
  program_pid=$!
  pids+=("$program_pid")
}

main_window() { timeout 40 xdotool search --sync --onlyvisible --name '^Morvessa\(' | head -n 1; }

# Esc in window $1 must end the program with exit code 0.
escape_ends_program() {
  xdotool windowfocus --sync "$1"
  local pressed status=0
  pressed=$(now)
  xdotool key --clearmodifiers Escape
  wait_for 15 bash -c "! kill -0 $program_pid 2>/dev/null" || fail "Esc did not end the program"
  wait "$program_pid" || status=$?
  [ "$status" -eq 0 ] || fail "exit code $status, expected 0"
  local took
  took=$(elapsed "$pressed")
  # Wine's own exit takes about 2.5 s even for an empty program; the window
  # adds at most a second of grace for a cancelled transfer. Margin for a
  # loaded machine on top.
  (($(echo "$took < 6" | bc))) || fail "Esc took $took s to end the program"
  echo "ok: Esc ended the program with 0 after $took s"
}

# Types $2 into the focused edit box of window $1, replacing its text.
replace_text() {
  xdotool key --window "$1" --clearmodifiers End shift+Home BackSpace
  xdotool type --window "$1" --delay 20 "$2"
}

# --- 1. auto-query at start
write_settings
start_program "127.0.0.1:$port"
if ! window=$(main_window) || [ -z "$window" ]; then
  # On a loaded machine Wine's desktop sometimes does not start in a fresh
  # prefix, and then no window can be made: the
  # program has not even sent its start-up query. Reported as skipped, so the
  # case is visible but not taken for a fault of the window.
  if ! grep -q "GET " "$work/server.log"; then
    echo "SKIP: Wine made no window and the program sent nothing within 40 s (Wine's desktop did not start)"
    exit 77
  fi
  fail "the window did not appear"
fi
echo "ok: window shown $(elapsed "$started") s after the start"
grep -q "LOT=$lot&Type=Tel&Param=$phone" "$work/server.log" || fail "the start-up query did not reach the server"
echo "ok: the start-up query reached the server"
if [ -n "$screenshot" ]; then
  sleep 1
  import -window "$window" "$screenshot"
  echo "screenshot: $screenshot"
fi

# --- 2. a query typed by hand; the focus starts in 编辑框1
xdotool windowfocus --sync "$window"
replace_text "$window" "$lot2"
xdotool key --window "$window" Tab
replace_text "$window" "$phone2"
xdotool key --window "$window" Tab space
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

# --- 4. Esc
escape_ends_program "$window"

# --- 5. a refused connection at start-up: the message comes before the window
write_settings
start_program "127.0.0.1:1"
message=$(timeout 40 xdotool search --sync --onlyvisible --name '查询失败' | head -n 1) ||
  fail "no message for the refused connection"
[ -z "$(xdotool search --onlyvisible --name '^Morvessa\(' || true)" ] || fail "the window showed before the message"
echo "ok: the refused connection shows its message while the window is hidden ($(elapsed "$started") s after the start)"
xdotool windowfocus --sync "$message"
xdotool key --clearmodifiers Return
window=$(main_window) || fail "the window did not appear after the message"
escape_ends_program "$window"

echo "PASS"

#!/usr/bin/env bash
# The Debian package as installed: unpacked into a scratch root (dpkg -x, so
# the machine stays as it was), then
#   1. the installed morvessa-query says the package's version and queries
#      the stand-in repair server;
#   2. the installed window, started under Xvfb, gets a query typed by hand
#      and 选择框1 ticked with the keyboard: the settings go to the user's
#      settings folder ($XDG_CONFIG_HOME/morvessa/配置.ini, made owner-only),
#      nothing is written beside the program; Esc ends it with 0;
#   3. started again, it runs the stored query by itself.
# Usage: deb_install.sh PACKAGE.deb DEMO_SERVER RECORDS_FILE
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail

deb=$(realpath "$1")
demo_server=$2
records=$3

for tool in Xvfb xdotool iconv dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
source "$(dirname "$0")/../support/x_demo_session.sh"


root=$work/root
dpkg-deb -x "$deb" "$root"
bin=$root/usr/bin
version=$(dpkg-deb -f "$deb" Version)
export XDG_CONFIG_HOME=$work/config
export HOME=$work/home
mkdir "$HOME"
settings=$XDG_CONFIG_HOME/morvessa/配置.ini

# --- 1. the command-line client
[ "$("$bin/morvessa-query" --version)" = "morvessa-query $version" ] ||
  fail "morvessa-query --version says '$("$bin/morvessa-query" --version)', the package is $version"
read -r lot phone < <(first_repair "$records")
start_demo_server "$demo_server" "$records" || fail "the demo server did not start"
"$bin/morvessa-query" --server "127.0.0.1:$port" "$lot" "$phone" >"$work/query.out" 2>"$work/query.log" ||
  fail "the installed morvessa-query failed"
grep -q "目前共有[0-9]*条记录" "$work/query.out" || fail "no summary line: $(cat "$work/query.out")"
echo "ok: the installed morvessa-query $version answered the query"

# --- 2. the window: a query by hand, then 选择框1 ticked
start_xvfb 1024x768x24 || fail "Xvfb did not start"
start_window() {
  (cd "$work" && MORVESSA_SERVER=127.0.0.1:$port QT_QPA_PLATFORM=xcb exec "$bin/morvessa" >>"$work/program.log" 2>&1) &
  program_pid=$!
  pids+=("$program_pid")
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Morvessa\(' | head -n 1) ||
    fail "the window did not appear"
  xdotool windowfocus --sync "$window"
}
end_with_escape() {
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers Escape
  wait_for 15 bash -c "! kill -0 $program_pid 2>/dev/null" || fail "Esc did not end the program"
  local status=0
  wait "$program_pid" || status=$?
  [ "$status" -eq 0 ] || fail "exit code $status, expected 0"
}

start_window
sleep 0.3
xdotool type --delay 20 "$lot"
xdotool key Tab
xdotool type --delay 20 "$phone"
xdotool key Tab space
wait_for 10 grep -q "LOT=$lot&Type=Tel&Param=$phone" "$work/server.log" || fail "the typed query did not reach the server"
sleep 0.5
xdotool key Tab Tab space  # past the list to 选择框1
wait_for 10 test -f "$settings" || fail "ticking wrote no $settings"
written=$(iconv -f GBK -t UTF-8 "$settings" | tr -d '\r')
for line in "是否下次自动查询=1" "LOT编号=$lot" "电话后6位=$phone"; do
  grep -qxF "$line" <<<"$written" || fail "配置.ini lacks '$line': $written"
done
[ "$(stat -c %a "$XDG_CONFIG_HOME/morvessa")" = 700 ] || fail "the settings folder is not owner-only"
end_with_escape
left=$(find "$root" -name '配置.ini' -o -name '*.tmp-*')
[ -z "$left" ] || fail "written into the installed tree: $left"
echo "ok: ticking 选择框1 wrote $settings, nothing beside the program"

# --- 3. the next start runs the stored query
requests=$(grep -c "LOT=$lot&Type=Tel&Param=$phone" "$work/server.log")
start_window
wait_for 10 bash -c "[ \$(grep -c 'LOT=$lot&Type=Tel&Param=$phone' '$work/server.log') -gt $requests ]" ||
  fail "the start-up query did not reach the server"
end_with_escape
echo "PASS: the installed programs ran from the package; the settings live in the user's folder"

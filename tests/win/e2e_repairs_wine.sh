#!/usr/bin/env bash
# End-to-end run of the remembered repairs in morvessa.exe under Wine, against
# the Linux stand-in repair server, with the check interval shortened to 2
# seconds, through real keys only:
#   1. two repairs are queried from 按钮1 and watched (自动刷新); 编辑框1's
#      list holds both, the newest query first;
#   2. the first is chosen from the open list (F4, Down, Enter): 编辑框1
#      holds its LOT again, without a request;
#   3. the records file gains an entry for the second repair: its row in the
#      list is marked "  ·  1条新进展" and the notification area shows a
#      balloon; with a SCREENSHOT argument the open list is saved;
#   4. choosing the second repair from the list shows the new entry's row in
#      bold: its pixels hold more ink than after a query from 按钮1, which
#      draws the same row in the usual font;
#   5. Delete on the first repair's row of the open list asks before it
#      forgets; Yes takes it out of the list and out of the state file.
# Usage: e2e_repairs_wine.sh MORVESSA_EXE WINDOW_PROBE_EXE LINUX_BUILD_DIR RECORDS_FILE [SCREENSHOT.png]
# Runs inside script/wine-session; exits 77 (skipped) when a tool or the
# server is missing.
set -euo pipefail

program=$1
probe_exe=$2
demo_server=$3/tools/morvessa-demo-server
sample_records=$4
screenshot=${5:-}

[ -x "$demo_server" ] || { echo "SKIP: no $demo_server (build the Linux build first)"; exit 77; }
command -v xwininfo >/dev/null || { echo "SKIP: xwininfo is not installed"; exit 77; }
command -v convert >/dev/null || { echo "SKIP: ImageMagick is not installed"; exit 77; }
source "$(dirname "$0")/wine_x_session.sh"

records=$work/records.txt
cp "$sample_records" "$records"
start_demo_server "$demo_server" "$records" || fail "the demo server did not start"
# The first two repairs of the records file.
mapfile -t repairs < <(awk -F'|' '/^repair:/ { sub(/^repair:/, "", $1); gsub(/ /, "", $1); gsub(/ /, "", $2);
                                                print $1, $2 }' "$records" | head -n 2)
read -r lot1 phone1 <<<"${repairs[0]}"
read -r lot2 phone2 <<<"${repairs[1]}"
asked() { grep -c "LOT=$1&" "$work/server.log" || true; }
# 编辑框1's text, then its list's rows.
repairs_shown() { "$wine_run" "$probe_exe" repairs 2>>"$work/probe.log" | tr -d '\r'; }

app_dir=$work/app
mkdir "$app_dir"
cp "$program" "$app_dir/morvessa.exe"
MORVESSA_WATCH_INTERVAL_S=2 start_wine_program "$app_dir/morvessa.exe" "127.0.0.1:$port"
window=$(main_window) || fail "the window did not appear"
xdotool windowfocus --sync "$window"
sleep 0.5

# --- 1. each repair: (编辑框1 emptied) LOT, Tab, phone, Tab, Space on 按钮1;
# then on through the list and 选择框1 to 自动刷新, Space; back to 编辑框1.
query_and_watch() {
  local before
  before=$(asked "$1")
  xdotool key --window "$window" End shift+Home BackSpace
  xdotool type --window "$window" --delay 20 "$1"
  xdotool key --window "$window" Tab End shift+Home BackSpace
  xdotool type --window "$window" --delay 20 "$2"
  xdotool key --window "$window" Tab space
  wait_for 20 bash -c "[ \$(grep -c 'LOT=$1&' '$work/server.log') -gt $before ]" || fail "the query of $1 did not reach the server"
  sleep 1
  xdotool key --window "$window" Tab Tab Tab space
  sleep 0.5
  xdotool key --window "$window" shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
}
query_and_watch "$lot1" "$phone1"
query_and_watch "$lot2" "$phone2"
wait_for 20 bash -c "[ \$(grep -c 'LOT=$lot1&' '$work/server.log') -ge 3 ] && [ \$(grep -c 'LOT=$lot2&' '$work/server.log') -ge 3 ]" ||
  fail "both repairs are not checked"
expected=$(printf '%s\n%s\n%s' "$lot2" "$lot2" "$lot1")
[ "$(repairs_shown)" = "$expected" ] || fail "编辑框1 and its list read '$(repairs_shown)', expected '$expected'"
echo "ok: two repairs watched, the newest query first in the list"

# --- 2. choose the first repair: F4 opens the list at the row of the typed
# LOT; Down, Enter.
before=$(asked "$lot1")
xdotool key --window "$window" F4
sleep 0.5
xdotool key --window "$window" Down Return
wait_for 10 bash -c "[ \"\$(\"$wine_run\" \"$probe_exe\" repairs 2>/dev/null | tr -d '\r' | head -n 1)\" = '$lot1' ]" ||
  fail "choosing $lot1 left 编辑框1 reading '$(repairs_shown | head -n 1)'"
summary=$("$wine_run" "$probe_exe" summary 2>>"$work/probe.log" | tr -d '\r')
grep -q "MV-14S" <<<"$summary" || fail "the summary line reads '$summary', not $lot1's"
echo "ok: choosing $lot1 from the list shows it"

# --- 3. a new first entry of the second repair; the stand-in reloads its records
new_entry='配件到货，更换键盘。'
! balloon_shown || fail "a balloon before anything new"
sed -i "/^repair: $lot2 /a entry: 2026-11-17 09:15:00 | $new_entry" "$records"
marked="$lot2  ·  1条新进展"
wait_for 20 bash -c "\"$wine_run\" \"$probe_exe\" repairs 2>/dev/null | tr -d '\r' | grep -qxF '$marked'" ||
  fail "the list does not mark $lot2: '$(repairs_shown)'"
echo "ok: the list marks the repair with the new entry"
wait_for 10 balloon_shown || fail "no balloon in the notification area"
echo "ok: the notification area shows a balloon"
[ "$(repairs_shown | head -n 1)" = "$lot1" ] || fail "a check changed the typed LOT"

# --- 4. open the list (the marked repair is its first row) and choose it
xdotool windowfocus --sync "$window"
xdotool key --window "$window" F4
sleep 1
if [ -n "$screenshot" ]; then
  import -window root "$screenshot"
  echo "screenshot: $screenshot"
fi
xdotool key --window "$window" Up Return
wait_for 10 bash -c "[ \"\$(\"$wine_run\" \"$probe_exe\" repairs 2>/dev/null | tr -d '\r' | head -n 1)\" = '$lot2' ]" ||
  fail "choosing $lot2 left 编辑框1 reading '$(repairs_shown | head -n 1)'"
# The ink of the list's first row (the new entry), read from the screen.
read -r row_x row_y < <("$wine_run" "$probe_exe" row-point 2>>"$work/probe.log" | tr -d '\r')
row_ink() {
  import -window root "$work/row.png"
  convert "$work/row.png" -crop "300x8+$((row_x - 60))+$((row_y - 4))" -colorspace Gray -threshold 50% -negate \
    -format '%[fx:round(mean*w*h)]' info:
}
sleep 1
bold_ink=$(row_ink)
[ "$(repairs_shown | sed -n 2p)" = "$lot2" ] || fail "the chosen repair is still marked: '$(repairs_shown)'"
xdotool key --window "$window" Tab Tab space  # 按钮1 asks the server again
plain_ink=$bold_ink
for _ in $(seq 20); do
  sleep 0.5
  plain_ink=$(row_ink)
  # Over a quarter of the ink: the row is drawn (not the list emptied by the query).
  [ "$bold_ink" -gt $((plain_ink * 11 / 10)) ] && [ "$plain_ink" -gt $((bold_ink / 4)) ] && break
done
[ "$bold_ink" -gt $((plain_ink * 11 / 10)) ] && [ "$plain_ink" -gt $((bold_ink / 4)) ] ||
  fail "the new entry's row is not drawn bold after choosing (ink $bold_ink, after a query $plain_ink)"
xdotool key --window "$window" shift+Tab shift+Tab
echo "ok: the chosen repair shows the new entry in bold (ink $bold_ink against $plain_ink)"

# --- 5. forget the first repair: F4, its row (the second), Delete, Yes
state=$(watch_state_file)
grep -q "$lot1" "$state" || fail "the state file does not hold $lot1"
xdotool key --window "$window" F4
sleep 0.5
xdotool key --window "$window" Down Delete
question=$(timeout 10 xdotool search --sync --onlyvisible --name '^Morvessa$' | head -n 1) ||
  fail "Delete asked nothing"
xdotool windowfocus --sync "$question"
xdotool key --clearmodifiers Return  # Yes is the default button
wait_for 10 bash -c "! grep -q '$lot1' '$state'" || fail "the state file still holds $lot1"
[ "$(repairs_shown | tail -n +2)" = "$lot2" ] || fail "the list still holds $lot1: '$(repairs_shown)'"
echo "ok: Delete in the open list forgets the repair after a question"

end_with_escape "$window" 15
echo "PASS"

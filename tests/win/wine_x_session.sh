# Shell helpers for the end-to-end runs of morvessa.exe under Wine, sourced
# by the tests/win/e2e_*_wine.sh scripts. The script must run inside
# script/wine-session: its prefix, its wineserver and its X display (Wine's
# desktop is bound to the display it started with, so the programs of a test
# use the session's display and start no X server of their own).
#
# Sourcing exits 77 (skipped) when the session has no X display (Xvfb is not
# installed) or xdotool or iconv is missing, and 2 outside a Wine session.
# After it, everything x_demo_session.sh gives is there ($work, `pids`,
# wait_for, first_repair, start_demo_server), and:
#   wine_run              cmake/wine-run.sh, every Wine run with a time limit
#   fail MESSAGE          prints MESSAGE, the visible windows and the logs in
#                         $work, exits 1 (so does any command that fails
#                         outside a test)
#   now_ms, seconds MS    the clock in milliseconds; MS printed as seconds
#   start_wine_program EXE SERVER
#                         starts EXE from $work with MORVESSA_SERVER=SERVER,
#                         output to $work/program.log; sets program_pid and
#                         started_ms
#   visible_windows NAME  the ids of the visible windows whose name matches
#                         the regular expression NAME, one a line
#   wait_for_program_exit SECONDS
#                         waits for program_pid to end; sets status (its exit
#                         code); fails when it is still running
#   end_with_escape WINDOW SECONDS
#                         Esc in WINDOW ends the running program with exit
#                         code 0 within SECONDS, or fails
#   watch_state_file      the path of the watch state file in the prefix's
#                         local application data (none when a test starts);
#                         empty while there is none
#   balloon_shown         true while Wine's notification area shows a balloon

for tool in xdotool iconv; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
if [ -z "${WINEPREFIX:-}" ]; then
  echo "run this through script/wine-session" >&2
  exit 2
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "SKIP: the Wine session has no X display (Xvfb is not installed)"
  exit 77
fi

source "$(dirname "${BASH_SOURCE[0]}")/../support/x_demo_session.sh"

# The tests of a session share its prefix, and morvessa.exe keeps the
# repairs it watches per user in it (%LOCALAPPDATA%\Morvessa, which Wine sets
# itself, whatever the environment says): each test starts without any,
# whichever test ran before it. The tests that start morvessa.exe run alone.
find "$WINEPREFIX/drive_c/users" -mindepth 1 -type d -name Morvessa -prune -exec rm -rf {} + 2>/dev/null || true

wine_run=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../cmake" && pwd)/wine-run.sh
export MORVESSA_WINE_TIMEOUT=${MORVESSA_WINE_TIMEOUT:-90}

fail() {
  # A command failing here (a search that finds no window) must not fail
  # again through the trap below.
  trap - ERR
  echo "FAIL: $*"
  echo "--- visible windows:"
  local id log
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    echo "$id $(xdotool getwindowname "$id" 2>/dev/null)"
  done
  for log in "$work"/*.log; do
    [ -e "$log" ] || continue
    echo "--- $(basename "$log"):"
    cat "$log"
  done
  exit 1
}

# A command that fails outside a test (an xdotool call on a window that has
# gone, say) ends the script as a failure that says where.
set -E
trap 'fail "line $LINENO: \"$BASH_COMMAND\" exited with status $?"' ERR

now_ms() { echo $(($(date +%s%N) / 1000000)); }
seconds() { printf '%d.%02d' $(($1 / 1000)) $(($1 % 1000 / 10)); }

start_wine_program() {
  started_ms=$(now_ms)
  (cd "$work" && MORVESSA_SERVER=$2 exec "$wine_run" "$1" >"$work/program.log" 2>&1) &
  program_pid=$!
  pids+=("$program_pid")
}

visible_windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }

# Waits up to 40 s for a visible main window of morvessa.exe and prints its
# id. The start-up progress window has the same title: it is told apart by
# `not` ($1), a window id to pass over.
main_window() {
  local not=${1:-} id
  for _ in $(seq 400); do
    for id in $(visible_windows '^Morvessa\('); do
      [ "$id" != "$not" ] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

wait_for_program_exit() {
  wait_for "$1" bash -c "! kill -0 $program_pid 2>/dev/null" || fail "the program did not end within $1 s"
  status=0
  wait "$program_pid" || status=$?
}

end_with_escape() {
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended before Esc"
  xdotool windowfocus --sync "$1"
  xdotool key --clearmodifiers Escape
  wait_for_program_exit "$2"
  [ "$status" -eq 0 ] || fail "exit code $status after Esc, expected 0"
}

watch_state_file() { find "$WINEPREFIX/drive_c/users" -path '*/Morvessa/watch-state' -print -quit 2>/dev/null; }

# Wine's balloon is a visible top-level window without a name, other than
# the root window.
balloon_shown() {
  local root
  root=$(printf '%d' "$(xwininfo -root | awk '/Window id/ { print $4 }')")
  [ -n "$(xdotool search --onlyvisible --name '^$' 2>/dev/null | grep -vx "$root" | head -n 1 || true)" ]
}

#!/usr/bin/env bash
# What an idle watching window costs: the window queries the first sample
# repair, 自动刷新 is ticked through real keys (xdotool), and after a few
# seconds to settle the context switches of all the process's threads
# (voluntary + nonvoluntary, /proc/PID/task/*/status) are counted over
# SECONDS seconds while it waits for its next check (the check interval is
# 600 s; the window's timer wakes it once a minute meanwhile); then again
# with 自动刷新 unticked, for comparison.
#
# Usage: bench/idle-watch-switches.sh linux [BUILD_DIR] [SECONDS]
#          (default: build, 60)
#        script/wine-session bench/idle-watch-switches.sh windows [BUILD_WINDOWS_DIR] [SECONDS] [LINUX_BUILD_DIR]
#          (default: build-windows, 60, build; morvessa.exe under Wine,
#          against the Linux build's stand-in server)
set -euo pipefail
cd "$(dirname "$0")/.."
platform=${1:-linux}
seconds=${3:-60}
records=$PWD/tools/demo_server/sample-records.txt

case "$platform" in
  linux)
    build=$(realpath "${2:-build}")
    source tests/support/x_demo_session.sh
    start_demo_server "$build/tools/morvessa-demo-server" "$records"
    start_xvfb 800x500x24
    cp "$build/src/gui/morvessa" "$work/morvessa"
    (cd "$work" && MORVESSA_SERVER=127.0.0.1:$port MORVESSA_WATCH_INTERVAL_S=600 QT_QPA_PLATFORM=xcb \
      exec "$work/morvessa" >"$work/program.log" 2>&1) &
    pid=$!
    pids+=("$pid")
    ;;
  windows)
    build=$(realpath "${2:-build-windows}")
    linux_build=$(realpath "${4:-build}")
    source tests/win/wine_x_session.sh
    export MORVESSA_WINE_TIMEOUT=$((seconds * 2 + 120))  # the program's time limit under Wine
    start_demo_server "$linux_build/tools/morvessa-demo-server" "$records"
    mkdir "$work/app"
    cp "$build/src/win/morvessa.exe" "$work/app/morvessa.exe"
    MORVESSA_WATCH_INTERVAL_S=600 start_wine_program "$work/app/morvessa.exe" "127.0.0.1:$port"
    # wine-run.sh becomes `timeout`, which runs the program as its child
    # (before that, wine-run.sh's own short-lived children come and go).
    pid=
    for _ in $(seq 100); do
      if [ "$(cat /proc/"$program_pid"/comm 2>/dev/null)" = timeout ]; then
        pid=$(awk -v parent="$program_pid" '$4 == parent { print $1; exit }' /proc/[0-9]*/stat 2>/dev/null || true)
        [ -n "$pid" ] && grep -qa morvessa.exe /proc/"$pid"/cmdline 2>/dev/null && break
      fi
      pid=
      sleep 0.1
    done
    [ -n "$pid" ] || { echo "no Wine process under $program_pid" >&2; exit 1; }
    ;;
  *)
    echo "usage: $0 linux|windows [BUILD_DIR] [SECONDS]" >&2
    exit 2
    ;;
esac
read -r lot phone < <(first_repair "$records")

# One line per thread of process $1: its id and its switches so far.
switches() {
  local status
  for status in /proc/"$1"/task/*/status; do
    awk -v tid="$(basename "$(dirname "$status")")" \
      '/^(voluntary|nonvoluntary)_ctxt_switches:/ { total += $2 } END { print tid, total + 0 }' "$status" 2>/dev/null ||
      true
  done
}
# Counts over $seconds and prints the rate for the state named $1: the
# switches of every thread alive at the end since the start (all of them for
# a thread that started meanwhile).
measure() {
  switches "$pid" >"$work/before"
  sleep "$seconds"
  switches "$pid" >"$work/after"
  awk -v name="$1" -v s="$seconds" '
    FNR == NR { before[$1] = $2; next }
    { n += $2 - ($1 in before ? before[$1] : 0); threads++ }
    END { printf "%-28s %6d switches in %d s = %.3f/s (%d threads)\n", name, n, s, n / s, threads }
  ' "$work/before" "$work/after"
}

window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Morvessa\(' | head -n 1)
xdotool windowfocus --sync "$window"
sleep 0.5
type_query "$lot" "$phone"
wait_for 20 grep -q "LOT=$lot" "$work/server.log"
sleep 1
# On through the list and 选择框1 to 自动刷新.
xdotool key Tab Tab Tab space
# Ticking it connects the notifier (under Wine the notification area talks
# to the window for some seconds): the idle time starts after that.
sleep 15
echo "morvessa ($platform), pid $pid, interval 600 s"
measure "watching, between checks"
[ "$(grep -c "LOT=$lot" "$work/server.log")" -eq 1 ] || echo "note: a check ran during the measurement" >&2
xdotool windowfocus --sync "$window"
xdotool key space  # 自动刷新 still has the focus: unticked
sleep 5
measure "not watching"

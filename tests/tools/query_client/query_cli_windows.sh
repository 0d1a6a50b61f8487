#!/usr/bin/env bash
# morvessa-query.exe under Wine against the Linux morvessa-demo-server: for
# each case the Windows client must print the same bytes on both streams and
# end with the same status as the Linux client given the same arguments.
# Usage: query_cli_windows.sh LINUX_TOOLS_DIR WINDOWS_QUERY_EXE RECORDS_FILE
# Runs inside script/wine-session (the Wine prefix); exits 77 (skipped) when
# the Linux programs have not been built.
set -uo pipefail
linux_tools=$1
windows_query=$2
records=$3
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../../cmake/wine-run.sh

if [ ! -x "$linux_tools/morvessa-query" ] || [ ! -x "$linux_tools/morvessa-demo-server" ]; then
  echo "query_cli_windows: no Linux build in $linux_tools; skipped"
  exit 77
fi

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$linux_tools/morvessa-demo-server" --port 0 --records "$records" >"$work/server.log" 2>&1 &
server_pid=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's|^listening on http://127.0.0.1:\([0-9]*\).*|\1|p' "$work/server.log")
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "query_cli_windows: the demo server did not start" >&2
  cat "$work/server.log" >&2
  exit 1
fi
server=127.0.0.1:$port

failures=0
# The standard error to compare: all of it, or with --sentence-only its first
# line (the sentence for the user) and whether a detail line follows; the
# detail itself is each HTTP library's own text and differs by design.
error_text() {
  if [ "$1" = yes ]; then
    head -n 1 "$2"
    [ "$(sed -n 2p "$2")" != "" ] && echo "(a detail line follows)"
  else
    cat "$2"
  fi
}

# compare NAME [--sentence-only] [VAR=VALUE...] -- ARGUMENTS...: runs both
# clients and compares.
compare() {
  local name=$1; shift
  local sentence_only=no
  if [ "$1" = --sentence-only ]; then sentence_only=yes; shift; fi
  local env=()
  while [ "$1" != "--" ]; do env+=("$1"); shift; done
  shift
  env -u MORVESSA_SERVER "${env[@]}" "$linux_tools/morvessa-query" "$@" >"$work/linux.out" 2>"$work/linux.err"
  local linux_status=$?
  env -u MORVESSA_SERVER "${env[@]}" "$wine_run" "$windows_query" "$@" >"$work/windows.out" 2>"$work/windows.err" </dev/null
  local windows_status=$?
  if [ "$linux_status" != "$windows_status" ] || ! cmp -s "$work/linux.out" "$work/windows.out" ||
     ! cmp -s <(error_text "$sentence_only" "$work/linux.err") <(error_text "$sentence_only" "$work/windows.err"); then
    echo "FAILED $name: status linux $linux_status, windows $windows_status"
    diff <(cat "$work/linux.out"; echo "--- stderr"; cat "$work/linux.err") \
         <(cat "$work/windows.out"; echo "--- stderr"; cat "$work/windows.err") | head -20
    failures=$((failures + 1))
  else
    echo "ok $name (status $linux_status)"
  fi
}

compare found -- --server "$server" R2611020137 135790
compare found-json -- --json --server "$server" R2611020137 135790
compare not-found -- --server "$server" R0000000000 000000
compare not-found-json -- --json --server "$server" R0000000000 000000
compare bad-phone -- --server "$server" R2611020137 13579x
compare lot-with-blanks -- --server "$server" "  R2611020137　" " 135790"
compare lot-too-long -- --server "$server" "$(printf 'R%.0s' $(seq 2100))" 135790
compare lot-with-line-break -- --server "$server" $'R2611020137\r\nHost: evil.example' 135790
compare lot-outside-gbk -- --server "$server" "R26110😀0137" 135790
compare bad-server -- --server "evil/path" R2611020137 135790
compare missing-arguments -- --server "$server"
compare server-from-environment MORVESSA_SERVER="$server" -- R2611020137 135790
compare refused-connection --sentence-only -- --server 127.0.0.1:1 R2611020137 135790
compare help -- --help
compare version -- --version

[ "$failures" -eq 0 ]

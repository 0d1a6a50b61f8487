#!/usr/bin/env bash
# Runs a command with DISPLAY set to an Xvfb of its own, on a display the X
# server picks itself; Wine needs an X display to create windows. The X
# server ends with the command.
# Usage: with_xvfb.sh COMMAND [ARGUMENTS...]
set -uo pipefail
display_file=$(mktemp)
exec 3>"$display_file"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
  grep -q '[0-9]' "$display_file" && break
  sleep 0.1
done
grep -q '[0-9]' "$display_file" || { echo "with_xvfb.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$display_file")
"$@"

#!/usr/bin/env bash
# Runs a command that makes windows under Wine on the X display of
# script/wine-session (Wine's desktop is bound to the display it started
# with, so a display of the command's own would not do). Exits 77 (skipped)
# when the session has no display because Xvfb is not installed.
# Usage: with_wine_display.sh COMMAND [ARGUMENTS...]
set -uo pipefail
if [ -z "${DISPLAY:-}" ]; then
  echo "SKIP: the Wine session has no X display (Xvfb is not installed)"
  exit 77
fi
exec "$@"

#!/usr/bin/env bash
# Runs one Windows program under Wine, with a time limit, inside the prefix
# that script/wine-session prepared (WINEPREFIX, LOCPATH and LC_ALL come from
# there). CTest uses this as the cross-compiling emulator.
# Usage: wine-run.sh PROGRAM.exe [ARGUMENTS...]
# MORVESSA_WINE_TIMEOUT: seconds before the run is stopped (default 120).
set -uo pipefail
if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX" ]; then
  echo "wine-run.sh: no Wine prefix; run the tests through script/wine-session" >&2
  exit 2
fi
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winedbg.exe=d}
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
exec timeout -k 5 "${MORVESSA_WINE_TIMEOUT:-120}" "$wine" "$@"

#!/bin/sh
# Runs morvessa-query (the first argument) with the other arguments, for
# help2man: the usage line that --help wraps onto a second line is joined
# into one, which help2man then reads as the manual's synopsis.
program=$1
shift
"$program" "$@" | awk '
  NR == 1 && /^Usage:/ { usage = $0; next }
  usage != "" && /^ +\[/ { sub(/^ +/, " "); usage = usage $0; next }
  usage != "" { print usage; usage = "" }
  { print }
  END { if (usage != "") print usage }'

# Shell helpers for reading the real program's window as a screen reader
# does, over AT-SPI on a private accessibility bus; sourced by the
# end-to-end scripts that run under dbus-run-session, after
# tests/support/x_demo_session.sh and start_xvfb.
#
# Sourcing exits 77 (skipped) without a private session bus, the bus
# launcher or pyatspi. Then:
#   start_atspi_bus        starts the accessibility bus for this session bus
#                          and X display; fails when it does not come up
#   accessible_tree PID    prints the tree of PID's windows (see
#                          accessible_tree.py)
#   accessible_line PID PATTERN
#                          waits up to 10 s for a line of PID's tree that
#                          matches the extended regular expression PATTERN
#                          (leading blanks ignored) and prints it; fails
#                          after printing the last tree read on stderr

[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "SKIP: no private session bus"; exit 77; }
atspi_launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$atspi_launcher" ] || { echo "SKIP: at-spi2-core is not installed"; exit 77; }
# The system's interpreter: pyatspi is a Debian package (python3-pyatspi).
atspi_python=/usr/bin/python3
"$atspi_python" -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
atspi_tree_script=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/accessible_tree.py

# Qt turns its bridge on only when told that a screen reader runs.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# Started here rather than by the session bus on demand, so that it knows the
# X display; waited for by its name, since asking for the bus before would
# make the session bus start a second one.
start_atspi_bus() {
  "$atspi_launcher" --launch-immediately >"$work/atspi.log" 2>&1 &
  pids+=($!)
  wait_for 10 bash -c "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'"
}

accessible_tree() { "$atspi_python" "$atspi_tree_script" "$1"; }

accessible_line() {
  local tries=50 tree
  while :; do
    tree=$(accessible_tree "$1" 2>&1) || true
    if sed 's/^ *//' <<<"$tree" | grep -E -m 1 -- "$2"; then return 0; fi
    tries=$((tries - 1))
    if ((tries <= 0)); then
      echo "--- no line matching '$2' in:" >&2
      echo "$tree" >&2
      return 1
    fi
    sleep 0.2
  done
}

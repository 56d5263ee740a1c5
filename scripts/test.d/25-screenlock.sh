#!/usr/bin/env bash
# The screen lock over D-Bus: its test runs against a mock logind (python3-dbusmock's template)
# on a private system bus and a mock screen saver on a private session bus. No real bus of the
# machine is ever asked.
set -euo pipefail
cd "$(dirname "$0")/../.."
test_bin=build/shell_dbus_screen_lock_test
if [ ! -x "$test_bin" ]; then
  echo "screenlock: $test_bin is missing (the shell is off?); skipped"
  exit 0
fi
# Debian's interpreter, which has python3-dbusmock, whatever python3 comes first in PATH.
py=/usr/bin/python3

tmp="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# A private bus listening on a socket of our own; the session configuration serves both.
start_bus() {
  dbus-daemon --config-file=/usr/share/dbus-1/session.conf --nofork --nopidfile \
    --address="unix:path=$tmp/$1" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -S "$tmp/$1" ] && return 0; sleep 0.05; done
  echo "screenlock: the $1 bus did not start" >&2
  return 1
}
start_bus system
start_bus session
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$tmp/system"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/session"

"$py" -m dbusmock --template logind >"$tmp/logind.log" 2>&1 &
pids+=($!)
"$py" -m dbusmock --session org.freedesktop.ScreenSaver /org/freedesktop/ScreenSaver \
  org.freedesktop.ScreenSaver >"$tmp/saver.log" 2>&1 &
pids+=($!)

owned() {
  gdbus call --"$1" --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$2" 2>/dev/null | grep -q true
}
for _ in $(seq 200); do
  owned system org.freedesktop.login1 && owned session org.freedesktop.ScreenSaver && break
  sleep 0.05
done
if ! owned system org.freedesktop.login1 || ! owned session org.freedesktop.ScreenSaver; then
  echo "screenlock: the mocks did not start" >&2
  cat "$tmp/logind.log" "$tmp/saver.log" >&2
  exit 1
fi

ZIMO_SCREENLOCK_SESSION=1 "$test_bin"

#!/usr/bin/env bash
# Runs a command inside a private desktop session: a virtual X display, a private session bus
# and an unlocked keyring on it. Everything started here ends with the command (no exec below,
# so the trap that stops the display still runs).
set -euo pipefail
display="${ZIMO_DISPLAY:-:77}"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY="$display"
dbus-run-session -- bash -c '
  printf "zimo-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  exec "$@"' bash "$@"

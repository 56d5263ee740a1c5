#!/usr/bin/env bash
# Runs a command inside a private desktop session: a virtual X display, a private session bus
# and an unlocked keyring on it. Everything started here ends with the command.
#
# The display is the first free one (Xvfb picks it), so several sessions can run side by side;
# set ZIMO_DISPLAY (e.g. :77) to force one. With ZIMO_PRIVATE_HOME=1 the session gets a fresh
# home of its own (keyring, configuration, caches), removed with it: tests never share a keyring
# with each other or with the user.
set -euo pipefail
tmp="$(mktemp -d)"
trap 'kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$tmp"' EXIT
if [ -n "${ZIMO_DISPLAY:-}" ]; then
  Xvfb "$ZIMO_DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  display="$ZIMO_DISPLAY"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
else
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
  display=":$(head -n1 "$tmp/display")"
fi
[ -e "/tmp/.X11-unix/X${display#:}" ] || { echo "with-session: Xvfb did not start" >&2; exit 1; }
export DISPLAY="$display"
if [ "${ZIMO_PRIVATE_HOME:-}" = 1 ]; then
  export HOME="$tmp/home"
  mkdir -p "$HOME"
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
fi
# No accessibility bus: nothing here reads it, and it only adds processes and noise.
export NO_AT_BRIDGE=1
# Not exec: the trap above must outlive the command to stop Xvfb.
status=0
# The keyring must own its bus name before anything asks for a secret: a call that comes first
# makes D-Bus start a second daemon, which finds the first one's half-written keyring and asks
# for a password nobody gives. So ask the bus (which starts nothing) until the name is owned,
# and only then the keyring itself whether its default collection is unlocked.
dbus-run-session -- bash -c '
  set -euo pipefail
  wait_s="${ZIMO_KEYRING_WAIT_S:-60}"
  if ! printf "zimo-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null; then
    echo "with-session: gnome-keyring-daemon did not start" >&2
    exit 1
  fi
  ready() {
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
      grep -q true || return 1
    dbus-send --session --print-reply=literal --dest=org.freedesktop.secrets \
      /org/freedesktop/secrets/aliases/default org.freedesktop.DBus.Properties.Get \
      string:org.freedesktop.Secret.Collection string:Locked 2>/dev/null | grep -q false
  }
  start=$SECONDS
  until ready; do
    if [ $((SECONDS - start)) -ge "$wait_s" ]; then
      echo "with-session: the keyring did not own org.freedesktop.secrets with its default" \
        "collection unlocked within ${wait_s}s" >&2
      exit 1
    fi
    sleep 0.1
  done
  exec "$@"' bash "$@" || status=$?
exit "$status"

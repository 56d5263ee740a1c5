#!/usr/bin/env bash
# Builds the app and starts it. Without a display it starts a virtual one (and a session bus
# with a keyring) and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; starting the app on a virtual display (Xvfb)"
  exec scripts/with-session.sh build/zimo "$@"
fi
exec build/zimo "$@"

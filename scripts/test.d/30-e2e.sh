#!/usr/bin/env bash
# The real app end to end: build/zimo-e2e driven through WebKitWebDriver inside a private desktop
# session (virtual display, session bus, unlocked keyring).
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ ! -x build/zimo-e2e ]; then
  echo "e2e: build/zimo-e2e is missing; build with ZIMO_SHELL=ON first" >&2
  exit 1
fi
# One file at a time: the files share the display, its pointer and the windows found by name,
# and the click-through tests wait on real time that a second app starting beside them slows.
scripts/with-session.sh node --test --test-concurrency=1 tests/e2e/

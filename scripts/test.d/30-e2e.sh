#!/usr/bin/env bash
# The real app end to end: build/zimo-e2e driven through WebKitWebDriver inside a private desktop
# session (virtual display, session bus, unlocked keyring).
#
# Each test file runs alone in a session of its own: a real pointer, the keyboard focus or a
# keyring written by one file must not reach another file's app.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ ! -x build/zimo-e2e ]; then
  echo "e2e: build/zimo-e2e is missing; build with ZIMO_SHELL=ON first" >&2
  exit 1
fi
# Each app starts in a fresh home that is removed when it quits; Mesa's shader cache there may
# still be written by a web process on its way out, which makes the removal fail.
export MESA_SHADER_CACHE_DISABLE=true
# The fake service's port: the caller's, or one free now, so that two runs on one machine do
# not meet on the built-in one. The tests and the test build both read it from here.
if [ -z "${ZIMO_E2E_PORT:-}" ]; then
  ZIMO_E2E_PORT="$(node -e '
    const s = require("net").createServer();
    s.listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); });')"
fi
export ZIMO_E2E_PORT
echo "e2e: fake service on port $ZIMO_E2E_PORT"
status=0
for file in tests/e2e/*.test.mjs; do
  ZIMO_PRIVATE_HOME=1 scripts/with-session.sh node --test "$file" || status=1
done
exit "$status"

#!/usr/bin/env bash
# Copies of the passphrase, the device token and the step-up token left in the app's processes
# after a lock (see secret_copies.mjs). Prints, never fails on counts. Reads the processes'
# memory, so it runs as root (or with ptrace rights over them).
#   bench/secret_copies.sh [unlocks]
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/zimo-e2e ] || { echo "secret_copies: build/zimo-e2e is missing; run scripts/build.sh first" >&2; exit 1; }
# A keyring of its own: the bench sets up a login, which must not meet another one.
ZIMO_PRIVATE_HOME=1 exec scripts/with-session.sh node bench/secret_copies.mjs "$@"

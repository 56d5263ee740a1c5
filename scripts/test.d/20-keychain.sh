#!/usr/bin/env bash
# The real keychain: the Secret Service tests against gnome-keyring, started unlocked inside a
# private session bus, so no user keyring is ever touched. The locked-keyring test locks its
# session's keyring and answers the keyring's prompts, so it gets a session of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ ! -x build/secret_keychain_test ]; then
  echo "keychain: build/secret_keychain_test is missing (the shell is off?); skipped"
  exit 0
fi
ZIMO_KEYCHAIN_SESSION=1 ZIMO_PRIVATE_HOME=1 scripts/with-session.sh \
  ctest --test-dir build -L keychain -E LockedKeyring --output-on-failure
ZIMO_LOCKED_KEYRING_SESSION=1 ZIMO_PRIVATE_HOME=1 scripts/with-session.sh \
  ctest --test-dir build -R LockedKeyring --output-on-failure

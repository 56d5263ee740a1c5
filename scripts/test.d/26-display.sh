#!/usr/bin/env bash
# The shell's tests that need an X display (the real CLIPBOARD selection, the window's input
# shape as the X server records it) run on a private virtual one, so they never touch the
# user's clipboard or desktop.
set -euo pipefail
cd "$(dirname "$0")/../.."
for bin in build/shell_gtk_pasteboard_test build/shell_gtk_shell_test; do
  if [ ! -x "$bin" ]; then
    echo "display: $bin is missing (the shell is off?); skipped"
    continue
  fi
  scripts/with-session.sh "$bin" --gtest_brief=1
done

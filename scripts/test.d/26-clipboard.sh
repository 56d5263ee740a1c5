#!/usr/bin/env bash
# The real CLIPBOARD selection: its test needs an X display, so it runs on a private virtual
# one and never touches the user's clipboard.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=build/shell_gtk_pasteboard_test
if [ ! -x "$bin" ]; then
  echo "clipboard: $bin is missing (the shell is off?); skipped"
  exit 0
fi
scripts/with-session.sh "$bin" --gtest_brief=1

#!/usr/bin/env bash
# The real notifier (libnotify) on a private session bus: against python3-dbusmock's
# notification-daemon template, which records what it is asked to show. No user session is ever
# touched.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=build/shell_libnotify_notifier_test
if [ ! -x "$bin" ]; then
  echo "notify: $bin is missing (the shell is off?); skipped"
  exit 0
fi
# Debian's interpreter, where python3-dbusmock lives (another python3 may come first on PATH).
py=/usr/bin/python3

dbus-run-session -- bash -c '
  set -euo pipefail
  "$1" -m dbusmock --template notification_daemon >/dev/null 2>&1 &
  mock=$!
  trap "kill $mock 2>/dev/null || true" EXIT
  for _ in $(seq 100); do
    gdbus introspect --session --dest org.freedesktop.Notifications \
      --object-path /org/freedesktop/Notifications >/dev/null 2>&1 && break
    sleep 0.1
  done
  ZIMO_NOTIFY_SESSION=mock "$2" --gtest_brief=1
' bash "$py" "$bin"

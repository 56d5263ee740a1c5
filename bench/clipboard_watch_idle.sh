#!/usr/bin/env bash
# What clipboard watching adds to an idle app (see clipboard_watch_idle.mjs): prints, never fails
# on time.
#   bench/clipboard_watch_idle.sh            60 s per case; ZIMO_BENCH_SECONDS=20 for a shorter run
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/zimo-e2e ] || { echo "clipboard_watch_idle: build/zimo-e2e is missing; run scripts/build.sh first" >&2; exit 1; }
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
echo "clipboard watch idle benchmark: ${ZIMO_BENCH_SECONDS:-60} s per case, CPU from /proc"
for mode in on off; do
  ZIMO_PRIVATE_HOME=1 scripts/with-session.sh node bench/clipboard_watch_idle.mjs "$mode" 2>&1 |
    grep -v '^dbus-daemon' | tee -a "$out"
done
awk '/^result on/ { on = $3 } /^result off/ { off = $3 }
     END { if (on != "" && off != "") printf "\nwatching adds %.4f %% of one core\n", on - off }' "$out"

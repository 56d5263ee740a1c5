#!/usr/bin/env bash
# The idle mascot's cost in the real engine (see page_idle.mjs): prints, never fails on time.
#   bench/page_idle.sh            60 s per case; ZIMO_BENCH_SECONDS=20 for a shorter run
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/zimo-e2e ] || { echo "page_idle: build/zimo-e2e is missing; run scripts/build.sh first" >&2; exit 1; }
exec scripts/with-session.sh node bench/page_idle.mjs

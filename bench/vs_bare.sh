#!/usr/bin/env bash
# The app against the bare engine, interleaved, in a private desktop session (see vs_bare.mjs).
#   bench/vs_bare.sh                                   5 pairs, 60 s idle each
#   ZIMO_BENCH_PAIRS=3 ZIMO_BENCH_SECONDS=20 bench/vs_bare.sh
# Measures and prints; never fails on a figure.
set -euo pipefail
cd "$(dirname "$0")/.."
app="${ZIMO_BENCH_APP:-build/zimo-e2e}"
[ -x "$app" ] || { echo "vs_bare: $app is missing; run scripts/build.sh first" >&2; exit 1; }
if [ ! -x build/bare_engine ] || [ bench/bare_engine.cpp -nt build/bare_engine ]; then
  # shellcheck disable=SC2046
  c++ -std=c++20 -O2 -o build/bare_engine bench/bare_engine.cpp \
    $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
fi
export ZIMO_PRIVATE_HOME=1
exec scripts/with-session.sh node bench/vs_bare.mjs

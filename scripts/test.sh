#!/usr/bin/env bash
# Builds everything and runs every test: the core's tests (also under AddressSanitizer and
# UndefinedBehaviorSanitizer), the service tests, the page's tests, the real app end to end,
# and the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

echo "== format"
scripts/format.sh --check

echo "== layers"
scripts/check-layers.sh

echo "== build"
# The type a package is built with, so that the packager's build stays clean without a build
# of its own here.
scripts/build.sh build -DCMAKE_BUILD_TYPE=Release

echo "== core and service tests"
ctest --test-dir build --output-on-failure -j"$jobs" -LE 'e2e|keychain'

echo "== core tests under ASan+UBSan"
scripts/build.sh build-asan -DZIMO_SHELL=OFF -DZIMO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE e2e

for stage in scripts/test.d/*.sh; do
  [ -e "$stage" ] || continue
  echo "== $(basename "$stage" .sh)"
  bash "$stage"
done

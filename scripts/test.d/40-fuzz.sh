#!/usr/bin/env bash
# Fuzzes the readers of outside bytes (the vault record, the policy, sealed values, the alert
# stream, the preferences file, the page's bridge messages, the service's replies) for a bounded
# time each. Inputs that crash, hang or exhaust memory are kept under fuzz/regressions/<target>/,
# where a unit test replays them, and fail this stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${ZIMO_FUZZ_SECONDS:-20}"
dir=build-fuzz

# clang 16: the first clang whose C++ support takes libstdc++'s std::expected (see cmake/fuzz.cmake).
cc=clang
cxx=clang++
if command -v clang++-16 >/dev/null; then
  cc=clang-16
  cxx=clang++-16
fi
mkdir -p "$dir"
CC="$cc" CXX="$cxx" cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIMO_SHELL=OFF \
  -DZIMO_TESTS=OFF -DZIMO_FUZZ=ON >"$dir/configure.log" 2>&1 || {
  cat "$dir/configure.log"
  exit 1
}
cmake --build "$dir" -j4

status=0
for src in fuzz/*_fuzz.cpp; do
  name="$(basename "$src" .cpp)"
  corpus="$dir/corpus/$name"
  artifacts="$dir/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  echo "fuzz: $name for ${seconds}s"
  if ! "$dir/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" "${seeds[@]}" \
    >"$dir/$name.log" 2>&1; then
    status=1
    tail -40 "$dir/$name.log"
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$dir/$name.log" || true
  for found in "$artifacts"/*; do
    [ -e "$found" ] || continue
    mkdir -p "fuzz/regressions/$name"
    cp "$found" "fuzz/regressions/$name/"
    echo "fuzz: kept $(basename "$found") in fuzz/regressions/$name/"
    rm "$found"
  done
done
exit "$status"

#!/usr/bin/env bash
# The click-through test's cost, in a private desktop session. Measures and prints; never fails
# on a figure.
#   bench/hit_test.sh [seconds]     (default 60)
# 1. build/hit_test_bench (a build with -DZIMO_BENCH=ON): one pass and each of its window-shell
#    queries, against a real window on the virtual display;
# 2. the real app (build/zimo-e2e) left idle: CPU time of its main thread and of its whole
#    process over [seconds] with the pointer outside the window, then again with the pointer
#    moving across the window the whole time (xdotool).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" != "--inside" ]; then
  exec scripts/with-session.sh bash bench/hit_test.sh --inside "${1:-60}"
fi
seconds="${2:-60}"
app=build/zimo-e2e
[ -x "$app" ] || { echo "bench: $app is missing; build first" >&2; exit 1; }

if [ -x build/hit_test_bench ]; then
  echo "== one hit-test pass (Google Benchmark)"
  build/hit_test_bench --benchmark_min_time=2 2>/dev/null | grep -E '^(BM_|Benchmark|-)'
else
  echo "== build/hit_test_bench is missing (configure with -DZIMO_BENCH=ON); skipped"
fi

home="$(mktemp -d)"
pid=""
mover=""
trap '[ -n "$mover" ] && kill "$mover" 2>/dev/null; [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run"
mkdir -m 700 "$home/run"
ticks="$(getconf CLK_TCK)"

# utime + stime of /proc/<pid>/task/<tid>/stat or /proc/<pid>/stat, in clock ticks. The command
# name may hold spaces, so the fields are counted after its closing parenthesis.
cpu_ticks() { sed 's/.*) //' "$1" | awk '{ print $12 + $13 }'; }

"$app" >"$home/app.log" 2>&1 &
pid=$!
window=""
for _ in $(seq 200); do
  window="$(xdotool search --onlyvisible --pid "$pid" --name '^Zimo$' 2>/dev/null | head -n1 || true)"
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { echo "bench: the window never showed" >&2; cat "$home/app.log" >&2; exit 1; }
# The page settles its place and its hit rectangles first.
sleep 5
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "== the app idle for ${seconds} s each (window ${WIDTH}x${HEIGHT} at ${X},${Y})"

measure() {
  local what="$1" main0 all0 main1 all1
  main0="$(cpu_ticks "/proc/$pid/task/$pid/stat")"
  all0="$(cpu_ticks "/proc/$pid/stat")"
  sleep "$seconds"
  main1="$(cpu_ticks "/proc/$pid/task/$pid/stat")"
  all1="$(cpu_ticks "/proc/$pid/stat")"
  awk -v w="$what" -v m=$((main1 - main0)) -v a=$((all1 - all0)) -v t="$ticks" -v s="$seconds" \
    'BEGIN { printf "%-34s main thread %6.2f ms/s   whole process %6.2f ms/s\n", w, m * 1000 / t / s, a * 1000 / t / s }'
}

xdotool mousemove 5 5
measure "pointer outside the window"

# Back and forth across the window's middle row, a step every 20 ms.
(
  while :; do
    for dx in $(seq -20 8 $((WIDTH + 20))) $(seq $((WIDTH + 20)) -8 -20); do
      xdotool mousemove $((X + dx)) $((Y + HEIGHT / 2))
      sleep 0.02
    done
  done
) &
mover=$!
measure "pointer moving across the window"

#!/usr/bin/env bash
# Start-up and footprint of the real app (build/zimo-e2e with its embedded page), in a private
# desktop session. Measures and prints; never fails on a figure.
#   bench/startup.sh [runs]      (default 10)
# 1. median time from process start to `ready` (window `main` mapped), over [runs] starts;
# 2. PSS of the whole process tree (app, WebKit web and network processes) 10 s after start,
#    from /proc/*/smaps_rollup;
# 3. CPU time of the tree over the following 30 s of idling;
# 4. median round trip of 1,000 sequential invokes of `win_pos`.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" != "--inside" ]; then
  exec scripts/with-session.sh bash bench/startup.sh --inside "${1:-10}"
fi
runs="${2:-10}"
app=build/zimo-e2e
[ -x "$app" ] || { echo "bench: $app is missing; build first" >&2; exit 1; }

home="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_CACHE_HOME="$home/cache"

now_ns() { date +%s%N; }

# The app and every process below it.
tree() {
  local todo=("$1") out=()
  while ((${#todo[@]})); do
    local p="${todo[0]}"
    todo=("${todo[@]:1}")
    out+=("$p")
    for c in /proc/"$p"/task/*/children; do
      [ -r "$c" ] && for k in $(cat "$c"); do todo+=("$k"); done
    done
  done
  echo "${out[@]}"
}

pss_kib() {
  local total=0 p v
  for p in $(tree "$1"); do
    v="$(awk '/^Pss:/{print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || true)"
    total=$((total + ${v:-0}))
  done
  echo "$total"
}

cpu_ticks() {
  local total=0 p
  for p in $(tree "$1"); do
    # utime and stime: fields 14 and 15, counted after the parenthesised command name.
    total=$((total + $(sed 's/.*) //' "/proc/$p/stat" 2>/dev/null | awk '{print $12 + $13}' || echo 0)))
  done
  echo "$total"
}

wait_visible() {
  local deadline=$(($(now_ns) + 20000000000))
  while [ "$(now_ns)" -lt "$deadline" ]; do
    xdotool search --onlyvisible --name '^Zimo$' >/dev/null 2>&1 && return 0
    sleep 0.005
  done
  return 1
}

stop_app() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}

echo "bench: $(nproc) CPUs, $runs starts of $app"
times=()
for ((i = 0; i < runs; i++)); do
  t0="$(now_ns)"
  "$app" >/dev/null 2>&1 &
  pid=$!
  if wait_visible; then
    times+=($((($(now_ns) - t0) / 1000000)))
  else
    echo "bench: start $i never became ready" >&2
  fi
  stop_app
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
n=${#sorted[@]}
if ((n)); then
  echo "start to ready: median ${sorted[$((n / 2))]} ms (min ${sorted[0]}, max ${sorted[$((n - 1))]}, n=$n)"
fi

"$app" >/dev/null 2>&1 &
pid=$!
sleep 10
hz="$(getconf CLK_TCK)"
echo "process tree 10 s after start: $(tree "$pid" | wc -w) processes, PSS $(($(pss_kib "$pid") / 1024)) MiB"
c0="$(cpu_ticks "$pid")"
sleep 30
c1="$(cpu_ticks "$pid")"
echo "CPU time of the tree over 30 s idle: $(((c1 - c0) * 1000 / hz)) ms"
stop_app

node bench/invoke_roundtrip.mjs 1000 win_pos

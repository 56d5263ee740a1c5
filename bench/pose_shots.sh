#!/usr/bin/env bash
# The mascot drawn by two builds, compared picture by picture, and the see-through check: every
# picture of the second build is matched with the closest picture of the first (the two cannot be
# taken on the same frame), and the part of each window that is not fully see-through is printed.
#   bench/pose_shots.sh <before binary> [after binary, default build/zimo-e2e]
# Prints; never fails on a figure.
set -euo pipefail
cd "$(dirname "$0")/.."
before="$1"
after="${2:-build/zimo-e2e}"
if [ ! -x build/window_shot ] || [ bench/window_shot.cpp -nt build/window_shot ]; then
  # shellcheck disable=SC2046
  c++ -std=c++20 -O2 -o build/window_shot bench/window_shot.cpp \
    $(pkg-config --cflags --libs gtk+-3.0 gdk-x11-3.0)
fi
dir="$(mktemp -d)"
export ZIMO_PRIVATE_HOME=1
ZIMO_E2E_BINARY="$before" scripts/with-session.sh node bench/pose_shots.mjs "$dir/before" 2>/dev/null
ZIMO_E2E_BINARY="$after" scripts/with-session.sh node bench/pose_shots.mjs "$dir/after" 2>/dev/null
for pose in idle hover asleep; do
  echo "== $pose"
  build/window_shot compare "$dir"/before/"$pose"-*.png -- "$dir"/after/"$pose"-*.png |
    sed "s/^after [0-9]*: //" | sort | uniq -c | sort -rn | head -n 5
  for side in before after; do
    build/window_shot opaque "$(ls "$dir/$side/$pose"-*.png | head -n1)" | sed "s|^$dir/||"
  done
done
echo "pictures kept in $dir"

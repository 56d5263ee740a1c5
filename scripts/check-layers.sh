#!/usr/bin/env bash
# The layers of src/ depend one way: base <- platform <- lock <- service <- app <- linux <- e2e
# (the test build's own commands) <- main.cpp. Fails on an include of a higher layer, on `Core` or
# `App` outside app/, linux/ and e2e/, and on a toolkit header outside linux/ and e2e/.
set -euo pipefail
cd "$(dirname "$0")/../src"
order=(base platform lock service app linux e2e)
rank() {
  local i
  for i in "${!order[@]}"; do [ "${order[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo 99
}
status=0
fail() { echo "layers: $*" >&2; status=1; }

while IFS= read -r file; do
  layer="${file%%/*}"
  [ "$file" = main.cpp ] && layer=main
  mine=$(rank "$layer")
  [ "$layer" = main ] && mine=100
  # Quoted includes name the layer they come from by their first folder.
  while IFS= read -r inc; do
    [ -n "$inc" ] || continue
    theirs=$(rank "${inc%%/*}")
    if [ "$theirs" -gt "$mine" ]; then
      fail "$file includes $inc: $layer may not depend on ${inc%%/*}"
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
  case "$layer" in
    app | linux | e2e | main) ;;
    *)
      # Code, not comments: `Core` and `App` belong to the application layer.
      if sed 's://.*$::' "$file" | grep -nE '\b(Core|App)\b' >/dev/null; then
        fail "$file names Core or App: only app/, linux/ and e2e/ may know them"
      fi
      ;;
  esac
  case "$layer" in
    linux | e2e) ;;
    *)
      if grep -nE '^#include <(gtk|gdk|glib|gio|gobject|webkit2|JavaScriptCore|libsecret|libnotify|libayatana-appindicator)[/.-]' "$file" >/dev/null; then
        fail "$file includes a toolkit header: only linux/ and e2e/ may"
      fi
      ;;
  esac
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's:^\./::' | sort)

if [ "$status" -eq 0 ]; then
  echo "layers: every include goes one way"
fi
exit "$status"

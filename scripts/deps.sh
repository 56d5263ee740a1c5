#!/usr/bin/env bash
# Installs what the project needs and is missing: Debian packages (without their recommends,
# which would pull in media frameworks nothing here uses) and the page's npm packages.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  # build
  cmake pkg-config g++ make ca-certificates
  nlohmann-json3-dev libfmt-dev libcurl4-openssl-dev libsodium-dev libargon2-dev
  # Unicode case rules (the side of a trade proposal)
  libicu-dev
  # window, page, menus, keychain, notifications
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libnotify-dev libsecret-1-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libcpp-httplib-dev libssl-dev openssl libbenchmark-dev
  clang libclang-rt-14-dev clang-16 libclang-rt-16-dev clang-format python3 python3-dbusmock
  # a desktop session for the real app: virtual display, D-Bus, keyring (and its own prompt, which
  # the locked-keyring test answers), WebDriver
  xvfb xauth dbus dbus-x11 gnome-keyring gcr webkit2gtk-driver xdotool
  # explorer links open in the default browser through xdg-open
  xdg-utils
  # the mascot's bubbles, answers and settings carry emoji; without a colour emoji font each
  # one draws as an empty box
  fonts-noto-color-emoji
  # the tray as a tray host sees it (GObject bindings for the D-Bus helper), window properties
  python3-gi x11-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# Node.js may come from elsewhere with npm bundled; Debian's packages only when it is absent.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
  echo "deps: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The page's build and test tools, pinned by the lock file.
if [ -f package-lock.json ]; then
  stamp=node_modules/.zimo-lock
  if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
    npm ci --no-audit --no-fund
    cp package-lock.json "$stamp"
  fi
fi

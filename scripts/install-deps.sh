#!/usr/bin/env bash
# Installs the Debian packages Velmora needs for one purpose:
#   run   what building and running the program need
#   test  that and what the tests and benchmarks need
# Idempotent: when everything is already there it only runs dpkg-query and returns.
set -euo pipefail

run_packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-qpa-plugins libgl-dev
  libcurl4-openssl-dev libssl-dev libpcre2-dev
  libmpg123-dev mpg123
  fonts-wqy-microhei
  qt6-translations-l10n
  ca-certificates
)
# The whole-program tests run the program on a private X display and D-Bus bus, with a tray to dock into
# and a window manager that frames the windows. The full-disk tests also make btrfs images.
test_packages=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  dbus xvfb trayer xdotool openbox
  btrfs-progs
)

case "${1:-}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "Need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs what the program needs, builds the program alone, installs it into a folder of its own and starts
# it there. That folder holds the user's 配置.ini and 待办事件.txt, out of reach of any rebuild or clean.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run

program_dir=${XDG_DATA_HOME:-$HOME/.local/share}/velmora
# A build folder apart from the tests' one, so neither overwrites the other's settings.
build_dir=build-run
echo "Building Velmora in $build_dir/ (the first build takes a few minutes)"
VELMORA_BUILD_DIR=$build_dir scripts/build.sh -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF

# Earlier versions ran the program in the build folder, where its files stayed. At the first install they
# are copied over; a file the program's folder already has is kept.
if [[ ! -e "$program_dir/velmora" ]]; then
  mkdir -p "$program_dir"
  for file in 配置.ini 待办事件.txt; do
    old=${VELMORA_BUILD_DIR:-build}/$file
    if [[ -f "$old" && ! -e "$program_dir/$file" ]]; then
      cp -p "$old" "$program_dir/$file"
      echo "Copied $old to $program_dir/"
    fi
  done
fi
cmake --install "$build_dir" --prefix "$program_dir" >/dev/null
echo "Starting $program_dir/velmora"
exec "$program_dir/velmora"

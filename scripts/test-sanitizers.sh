#!/usr/bin/env bash
# Builds and runs every test twice more: under AddressSanitizer with UndefinedBehaviorSanitizer (leaks
# included) and under ThreadSanitizer, each in its own build folder. Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

run_suite() {
  local sanitizer=$1 build_dir=$2
  VELMORA_BUILD_DIR=$build_dir scripts/build.sh -DVELMORA_SANITIZE="$sanitizer" -DVELMORA_BUILD_BENCH=OFF
  (cd "$build_dir" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)")
}

run_suite address build-asan
run_suite thread build-tsan

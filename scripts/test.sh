#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test: first the ordinary build
# (build/), then the same suite under AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/).
#   scripts/test.sh              both
#   scripts/test.sh --plain      only the ordinary build
#   scripts/test.sh --sanitize   only the sanitizer build
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
export LC_ALL=C.UTF-8
jobs=$(nproc)

run_suite() {
  local build=$1
  shift
  cmake -S . -B "$build" -G Ninja "$@"
  cmake --build "$build" -j "$jobs"
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
}

mode=${1:-all}
if [ "$mode" != "--sanitize" ]; then
  run_suite build
fi
if [ "$mode" != "--plain" ]; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build-asan -DMELO_SANITIZE=ON -DMELO_BENCH=OFF
fi

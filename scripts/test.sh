#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test.
#   scripts/test.sh            the ordinary build (build/)
#   scripts/test.sh --sanitize the AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=build
options=()
if [ "${1:-}" = "--sanitize" ]; then
  build=build-asan
  options+=(-DMELO_SANITIZE=ON -DMELO_BENCH=OFF)
fi
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja "${options[@]}"
cmake --build "$build" -j "$jobs"
export LC_ALL=C.UTF-8
ctest --test-dir "$build" --output-on-failure -j "$jobs"

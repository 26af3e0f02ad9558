#!/usr/bin/env bash
# Sets up a fresh machine, checks the formatting, builds everything and runs every test: first the
# ordinary build (build/), then the same suite under AddressSanitizer + UndefinedBehaviorSanitizer
# (build-asan/).
#   scripts/test.sh              both
#   scripts/test.sh --plain      only the ordinary build
#   scripts/test.sh --sanitize   only the sanitizer build
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
export LC_ALL=C.UTF-8
jobs=$(nproc)

# Formatting first: every tracked .cpp and .h file as the committed .clang-format lays it out.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
else
  echo "test.sh: not a git checkout; the formatting check is skipped" >&2
fi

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

#!/usr/bin/env bash
# Sets up a fresh machine, checks the formatting, builds everything and runs every test.
#   scripts/test.sh              both builds, each test run once where it counts: the optimised
#                                build (build/) builds the programs, tools and benchmarks and runs
#                                the end-to-end tests (programs, gui, interop, the example); the
#                                AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/)
#                                builds everything but the benchmarks and runs every test
#   scripts/test.sh --plain      only the optimised build, with every test
#   scripts/test.sh --sanitize   only the sanitizer build, with every test
# Before the builds (not with --sanitize), clang checks the C++ sources that differ from the main
# line with warnings as errors (scripts/clang_check.sh), a few seconds a file.
# The CI builds carry no debug information beyond what a sanitizer report needs (line tables); the
# sanitizer build compiles the engine with -O1 and the test code itself with -O0.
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

# Clang, as the fuzz build uses it, over the sources that differ from the main line: a warning
# only clang reports fails here (scripts/clang_check.sh).
if [ "${1:-all}" != "--sanitize" ]; then
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    MELO_JOBS=$jobs bash scripts/clang_check.sh
  fi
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
  unit_tests=ON
  if [ "$mode" = all ]; then unit_tests=OFF; fi
  run_suite build -DMELO_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" -DMELO_UNIT_TESTS=$unit_tests
fi
if [ "$mode" != "--plain" ]; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build-asan -DMELO_WERROR=ON -DMELO_SANITIZE=ON -DMELO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    -DMELO_TEST_COMPILE_OPTIONS=-O0
fi

#!/usr/bin/env bash
# Sets up a fresh machine, checks the formatting, builds everything and runs every test.
#   scripts/test.sh              both builds, each test run once, where it counts: the optimised
#                                build (build/) builds the programs, tools and benchmarks and runs
#                                the programs as a user runs them (the programs' and the windows'
#                                end-to-end tests, the FluidSynth renders taken through the whole
#                                analysis, the interop checks, the benchmarks' own tests); the
#                                AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/)
#                                builds everything but the benchmarks and runs the rest: the unit
#                                suites (each in a few processes that share out its tests), the
#                                end-to-end cases that feed the programs outside bytes (label
#                                programs-sanitized), the fuzz corpus replays, the layer and
#                                definition checks
#   scripts/test.sh --plain      only the optimised build, with every test
#   scripts/test.sh --sanitize   only the sanitizer build, with every test
# Before the builds (not with --sanitize), clang checks the C++ sources that differ from the main
# line with warnings as errors (scripts/clang_check.sh), a few seconds a file.
# The CI builds carry no debug information beyond what a sanitizer report needs (line tables); the
# sanitizer build compiles the engine with -O1 and the sanitizers, and the test code itself with
# -O0 and without them (the engine it calls is checked; instrumenting the GoogleTest code tripled
# its compile time). Both are unity
# builds (-DMELO_UNITY=ON: the engine libraries and the test executables compiled in batches of 16
# files), which takes the sanitizer build from about 3,370 to 2,240 CPU seconds; the fuzz replay
# main is compiled once for all its targets.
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

# run_suite BUILD_DIR 'CTEST ARGS' CMAKE ARGS...: configures, builds and runs the tests chosen.
run_suite() {
  local build=$1 select=$2
  shift 2
  cmake -S . -B "$build" -G Ninja "$@"
  cmake --build "$build" -j "$jobs"
  # shellcheck disable=SC2086 # the selection is a list of ctest arguments
  ctest --test-dir "$build" --output-on-failure -j "$jobs" $select
}

mode=${1:-all}
if [ "$mode" != "--sanitize" ]; then
  unit_tests=ON select=""
  # Both builds: the end-to-end cases that feed outside bytes run in the sanitizer build only.
  if [ "$mode" = all ]; then unit_tests=OFF select="-LE ^programs-sanitized$"; fi
  run_suite build "$select" -DMELO_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" \
    -DMELO_UNIT_TESTS=$unit_tests -DMELO_TEST_SHARDS=4 -DMELO_UNITY=ON
fi
if [ "$mode" != "--plain" ]; then
  select=""
  # Both builds: the interop checks and the other end-to-end tests ran in the optimised build.
  if [ "$mode" = all ]; then select="-LE ^(interop|programs|gui)$"; fi
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build-asan "$select" -DMELO_WERROR=ON -DMELO_SANITIZE=ON -DMELO_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DMELO_TEST_COMPILE_OPTIONS=-O0;-fno-sanitize=all" -DMELO_TEST_SHARDS=4 -DMELO_UNITY=ON
fi

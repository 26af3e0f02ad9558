#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer) and
# fuzzes one of them:  scripts/fuzz.sh <name> [seconds]   (fuzz/fuzz_<name>.cpp, default 600 s)
# MELO_JOBS limits the build's parallel jobs (default: the build tool's own choice); ccache is
# used when it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
if ! command -v clang++ >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "ok installed"; then
  SUDO=""; [ "$(id -u)" != 0 ] && SUDO="sudo"
  $SUDO apt-get install -y -q --no-install-recommends clang libclang-rt-14-dev
fi
name=${1:?usage: scripts/fuzz.sh <name> [seconds]}
seconds=${2:-600}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DMELO_WERROR=ON -DMELO_FUZZ=ON -DMELO_SANITIZE=ON -DMELO_BENCH=OFF "${launcher[@]}"
cmake --build build-fuzz --target "fuzz_$name" ${MELO_JOBS:+-j "$MELO_JOBS"}
mkdir -p "build-fuzz/corpus-$name"
"./build-fuzz/bin/fuzz_$name" -max_total_time="$seconds" "build-fuzz/corpus-$name" "fuzz/corpus/$name"

#!/usr/bin/env bash
# Sets up a fresh machine, builds the two programs and runs them on the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target melograver veyra-zuriva
./build/bin/melograver
./build/bin/veyra-zuriva

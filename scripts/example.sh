#!/usr/bin/env bash
# Sets up a fresh machine, builds the programs and runs them on the bundled example
# (examples/little-tune.wav: C4, E4, G4, C5, half a second each).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target melograver veyra-zuriva frame_peaks

example=examples/little-tune.wav
score=examples/little-score.opt
# The program opens the examples without windows and sums up what each holds.
echo "melograver --headless $example $score:"
./build/bin/melograver --headless "$example" "$score"

# The analysis engine's frame pass over the example: the strongest measured sinusoid of every
# tenth frame, with its pitch as a note name.
echo "Strongest sinusoid every tenth frame of $example:"
./build/bin/frame_peaks "$example" | awk '
  BEGIN { split("C C# D D# E F F# G G# A A# B", names, " ") }
  /^#/ { print; next }
  $1 % 10 == 0 && NF >= 3 {
    best = 0; freq = 0
    for (i = 3; i <= NF; i++) { split($i, p, ":"); if (p[2] + 0 > best) { best = p[2] + 0; freq = p[1] + 0 } }
    if (freq > 0) {
      midi = int(12 * log(freq / 440) / log(2) + 69 + 0.5)
      printf "  %6.3f s  %8.2f Hz  amplitude %7.1f  %s%d\n", $2, freq, best, names[midi % 12 + 1], int(midi / 12) - 1
    }
  }'

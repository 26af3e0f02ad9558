#!/usr/bin/env bash
# Sets up a fresh machine, builds the programs and runs them on the bundled example
# (examples/little-tune.wav: C4, E4, G4, C5, half a second each).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target melograver veyra-zuriva transcribe

example=examples/little-tune.wav
score=examples/little-score.opt
project=examples/preview-song.qtl
# The program opens the examples without windows and sums up what each holds: the notes it found
# in the tune with the tempo, metre and bars the rhythm detection gave them; the score's staves,
# keys and a walk of each staff; the project's tracks with the stems and keys the score preview
# chose.
echo "melograver --headless $example $score $project:"
./build/bin/melograver --headless "$example" "$score" "$project"

# The notes the analysis found in the tune, as CSV.
echo "transcribe $example:"
./build/bin/transcribe "$example"

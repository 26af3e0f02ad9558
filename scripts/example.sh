#!/usr/bin/env bash
# Sets up a fresh machine, builds the programs and runs them on the bundled example
# (examples/little-tune.wav: C4, E4, G4, C5, half a second each).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja
# Both programs and every developer tool the README names (transcribe, audio_to_score, score_to_pdf, ...).
cmake --build build -j "$(nproc)" --target melograver veyra-zuriva tools

example=examples/little-tune.wav
score=examples/little-score.opt
project=examples/preview-song.qtl
# The program opens the examples without windows and sums up what each holds: the notes it found
# in the tune with the tempo, metre and bars the rhythm detection gave them, the instrument the
# notes sound like and the score made from them; the score's staves, keys, a walk of each staff
# and its MIDI performance; the project's tracks with the stems and keys the score preview chose.
echo "melograver --headless $example $score $project:"
./build/bin/melograver --headless "$example" "$score" "$project"

# The notes the analysis found in the tune, as CSV.
echo "transcribe $example:"
./build/bin/transcribe "$example"

# The whole road from audio to a score: analysis, rhythm, score creation, then MusicXML and MIDI.
out=$(mktemp -d)
echo "audio_to_score $example --musicxml $out/little-tune.xml --midi $out/little-tune.mid:"
./build/bin/audio_to_score "$example" --musicxml "$out/little-tune.xml" --midi "$out/little-tune.mid"
echo "wrote $out/little-tune.xml and $out/little-tune.mid"

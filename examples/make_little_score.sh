#!/usr/bin/env bash
# Makes the bundled example score, examples/little-score.opt, with the program's own score writer:
# a Standard MIDI File of one oboe part (four bars in C major and 4/4 at 100 beats a minute,
# opening on a D5 quarter note and closing on a whole C5, each note let go a little before the
# next, written by the MIDI writer of docs/compare/make_midi.py) is opened and its score created
# and written by audio_to_score, as File > Create Score and File > Save make them.
# Run from a built tree: bash examples/make_little_score.sh
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work/little-score.mid" <<'PY'
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, "docs/compare")
from make_midi import H, Q, W, line, write  # noqa: E402

RELEASE = 40  # ticks: each note is let go this much before the next
phrase = line([(Q, 74), (Q, 76), (H, 72),
               (Q, 71), (Q, 72), (H, 74),
               (Q, 76), (Q, 74), (Q, 72), (Q, 67),
               (W, 72)])
write(sys.argv[1], [(start, length - RELEASE, pitch) for start, length, pitch in phrase], 68)
PY
build/bin/audio_to_score "$work/little-score.mid" --opt examples/little-score.opt

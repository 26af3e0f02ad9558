#!/usr/bin/python3
"""The note columns of the transcription benchmark, measured with mir_eval: the notes a run found
against the notes played.

    note_measure.py WORK NAME...

For each NAME, reads WORK/NAME.truth (the notes played: onset and offset in seconds and the MIDI
key, one note a line) and WORK/NAME.csv (what `transcribe` wrote: onset s, offset s, frequency Hz,
MIDI note, cents from it, level dB, track, shown; the notes the level filter shows are the notes
found), writes the notes found as WORK/NAME.found in the truth's form and prints one line: NAME,
the onset F-measure and the onset and offset F-measure (onsets within 50 ms, pitches within 50
cents; offsets within 20 % of the played note's length or 50 ms). A piece whose CSV is missing or
unreadable prints "NAME failed".
"""

import sys

import numpy as np
import mir_eval


def read_notes(path):
    notes = []
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            words = line.split()
            if len(words) == 3:
                notes.append((float(words[0]), float(words[1]), float(words[2])))
    return notes


def transcribed_notes(path):
    """The notes of `transcribe`'s CSV that the level filter shows, pitch with its cents."""
    notes = []
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            words = line.strip().split(",")
            if len(words) != 8:
                continue
            try:
                onset, offset, _, key, cents = (float(w) for w in words[:5])
                shown = int(words[7])
            except ValueError:
                continue  # a heading
            if shown == 1:
                notes.append((onset, offset, key + cents / 100.0))
    notes.sort()
    return notes


def _arrays(notes):
    if not notes:
        return np.zeros((0, 2)), np.zeros(0)
    intervals = np.array([[on, max(off, on + 1e-3)] for on, off, _ in notes])
    hertz = np.array([440.0 * 2.0 ** ((key - 69.0) / 12.0) for _, _, key in notes])
    return intervals, hertz


def measure(truth, found):
    """(onset F, onset and offset F) of `found` against `truth`, lists of (onset, offset, key)."""
    if not truth and not found:
        return 1.0, 1.0
    if not truth or not found:
        return 0.0, 0.0
    ref_intervals, ref_pitches = _arrays(truth)
    est_intervals, est_pitches = _arrays(found)
    scores = []
    for offset_ratio in (None, 0.2):
        _, _, f, _ = mir_eval.transcription.precision_recall_f1_overlap(
            ref_intervals, ref_pitches, est_intervals, est_pitches, onset_tolerance=0.05, pitch_tolerance=50.0,
            offset_ratio=offset_ratio, offset_min_tolerance=0.05)
        scores.append(f)
    return scores[0], scores[1]


def main(argv):
    if len(argv) < 2:
        sys.stderr.write("usage: note_measure.py WORK NAME...\n")
        return 2
    work = argv[0]
    for name in argv[1:]:
        base = "%s/%s" % (work, name)
        try:
            found = transcribed_notes(base + ".csv")
            truth = read_notes(base + ".truth")
        except (OSError, ValueError, EOFError) as failure:
            sys.stderr.write("note_measure: %s: %s\n" % (name, failure))
            print("%s failed" % name)
            continue
        with open(base + ".found", "w", encoding="utf-8") as out:
            for onset, offset, key in found:
                out.write("%.6f %.6f %g\n" % (onset, offset, key))
        onset_f, offset_f = measure(truth, found)
        print("%s %.6f %.6f" % (name, onset_f, offset_f))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/python3
"""Checks of the generated set and of the note measure, run under ctest:

    set_check.py TRANSCRIPTION_BENCH

- a seed gives the same piece, byte for byte, in every run and wherever it stands in the range;
- every piece of the full set reads in the benchmark's notation reader (its bars add up, its ties
  land) and covers what the set promises (textures, metres, instruments, tempos, keys);
- the note measure reads the notes `transcribe` shows, gives F = 1 for the truth against itself
  and the right F-measures for a small hand-made mismatch.
"""

import filecmp
import os
import subprocess
import sys
import tempfile


HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import note_measure  # noqa: E402

GENERATOR = os.path.join(HERE, "generate_set.py")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)


def generate(out, first, count):
    subprocess.run([sys.executable, GENERATOR, out, "--first", str(first), "--count", str(count)], check=True)


def headers(path):
    values = {}
    with open(path, encoding="utf-8") as text:
        for line in text:
            words = line.split()
            if words and words[0] in ("texture", "tempo", "metre", "key", "pickup"):
                values[words[0]] = words[1]
            if words and words[0] == "part":
                values.setdefault("programs", set()).add(int(words[3]))
    return values


def check_generator(bench, work):
    one, two, alone = (os.path.join(work, name) for name in ("one", "two", "alone"))
    generate(one, 1, 200)
    generate(two, 1, 20)
    generate(alone, 37, 2)
    names = sorted(os.listdir(one))
    check(len(names) == 400, "200 pieces, each as notation and MIDI (%d files)" % len(names))
    _, mismatch, errors = filecmp.cmpfiles(one, two, sorted(os.listdir(two)), shallow=False)
    check(not mismatch and not errors, "two runs write the same bytes (differ: %s)" % (mismatch + errors)[:5])
    for name in sorted(os.listdir(alone)):
        check(filecmp.cmp(os.path.join(one, name), os.path.join(alone, name), shallow=False),
              "seed written alone is the seed written in the range: " + name)

    values = [headers(os.path.join(one, n)) for n in names if n.endswith(".txt")]
    textures = {v["texture"] for v in values}
    check(textures == {"melody", "accompanied", "piano", "chorale", "arpeggio"}, "textures %s" % textures)
    for seeds_parity in (0, 1):
        half = [headers(os.path.join(one, n)) for n in names if n.endswith(".txt") and int(n[1:4]) % 2 == seeds_parity]
        counts = {t: sum(1 for v in half if v["texture"] == t) for t in textures}
        check(min(counts.values()) >= 15, "each half holds every texture: %s" % counts)
    check({v["metre"] for v in values} == {"2/4", "3/4", "4/4", "6/8"}, "metres")
    tempos = [int(v["tempo"]) for v in values]
    check(min(tempos) >= 50 and max(tempos) <= 200 and max(tempos) - min(tempos) > 120, "tempos 50 to 200")
    fifths = {int(v["key"]) for v in values}
    check(fifths == set(range(-4, 5)), "keys from four flats to four sharps: %s" % sorted(fifths))
    check(sum(1 for v in values if "pickup" in v) >= 30, "pickups")
    programs = set().union(*(v["programs"] for v in values))
    check(len(programs) >= 8, "at least eight instruments: %s" % sorted(programs))
    texts = "".join(open(os.path.join(one, n), encoding="utf-8").read() for n in names if n.endswith(".txt"))
    for mark, what in ((":1/3", "triplets"), ("~", "ties"), ("r:", "rests"), (":0.75", "dotted rhythms"),
                       (":1.5", "dotted quarters")):
        check(mark in texts, what)

    # The benchmark's own reader takes every piece (a bar of the wrong length, a tie to nothing or
    # an unknown word fails it) and writes each as MIDI.
    result = subprocess.run([bench, "--devset", "--folder", one, "--write-midi", os.path.join(work, "midi")],
                            capture_output=True, text=True)
    check(result.returncode == 0, "the notation reader takes every piece: " + result.stderr.strip()[-300:])


def check_note_measure(work):
    truth = [(0.50, 1.00, 60.0), (1.00, 1.50, 62.0), (1.50, 2.50, 64.0), (2.50, 3.00, 65.0)]
    check(note_measure.measure(truth, truth) == (1.0, 1.0), "the truth against itself: F = 1")
    check(note_measure.measure(truth, []) == (0.0, 0.0), "nothing found: F = 0")
    found = [
        (0.50, 1.00, 60.0),  # right
        (1.06, 1.50, 62.0),  # onset 60 ms late: no match
        (1.52, 1.90, 64.0),  # onset right, offset 0.6 s early: an onset match only
        (2.50, 3.00, 66.0),  # a semitone off: no match
    ]
    onset_f, offset_f = note_measure.measure(truth, found)
    check(abs(onset_f - 0.5) < 1e-9 and abs(offset_f - 0.25) < 1e-9,
          "hand-made mismatch: onset F 0.5 and onset+offset F 0.25, got %.3f %.3f" % (onset_f, offset_f))

    # transcribe's CSV: the notes the level filter shows, pitch with its cents.
    path = os.path.join(work, "notes.csv")
    with open(path, "w", encoding="utf-8") as out:
        out.write("onset s,offset s,frequency Hz,MIDI note,cents,level dB,track,shown\n")
        out.write("0.500,1.000,261.6,60,0,-12.0,0,1\n")
        out.write("0.520,0.900,523.3,72,0,-30.0,0,0\n")  # hidden by the level filter: left out
        out.write("1.000,1.500,293.7,62,-30,-14.0,0,1\n")
    read = note_measure.transcribed_notes(path)
    check(read == [(0.5, 1.0, 60.0), (1.0, 1.5, 61.7)], "transcribe's shown notes with their cents: %s" % read)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: set_check.py TRANSCRIPTION_BENCH\n")
        return 2
    with tempfile.TemporaryDirectory(prefix="melo-set-check-") as work:
        check_generator(sys.argv[1], work)
        check_note_measure(work)
    print("set_check: %d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

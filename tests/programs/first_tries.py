#!/usr/bin/python3
"""First tries: the small pieces a user tries first, each written as notation, rendered by
FluidSynth and taken through `audio_to_score IN --musicxml OUT.xml` as a user would (with `--time N/D` for a
metre other than 4/4, as the user chooses it before the audio is opened). The score written must be the notation exactly: the same
staves and clefs, key and metre, and on each staff the same notes with the same onsets and
durations. Each piece's differences are listed.

  first_tries.py BIN_DIR MIDI_RENDER [WORK_DIR [--keep-pdf DIR]]   (by default a temporary folder)

Exit status 0 when every piece outside KNOWN_MISMATCHES matches (and the bundled tune is its four
quarters in one bar), 1 otherwise, 77 when the SoundFont is not installed.
"""
import os
import subprocess
import sys
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rendered_pieces as rp  # noqa: E402

PIANO, FLUTE, OBOE = 0, 73, 68
TREBLE, BASS = "G2", "F4"

# The pieces whose score does not match their notation yet; each stays reported with what differs.
# Taking a piece off this list makes the run assert it.
KNOWN_MISMATCHES = {
    "two-hands",  # tempo right, but the tune's quarters found short (written as eighths), its first E5 lost in the opening triad's attack and a D3 cut short
    "chorale",  # voices on the wrong staff, and notes lost or cut
}


class Piece:
    def __init__(self, name, program, tempo, notes, metre=(4, 4), fifths=0, clefs=None):
        self.name = name
        self.program = program
        self.tempo = tempo
        self.notes = notes
        self.metre = metre
        self.fifths = fifths
        # A piano is written on two staves, every other instrument on one; a piano's single line
        # that fits one staff is written on one, as a musician writes it.
        self.clefs = clefs or ({1: TREBLE, 2: BASS} if program == PIANO else {1: TREBLE})


def q(keys, n=1):
    return (keys, Fraction(n))


def pieces():
    c_scale = [60, 62, 64, 65, 67, 69, 71, 72, 72, 71, 69, 67, 65, 64, 62, 60]
    out = [
        Piece("scale-piano", PIANO, 100, rp.line(1, 0, [q(k) for k in c_scale]), clefs={1: TREBLE}),
        Piece("scale-flute", FLUTE, 100, rp.line(1, 0, [q(k + 12) for k in c_scale])),
    ]
    # Two hands at 90: the tune in the right hand, triads in half notes in the left.
    right = rp.line(1, 0, [q(76), q(74), q(72), q(74), q(76), q(76), q(76, 2),
                           q(74), q(74), q(74, 2), q(76), q(79), q(79, 2)])
    left = rp.line(2, 0, [q([48, 52, 55], 2), q([48, 52, 55], 2), q([48, 52, 55], 2), q([48, 52, 55], 2),
                          q([43, 47, 50], 2), q([43, 47, 50], 2), q([48, 52, 55], 2), q([48, 52, 55], 2)])
    out.append(Piece("two-hands", PIANO, 90, right + left))
    # A waltz in G at 150 on the flute.
    out.append(Piece("waltz", FLUTE, 150, rp.line(1, 0, [
        q(67, 2), q(71), q(74, 3), q(72), q(71), q(69), q(71, 2), q(67),
        q(69), q(66), q(69), q(67, 3)]), metre=(3, 4), fifths=1))
    # Arpeggios in 6/8 (a quarter at 120) on the piano, within the treble staff.
    arps = []
    for chord in ([64, 67, 72, 76, 72, 67], [65, 69, 72, 77, 72, 69], [67, 71, 74, 79, 74, 71],
                  [64, 67, 72, 76, 72, 67]):
        arps += [q(k, Fraction(1, 2)) for k in chord]
    out.append(Piece("arpeggios-6-8", PIANO, 120, rp.line(1, 0, arps), metre=(6, 8), clefs={1: TREBLE}))
    # A chorale in four voices at 60: soprano and alto above, tenor and bass below.
    chords = [(67, 64, 55, 48), (69, 65, 57, 41), (71, 62, 55, 43), (72, 64, 55, 48),
              (69, 65, 57, 50), (71, 62, 55, 43)]
    upper = [q([s, a]) for s, a, _, _ in chords] + [q([72, 64], 2)]
    lower = [q([t, b]) for _, _, t, b in chords] + [q([55, 48], 2)]
    out.append(Piece("chorale", PIANO, 60, rp.line(1, 0, upper) + rp.line(2, 0, lower)))
    # Running eighths at 180 on the oboe, ending on a whole note.
    eighths = [72, 74, 76, 77, 79, 77, 76, 74, 72, 76, 79, 76, 77, 74, 71, 74]
    out.append(Piece("running-eighths", OBOE, 180,
                     rp.line(1, 0, [q(k, Fraction(1, 2)) for k in eighths] + [q(72, 4)])))
    # A tune with a pickup: one quarter before the first full bar, the last bar three quarters.
    out.append(Piece("pickup", FLUTE, 100, rp.line(1, 0, [
        q(67), q(72), q(72), q(74), q(76), q(74), q(72), q(71), q(67), q(72, 3)])))
    return out


def compare(piece, score):
    """The differences of the score from the piece's notation, one line each."""
    diffs = []
    if score.staves != len(piece.clefs):
        diffs.append("staves: %d, written %d" % (score.staves, len(piece.clefs)))
    if score.clefs != piece.clefs:
        diffs.append("clefs: %s, written %s" % (score.clefs, piece.clefs))
    if score.key != piece.fifths:
        diffs.append("key: %s fifths, written %d" % (score.key, piece.fifths))
    metre = "%d/%d" % piece.metre
    if score.time != metre:
        diffs.append("metre: %s, written %s" % (score.time, metre))
    want = rp.written(piece.notes)
    found = list(score.notes)
    missing = []
    for note in want:
        if note in found:
            found.remove(note)
        else:
            missing.append(note)
    for note in missing:
        diffs.append("missing: " + rp.describe(note))
    for note in found:
        diffs.append("extra: " + rp.describe(note))
    return diffs


def run(args, log):
    with open(log, "w") as out:
        return subprocess.run(args, stdout=out, stderr=subprocess.STDOUT, timeout=600).returncode


def tune_check(bin_dir, source, work):
    """The bundled tune: four quarters in one bar."""
    xml = os.path.join(work, "little-tune.xml")
    status = run([os.path.join(bin_dir, "audio_to_score"), os.path.join(source, "examples", "little-tune.wav"),
                  "--musicxml", xml], os.path.join(work, "little-tune.log"))
    if status != 0:
        return ["audio_to_score exit status %d" % status]
    score = rp.Score(xml)
    lengths = [n[3] for n in score.notes]
    onsets = [n[1] for n in score.notes]
    if lengths != [1, 1, 1, 1] or onsets != [0, 1, 2, 3]:
        return ["notes: %s" % ", ".join(rp.describe(n) for n in score.notes)]
    return []


def main(bin_dir, midi_render, work, rest):
    keep_pdf = rest[1] if len(rest) == 2 and rest[0] == "--keep-pdf" else None
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    failed = False
    matched = []
    for piece in pieces():
        base = os.path.join(work, piece.name)
        rp.write_midi(base + ".mid", piece.notes, piece.tempo, piece.program, piece.metre, piece.fifths)
        rp.render(midi_render, rp.SOUNDFONT, base + ".mid", base + ".wav")
        args = [os.path.join(bin_dir, "audio_to_score"), base + ".wav", "--musicxml", base + ".xml"]
        # A metre other than 4/4 is the user's choice before the audio is opened.
        if piece.metre != (4, 4):
            args += ["--time", "%d/%d" % piece.metre]
        if keep_pdf:
            args += ["--pdf", os.path.join(keep_pdf, piece.name + ".pdf")]
        status = run(args, base + ".log")
        diffs = ["audio_to_score exit status %d" % status] if status != 0 else compare(piece, rp.Score(base + ".xml"))
        known = piece.name in KNOWN_MISMATCHES
        if not diffs:
            matched.append(piece.name)
            print("ok: %s%s" % (piece.name, " (matches now: take it off the known mismatches)" if known else ""))
            continue
        print("%s: %s differs from its notation:" % ("known" if known else "FAILED", piece.name))
        for diff in diffs:
            print("  " + diff)
        failed = failed or not known
    tune = tune_check(bin_dir, source, work)
    for diff in tune:
        print("FAILED: the bundled tune: " + diff)
    print("matching: %d of %d (%s)" % (len(matched), len(pieces()), ", ".join(matched)))
    return 1 if failed or tune else 0


if __name__ == "__main__":
    sys.exit(rp.run_test(main, __doc__, "melo-first-tries-"))

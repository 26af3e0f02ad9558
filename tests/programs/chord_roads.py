#!/usr/bin/python3
"""Piano triads rendered by FluidSynth, taken through every road into the analysis: `transcribe`,
`audio_to_score`, `melograver --headless` (the stored rip option), `melograver --script` (the rip
options dialog answered) and the ripping worker (a dropped file). Where the user chose chords
(twelve notes) each road finds the three notes of every triad; where the user chose one note at a
time, one note of each.

  chord_roads.py BIN_DIR MIDI_RENDER [WORK_DIR]   (by default a temporary folder)

Exit status 0 when every road keeps to the choice, 1 otherwise, 77 without the SoundFont.
"""
import csv
import io
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rendered_pieces as rp  # noqa: E402

TEMPO = 60  # a second a quarter note
SECONDS = 1
# Four triads, each a half note followed by a half note's rest (four seconds apart).
TRIADS = [[60, 64, 67], [53, 57, 60], [55, 59, 62], [48, 52, 55]]
ONE_NOTE_ROW, CHORDS_ROW = 0, 4  # the rip options dialog's rows
CHORDS_ENTRY = 5  # the stored choice of the chords row

failures = []


def report(road, ok, what):
    print("%s: %s: %s" % ("ok" if ok else "FAILED", road, what))
    if not ok:
        failures.append(road)


def check_groups(road, groups, chords):
    """`groups`: the keys found together (a triad's time, or one onset of the score). With chords,
    every triad is the whole of one group; with one note, no group holds two keys."""
    if chords:
        ok = all(any(set(t) <= set(g) for g in groups) for t in TRIADS)
    else:
        ok = bool(groups) and all(len(g) == 1 for g in groups)
    report(road, ok, [sorted(g) for g in groups])


def run(args, env):
    result = subprocess.run(args, capture_output=True, text=True, env=env, timeout=600)
    if result.returncode != 0:
        print("$ %s  (status %d)\n%s%s" % (" ".join(args), result.returncode, result.stdout, result.stderr))
    return result.stdout


def transcribe(bin_dir, wav, env, options, chords, road):
    """With chords, each triad's keys among the notes shown in its time; with one note, no two
    notes sounding together."""
    out = run([os.path.join(bin_dir, "transcribe"), wav] + options, env)
    rows = [(float(r["onset_s"]), float(r["offset_s"]), int(r["midi"]), r["shown"] == "1")
            for r in csv.DictReader(io.StringIO(out))]
    if chords:
        groups = [[k for on, _, k, shown in rows if shown and 4 * SECONDS * i - 0.2 <= on < 4 * SECONDS * (i + 1) - 0.2]
                  for i in range(len(TRIADS))]
        check_groups(road, groups, True)
        return
    overlaps = [(a, b) for a in rows for b in rows if a < b and b[0] < a[1] - 0.05]
    report(road, bool(rows) and not overlaps, "%d notes, %d overlapping" % (len(rows), len(overlaps)))


def audio_to_score(bin_dir, wav, env, options, xml):
    """The keys of each onset of the score."""
    run([os.path.join(bin_dir, "audio_to_score"), wav, "--musicxml", xml] + options, env)
    if not os.path.exists(xml):
        return []
    onsets = {}
    for _, onset, key, _ in rp.Score(xml).notes:
        onsets.setdefault(onset, []).append(key)
    return [onsets[o] for o in sorted(onsets)]


def opened_names(out):
    """The note names of the status line of an opened file ("12 notes: C4 E4 ...")."""
    match = re.search(r", (\d+) notes?: ([^\n]*)", out)
    return [] if match is None else match.group(2).replace(" ...", "").split()


def names_check(road, out, chords):
    """The first chord's three notes open the list with chords; with one note they do not."""
    names = opened_names(out)
    first = sorted(rp.midi_name(k) for k in TRIADS[0])
    report(road, bool(names) and (sorted(names[:3]) == first) == chords, " ".join(names))


def fresh_home(work, name):
    home = os.path.join(work, name)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=home + "/data", XDG_CONFIG_HOME=home + "/config",
               XDG_DOCUMENTS_DIR=home + "/Documents", LC_ALL="C.UTF-8")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    os.makedirs(home + "/config/melograver")
    return home, env


def main(bin_dir, midi_render, work, _):
    notes = [rp.Note(1, 4 * i, 2, t) for i, t in enumerate(TRIADS)]
    mid, wav = os.path.join(work, "triads.mid"), os.path.join(work, "triads.wav")
    rp.write_midi(mid, notes, TEMPO, 0, held=1)
    rp.render(midi_render, rp.SOUNDFONT, mid, wav)

    _, env = fresh_home(work, "tools")
    transcribe(bin_dir, wav, env, [], True, "transcribe")
    transcribe(bin_dir, wav, env, ["--max-notes", "1"], False, "transcribe --max-notes 1")
    transcribe(bin_dir, wav, env, ["--rip-option", "0"], False, "transcribe --rip-option 0")
    check_groups("audio_to_score", audio_to_score(bin_dir, wav, env, [], os.path.join(work, "chords.xml")), True)
    check_groups("audio_to_score --max-notes 1",
                 audio_to_score(bin_dir, wav, env, ["--max-notes", "1"], os.path.join(work, "one.xml")), False)

    # The window's road: the rip option stored by an earlier session, or chosen in the dialog.
    for entry, chords in ((CHORDS_ENTRY, True), (0, False)):
        home, env = fresh_home(work, "stored-%d" % entry)
        with open(home + "/config/melograver/preferences.conf", "w") as prefs:
            prefs.write("[Preferences]\nFD Zuriva Max Notes Choice.=%d\n" % entry)
        names_check("melograver --headless, stored choice %d" % entry,
                    run([os.path.join(bin_dir, "melograver"), "--headless", wav], env), chords)
    for row, chords in ((CHORDS_ROW, True), (ONE_NOTE_ROW, False)):
        home, env = fresh_home(work, "script-%d" % row)
        script = home + "/script"
        with open(script, "w") as out:
            out.write("dialog preset=%d ok\nopen %s\nquit\n" % (row, wav))
        names_check("melograver --script, row %d" % row,
                    run([os.path.join(bin_dir, "melograver"), "--headless", "--script", script], env), chords)
        # The worker rips a dropped file with the row chosen for its batch.
        with open(script, "w") as out:
            out.write("dialog preset=%d ok\ndrop %s\nwait-rips\nquit\n" % (row, wav))
        run([os.path.join(bin_dir, "melograver"), "--headless", "--script", script], env)
        project = home + "/Documents/Melograver/Zuriva/triads.qtl"
        names_check("the worker, row %d" % row, run([os.path.join(bin_dir, "melograver"), "--headless", project], env),
                    chords)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(rp.run_test(main, __doc__, "melo-chord-roads-"))

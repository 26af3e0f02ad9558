"""Reads the score MIDI fixtures with mido, an independent reader, and compares their note,
tempo and program events with the tables below. Usage: score_midi_mido.py FOLDER"""
import os
import sys

import mido

# Per fixture: the note ons (tick, channel from 1, key) of all tracks in track order, the tempos
# (tick, microseconds per quarter) and the program changes (tick, channel from 1, program from 0).
EXPECTED = {
    "repeats.mid": {
        "notes": [(0, 1, 64), (256, 1, 64), (512, 1, 67), (768, 1, 67)],
        "tempos": [(0, 500000)],
        "programs": [(0, 1, 73)],
    },
    "endings.mid": {
        "notes": [(0, 1, 64), (256, 1, 67), (512, 1, 64), (768, 1, 69)],
        "tempos": [(0, 600000)],
        "programs": [(0, 1, 73)],
    },
    "segno.mid": {
        "notes": [(0, 1, 64), (256, 1, 67), (512, 1, 69), (768, 1, 67), (1024, 1, 71)],
        # 80 at the start, "Piu mosso" (110 %) in the third bar: 88.
        "tempos": [(0, 750000), (512, 681818)],
        "programs": [(0, 1, 40)],
    },
    "ensemble.mid": {
        # Flute, Violin, and a one-line drum staff on channel 10 (position 12 is key 64 in the
        # default percussion map).
        "notes": [(0, 1, 64), (256, 1, 64), (0, 2, 64), (0, 10, 64), (256, 10, 64)],
        "tempos": [(0, 600000)],
        # "pizz." changes the flute to program 45 in its second bar.
        "programs": [(0, 1, 73), (256, 1, 45), (0, 2, 40), (0, 10, 0)],
    },
}


def events(path):
    midi = mido.MidiFile(path)
    assert midi.type == 1, "format %d" % midi.type
    assert midi.ticks_per_beat == 256, "division %d" % midi.ticks_per_beat
    notes, tempos, programs = [], [], []
    for track in midi.tracks:
        tick = 0
        for message in track:
            tick += message.time
            if message.type == "note_on" and message.velocity > 0:
                notes.append((tick, message.channel + 1, message.note))
            elif message.type == "set_tempo":
                tempos.append((tick, message.tempo))
            elif message.type == "program_change":
                programs.append((tick, message.channel + 1, message.program))
    return {"notes": notes, "tempos": tempos, "programs": programs}


def main():
    folder = sys.argv[1]
    failures = 0
    for name, expected in sorted(EXPECTED.items()):
        got = events(os.path.join(folder, name))
        for key, table in expected.items():
            if got[key] != table:
                print("%s %s: expected %s, got %s" % (name, key, table, got[key]))
                failures += 1
    print("checked %d fixtures, %d differences" % (len(EXPECTED), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

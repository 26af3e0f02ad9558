"""Pieces the tests write as notation, render as audio and read back from MusicXML.

A piece is written as a Standard MIDI File (mido), rendered by FluidSynth through the
`midi_render` test program, and taken through the shipped programs as a user's recording. The
notation the programs write is read back as each staff's notes (onset, MIDI key, duration in
quarter notes, tied notes joined), with the clefs, key and metre of the first bar.
"""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from fractions import Fraction

import mido

SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
TICKS = 480
STEPS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


class Note:
    """A written note: staff (1 upper, 2 lower), onset and length in quarters, MIDI keys."""

    def __init__(self, staff, onset, length, keys):
        self.staff = staff
        self.onset = Fraction(onset)
        self.length = Fraction(length)
        self.keys = keys if isinstance(keys, (list, tuple)) else [keys]


def line(staff, start, notes):
    """Notes one after another from `start`: each (keys, length in quarters)."""
    out = []
    at = Fraction(start)
    for keys, length in notes:
        out.append(Note(staff, at, length, keys))
        at += Fraction(length)
    return out


def write_midi(path, notes, tempo_bpm, program, metre=(4, 4), fifths=0, held=0.9):
    """One track on channel 0; each note sounds for `held` of its written length."""
    mid = mido.MidiFile(ticks_per_beat=TICKS)
    track = mido.MidiTrack()
    mid.tracks.append(track)
    events = []
    for note in notes:
        on = int(note.onset * TICKS)
        off = on + int(note.length * TICKS * Fraction(held).limit_denominator(100))
        for key in note.keys:
            events.append((on, 1, key))
            events.append((off, 0, key))
    events.sort()
    track.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(tempo_bpm), time=0))
    track.append(mido.MetaMessage("time_signature", numerator=metre[0], denominator=metre[1], time=0))
    key_names = {0: "C", 1: "G", 2: "D", -1: "F"}
    track.append(mido.MetaMessage("key_signature", key=key_names[fifths], time=0))
    track.append(mido.Message("program_change", program=program, time=0))
    now = 0
    for at, on, key in events:
        kind = "note_on" if on else "note_off"
        track.append(mido.Message(kind, note=key, velocity=90 if on else 0, time=at - now))
        now = at
    track.append(mido.MetaMessage("end_of_track", time=0))
    mid.save(path)


def render(midi_render, soundfont, midi, wav):
    subprocess.run([midi_render, soundfont, midi, wav], check=True)


def key_of(pitch):
    alter = int(round(float(pitch.findtext("alter", "0"))))
    return 12 * (int(pitch.findtext("octave")) + 1) + STEPS[pitch.findtext("step")] + alter


class Score:
    """The first part of a MusicXML file: its notes per staff and its first bar's attributes."""

    def __init__(self, path):
        part = ET.parse(path).getroot().find("part")
        self.staves = 1
        self.clefs = {}
        self.key = None
        self.time = None
        self.notes = []  # (staff, onset, key, length), tied notes joined
        divisions = 1
        start = Fraction(0)
        open_ties = {}
        for number, measure in enumerate(part.findall("measure")):
            cursor = Fraction(0)
            reached = Fraction(0)
            last_onset = Fraction(0)
            for item in measure:
                if item.tag == "attributes":
                    if item.find("divisions") is not None:
                        divisions = int(item.findtext("divisions"))
                    if number == 0:
                        if item.find("staves") is not None:
                            self.staves = int(item.findtext("staves"))
                        for clef in item.findall("clef"):
                            self.clefs[int(clef.get("number", "1"))] = clef.findtext("sign") + clef.findtext("line", "")
                        if item.find("key") is not None:
                            self.key = int(item.find("key").findtext("fifths"))
                        if item.find("time") is not None:
                            self.time = "%s/%s" % (item.find("time").findtext("beats"),
                                                   item.find("time").findtext("beat-type"))
                elif item.tag in ("backup", "forward"):
                    d = Fraction(int(item.findtext("duration")), divisions)
                    cursor += d if item.tag == "forward" else -d
                elif item.tag == "note":
                    if item.find("grace") is not None:
                        continue
                    d = Fraction(int(item.findtext("duration", "0")), divisions)
                    onset = last_onset if item.find("chord") is not None else cursor
                    if item.find("chord") is None:
                        cursor += d
                    last_onset = onset
                    pitch = item.find("pitch")
                    if pitch is None:
                        continue
                    staff = int(item.findtext("staff", "1"))
                    key = key_of(pitch)
                    ties = {t.get("type") for t in item.findall("tie")}
                    at = start + onset
                    tied = open_ties.pop((staff, key), None)  # (onset, length) of the note tied on
                    if "stop" in ties and tied is not None and tied[0] + tied[1] == at:
                        self.notes.remove((staff, tied[0], key, tied[1]))
                        note = (staff, tied[0], key, tied[1] + d)
                    else:
                        note = (staff, at, key, d)
                    self.notes.append(note)
                    if "start" in ties:
                        open_ties[(staff, key)] = (note[1], note[3])
                reached = max(reached, cursor)
            start += reached
        self.notes.sort()


def written(notes):
    """The written notes as Score.notes lists them."""
    return sorted((n.staff, n.onset, key, n.length) for n in notes for key in n.keys)


def midi_name(key):
    names = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
    return "%s%d" % (names[key % 12], key // 12 - 1)


def describe(note):
    staff, onset, key, length = note
    return "staff %d at %s: %s for %s" % (staff, onset, midi_name(key), length)


def run_test(main, usage, prefix):
    """Runs `main(bin_dir, midi_render, work, rest)` from the command line "BIN_DIR MIDI_RENDER
    [WORK_DIR [REST...]]", in a temporary WORK_DIR when none is given: its exit status, 2 for a
    short command line, 77 (skipped) without the SoundFont."""
    argv = sys.argv
    if len(argv) < 3:
        print(usage)
        return 2
    if not os.path.exists(SOUNDFONT):
        print("skipped: no SoundFont at " + SOUNDFONT)
        return 77
    if len(argv) > 3:
        return main(argv[1], argv[2], argv[3], argv[4:])
    with tempfile.TemporaryDirectory(prefix=prefix) as work:
        return main(argv[1], argv[2], work, [])

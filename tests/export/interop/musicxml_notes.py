#!/usr/bin/python3
"""The notes of MusicXML partwise files, and their comparison.

  musicxml_notes.py FILE             prints each part's notes: onset, pitch, duration
  musicxml_notes.py --same A B       exit 0 when A and B hold the same notes part by part

Onsets and durations are in quarter notes (exact fractions); a pitch is a MIDI key (display
step and octave for unpitched notes); rests and grace notes are left out.
"""
import sys
import xml.etree.ElementTree as ET
from fractions import Fraction

STEPS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def key_of(step, octave, alter=0):
    return 12 * (int(octave) + 1) + STEPS[step] + int(round(float(alter)))


def part_notes(part):
    notes = []
    divisions = 1
    start = Fraction(0)
    for measure in part.findall("measure"):
        cursor = Fraction(0)
        reached = Fraction(0)
        last_onset = Fraction(0)
        for item in measure:
            if item.tag == "attributes" and item.find("divisions") is not None:
                divisions = int(item.find("divisions").text)
            elif item.tag in ("backup", "forward"):
                d = Fraction(int(item.find("duration").text), divisions)
                cursor += d if item.tag == "forward" else -d
            elif item.tag == "note":
                grace = item.find("grace") is not None
                chord = item.find("chord") is not None
                d_item = item.find("duration")
                d = Fraction(int(d_item.text), divisions) if d_item is not None else Fraction(0)
                onset = last_onset if chord else cursor
                if not chord and not grace:
                    cursor += d
                last_onset = onset
                pitch = item.find("pitch")
                unpitched = item.find("unpitched")
                if grace or item.find("rest") is not None:
                    pass
                elif pitch is not None:
                    alter = pitch.findtext("alter", "0")
                    notes.append((start + onset, key_of(pitch.findtext("step"), pitch.findtext("octave"), alter), d))
                elif unpitched is not None:
                    notes.append((start + onset, "%s%s" % (unpitched.findtext("display-step"),
                                                          unpitched.findtext("display-octave")), d))
            reached = max(reached, cursor)
        start += reached
    return sorted(notes, key=lambda n: (n[0], str(n[1]), n[2]))


def file_notes(path):
    root = ET.parse(path).getroot()
    return [part_notes(part) for part in root.findall("part")]


def main(argv):
    if len(argv) == 2:
        for n, notes in enumerate(file_notes(argv[1]), 1):
            print("part %d" % n)
            for onset, pitch, duration in notes:
                print("  %s %s %s" % (onset, pitch, duration))
        return 0
    if len(argv) == 4 and argv[1] == "--same":
        a, b = file_notes(argv[2]), file_notes(argv[3])
        if len(a) != len(b):
            print("%s: %d parts, %s: %d parts" % (argv[2], len(a), argv[3], len(b)))
            return 1
        same = True
        for n, (x, y) in enumerate(zip(a, b), 1):
            if x != y:
                same = False
                print("part %d differs:\n  %s\n  %s" % (n, x, y))
        return 0 if same else 1
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Writes the three MIDI files whose scores docs/compare/created-*.png show: make_midi.py OUT_DIR.

melody.mid (a flute line in G major with eighths and accidentals), grand_staff.mid (a piano piece
with two voices in the right hand and chords in the left) triplets_ties.mid (eighth triplets
and notes tied across barlines) and two_voices.mid (two voices on one staff, each resting while the
other plays). Standard MIDI files of format 1, 480 ticks a quarter.
"""
import struct
import sys

TPQ = 480
Q, E, H, W = TPQ, TPQ // 2, 2 * TPQ, 4 * TPQ


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def chunk(events):
    """A track chunk of (tick, bytes) events; note offs before note ons at one tick."""
    events = sorted(events, key=lambda e: (e[0], 0 if e[1][0] & 0xF0 == 0x80 else 1))
    data, last = b"", 0
    for tick, payload in events:
        data += vlq(tick - last) + payload
        last = tick
    data += vlq(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + data


def meta(tick, kind, payload):
    return (tick, bytes([0xFF, kind]) + vlq(len(payload)) + payload)


def write(path, notes, program, key=0, tempo=100):
    conductor = [
        meta(0, 0x51, struct.pack(">I", int(60e6 / tempo))[1:]),
        meta(0, 0x58, bytes([4, 2, 24, 8])),
        meta(0, 0x59, bytes([key & 0xFF, 0])),
    ]
    events = [(0, bytes([0xC0, program]))]
    for start, length, pitch in notes:
        events.append((start, bytes([0x90, pitch, 90])))
        events.append((start + length, bytes([0x80, pitch, 0])))
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 1, 2, TPQ) + chunk(conductor) + chunk(events))


def line(items, start=0):
    """(length, pitch) in order; pitch 0 is a rest."""
    out, t = [], start
    for length, pitch in items:
        if pitch:
            out.append((t, length, pitch))
        t += length
    return out


def main(out):
    melody = line([(E, 67), (E, 69), (E, 71), (E, 72), (Q, 74), (Q, 78),
                   (Q, 79), (E, 78), (E, 76), (Q, 74), (Q, 71),
                   (E, 72), (E, 74), (E, 76), (E, 72), (Q, 71), (Q, 69),
                   (H + Q, 67), (Q, 0),
                   (Q, 74), (E, 75), (E, 76), (Q, 77), (Q, 78),
                   (E, 79), (E, 78), (E, 77), (E, 76), (H, 74),
                   (Q, 72), (Q, 71), (Q, 69), (Q, 66),
                   (W, 67)])
    write(f"{out}/melody.mid", melody, 73, key=1)

    upper = line([(Q, 72), (Q, 74), (Q, 76), (Q, 77), (H, 79), (H, 76),
                  (Q, 77), (Q, 76), (Q, 74), (Q, 72), (W, 72)])
    inner = line([(H, 67), (H, 67), (H, 72), (H, 72), (H, 65), (H, 67), (W, 64)])
    chords = [(bar * W, W, p) for bar, chord in enumerate([(48, 55, 64), (48, 52, 60), (41, 48, 57), (43, 47, 55)])
              for p in chord]
    bass = line([(H, 36), (H, 43), (H, 36), (H, 40), (H, 41), (H, 45), (H, 43), (H, 43)])
    write(f"{out}/grand_staff.mid", upper + inner + chords + bass, 0, tempo=90)

    t3 = Q // 3
    triplets = line([(t3, 72), (t3, 74), (t3, 76), (Q, 77), (Q, 76), (Q + H, 74),
                     (Q, 72), (t3, 71), (t3, 72), (t3, 74), (Q, 76), (Q, 72),
                     (H, 67), (H + W, 72)])
    write(f"{out}/triplets_ties.mid", triplets, 68, tempo=80)

    high = line([(Q, 76), (Q, 77), (H, 79),
                 (Q, 0), (Q, 81), (Q, 79), (Q, 77),
                 (H, 76), (H, 0),
                 (Q, 0), (Q, 74), (H, 72)])
    low = line([(H, 60), (H, 64),
                (Q, 65), (Q, 69), (H, 71),
                (Q, 0), (Q, 72), (H, 69),
                (H, 67), (H, 0)])
    bass = line([(W, 48), (W, 41), (W, 45), (W, 43)])
    write(f"{out}/two_voices.mid", high + low + bass, 0, tempo=90)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")

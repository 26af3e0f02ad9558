#!/usr/bin/python3
"""Writes the generated set of the transcription benchmark: short pieces made from a seed, each as
its notation (NAME.txt, in the development set's notation, which transcription_bench reads and
renders) and as a Standard MIDI File of the same performance (NAME.mid).

    generate_set.py OUT_DIR [--first 1] [--count 200]

Seed N always gives the same piece, byte for byte. Five textures take turns over pairs of seeds
(so the odd seeds, on which thresholds are chosen, and the even seeds, which are reported, hold
each texture equally): a melody, a melody with accompaniment, a piano piece for two hands, a
four-voice chorale (soprano and alto on the upper staff, tenor and bass on the lower), and
arpeggios. Tempos 50 to 200 quarters a minute (dotted quarters 50 to 133 in 6/8); metres 2/4,
3/4, 4/4 and 6/8; keys from four flats to four sharps, major or minor; pickups, dotted rhythms,
triplets, ties over the bar line, rests and repeated notes; 10 to 25 seconds of music.

Besides the notation's own header lines, each piece carries `key F MODE` (F the fifths of the key
signature) and `texture NAME`, and each part `staff S` (the staff it is written on, 1 the upper).
"""

import argparse
import os
import random
import sys

import mido

TEXTURES = ["melody", "accompanied", "piano", "chorale", "arpeggio"]
METRES = [(2, 4), (3, 4), (4, 4), (6, 8)]
NAMES = ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"]
SHARP_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
FLAT_NAMES = ["C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"]

# General MIDI programs with the range (lowest, highest key) their lines are written in.
MELODY_INSTRUMENTS = [
    ("flute", 73, 67, 93),
    ("violin", 40, 57, 88),
    ("clarinet", 71, 55, 84),
    ("oboe", 68, 60, 88),
    ("trumpet", 56, 58, 82),
    ("alto_sax", 65, 53, 80),
    ("cello", 42, 40, 67),
    ("vibraphone", 11, 55, 86),
    ("recorder", 74, 72, 96),
]
ACCOMPANIMENT = [("strings", 48), ("guitar", 24), ("piano", 0), ("organ", 19)]
PIANOS = [("piano", 0), ("bright_piano", 1), ("electric_piano", 4)]
CHORALE_SOUNDS = [("organ", 19), ("strings", 48), ("choir", 52), ("piano", 0)]
ARPEGGIO_SOUNDS = [("harp", 46), ("guitar", 24), ("piano", 0), ("marimba", 12)]

# Rhythms of one beat, in quarters: (lengths, which are rests). A simple metre's beat is a
# quarter, 6/8's a dotted quarter.
SIMPLE_BEATS = [
    [1], [1], [0.5, 0.5], [0.5, 0.5], [0.75, 0.25], ["1/3", "1/3", "1/3"], [0.25, 0.25, 0.5],
    [0.5, 0.25, 0.25], [0.25, 0.25, 0.25, 0.25],
]
SIMPLE_LONG = [[2], [1.5, 0.5], [3], [2]]  # two or more beats at once
COMPOUND_BEATS = [[1.5], [1, 0.5], [0.5, 0.5, 0.5], [0.75, 0.25, 0.5], [0.5, 1]]


def quarters(value):
    if isinstance(value, str) and "/" in value:
        top, bottom = value.split("/")
        return int(top) / int(bottom)
    return float(value)


def length_text(value):
    if isinstance(value, str):
        return value
    text = ("%.4f" % value).rstrip("0").rstrip(".")
    return text


class Key:
    def __init__(self, fifths, minor):
        self.fifths = fifths
        self.minor = minor
        self.tonic = (7 * fifths + (9 if minor else 0)) % 12
        steps = [0, 2, 3, 5, 7, 8, 11] if minor else [0, 2, 4, 5, 7, 9, 11]
        self.pitch_classes = [(self.tonic + s) % 12 for s in steps]

    def scale_keys(self, low, high):
        return [k for k in range(low, high + 1) if k % 12 in self.pitch_classes]

    def triad(self, degree):
        """The pitch classes of the triad on scale degree `degree` (0 the tonic)."""
        return [self.pitch_classes[(degree + i) % 7] for i in (0, 2, 4)]

    def name(self, key):
        names = FLAT_NAMES if self.fifths < 0 else SHARP_NAMES
        return "%s%d" % (names[key % 12], key // 12 - 1)


# Chord progressions by scale degree, one chord a bar (or two in 4/4 and 6/8 when the piece asks).
PROGRESSIONS = [[0, 3, 4, 0], [0, 5, 3, 4], [0, 4, 5, 3], [0, 1, 4, 0], [0, 3, 0, 4], [5, 3, 0, 4]]


class Piece:
    def __init__(self, seed):
        self.seed = seed
        self.rng = random.Random(seed * 7919 + 17)
        rng = self.rng
        self.texture = TEXTURES[((seed - 1) // 2) % len(TEXTURES)]
        self.metre = rng.choice(METRES)
        self.compound = self.metre == (6, 8)
        if self.compound:
            self.tempo = rng.randint(75, 200)
        else:
            self.tempo = rng.randint(50, 200)
        self.key = Key(rng.randint(-4, 4), rng.random() < 0.3)
        self.bar = self.metre[0] * 4 / self.metre[1]
        self.beat = 1.5 if self.compound else 1.0
        beats = int(round(self.bar / self.beat))
        self.pickup = 0.0
        if rng.random() < 0.35 and beats > 1:
            self.pickup = self.beat * rng.randint(1, beats - 1) if rng.random() < 0.5 else 0.5
        bar_seconds = self.bar * 60.0 / self.tempo
        target = rng.uniform(12.0, 20.0)
        self.bars = max(2, min(24, int(round((target - self.pickup * 60.0 / self.tempo) / bar_seconds))))
        while self.bars > 2 and (self.bars * self.bar + self.pickup) * 60.0 / self.tempo > 23.0:
            self.bars -= 1
        progression = rng.choice(PROGRESSIONS)
        self.chords = [progression[b % len(progression)] for b in range(self.bars)]
        self.chords[-1] = 0
        if self.bars > 1:
            self.chords[-2] = 4
        self.parts = []  # (name, program, staff, legato, velocity, tokens)

    # -- Rhythms -------------------------------------------------------------------------------

    def beat_rhythm(self, busy):
        rng = self.rng
        table = COMPOUND_BEATS if self.compound else SIMPLE_BEATS
        if not busy:
            table = table[:2]
        # No note shorter than 0.14 s: the fastest runs stay playable.
        quarter_seconds = 60.0 / self.tempo
        table = [r for r in table if min(map(quarters, r)) * quarter_seconds >= 0.14] or table[:1]
        return list(rng.choice(table))

    def span_rhythm(self, length, busy):
        """Lengths filling `length` quarters beat by beat (longer notes now and then)."""
        rng = self.rng
        out = []
        left = length
        while left > 1e-9:
            if not self.compound and left >= 2 and rng.random() < 0.2:
                choice = list(rng.choice([r for r in SIMPLE_LONG if sum(map(quarters, r)) <= left]))
                out += choice
                left -= sum(map(quarters, choice))
                continue
            if self.compound and left >= 3 and rng.random() < 0.15:
                out.append(3)
                left -= 3
                continue
            if left < self.beat - 1e-9:
                out.append(left)
                left = 0
                continue
            choice = self.beat_rhythm(busy)
            out += choice
            left -= sum(map(quarters, choice))
        return out

    # -- Lines ---------------------------------------------------------------------------------

    def melody_tokens(self, low, high, busy=True, rests=True):
        """A stepwise melody over the chords, written bar by bar with ties, rests and repeats."""
        rng = self.rng
        scale = self.key.scale_keys(low, high)
        index = len(scale) // 2
        tokens = []
        spans = ([self.pickup] if self.pickup > 0 else []) + [self.bar] * self.bars
        previous = None
        for number, span in enumerate(spans):
            rhythm = self.span_rhythm(span, busy) if number < len(spans) - 1 else [span]
            bar_tokens = []
            for position, length in enumerate(rhythm):
                last_note = number == len(spans) - 1 and position == len(rhythm) - 1
                if rests and not last_note and previous is not None and rng.random() < 0.08:
                    bar_tokens.append("r:%s" % length_text(length))
                    previous = None
                    continue
                move = rng.choice([-2, -1, -1, 0, 1, 1, 2, 3, -3]) if rng.random() > 0.12 else 0
                # Away from the edges of the range, the line turns back towards its middle.
                if index < len(scale) // 4:
                    move = abs(move)
                elif index > 3 * len(scale) // 4:
                    move = -abs(move)
                index = max(0, min(len(scale) - 1, index + move))
                tonics = [i for i, k in enumerate(scale) if k % 12 == self.key.tonic]
                if last_note and tonics:
                    index = min(tonics, key=lambda i: abs(i - index))
                bar_tokens.append("%s:%s" % (self.key.name(scale[index]), length_text(length)))
                previous = scale[index]
            # Now and then the bar's last note is tied into the next bar's first, same pitch.
            if number < len(spans) - 1 and bar_tokens and not bar_tokens[-1].startswith("r") and rng.random() < 0.2:
                bar_tokens[-1] += "~"
                tokens.append(" ".join(bar_tokens))
                tokens.append("|")
                self._pending_tie = bar_tokens[-1].split(":")[0]
                continue
            tokens.append(" ".join(bar_tokens))
            tokens.append("|")
        return self._resolve_ties(tokens)

    def _resolve_ties(self, tokens):
        """A tied note's next token takes its pitch."""
        out = []
        tie_pitch = None
        for token in tokens:
            if token == "|":
                out.append(token)
                continue
            words = token.split(" ")
            if tie_pitch is not None:
                first = words[0]
                length = first.split(":")[1]
                words[0] = "%s:%s%s" % (tie_pitch, length.rstrip("~"), "~" if first.endswith("~") else "")
                tie_pitch = None
            if words[-1].endswith("~"):
                tie_pitch = words[-1][:-1].split(":")[0]
            out.append(" ".join(words))
        return out[:-1] if out and out[-1] == "|" else out

    def chord_keys(self, degree, low, high, count):
        classes = self.key.triad(degree)
        keys = [k for k in range(low, high + 1) if k % 12 in classes]
        return keys[:count]

    def bass_key(self, degree, low=36):
        root = self.key.triad(degree)[0]
        return next(k for k in range(low, low + 12) if k % 12 == root)

    def chord_tokens(self, low, high, pattern):
        """Accompaniment over the chords: block chords, a bass with after-beats, or an
        Alberti-like broken chord."""
        tokens = []
        spans = ([self.pickup] if self.pickup > 0 else []) + [self.bar] * self.bars
        for number, span in enumerate(spans):
            degree = self.chords[max(0, number - (1 if self.pickup > 0 else 0))] if number or not self.pickup else 4
            chord = self.chord_keys(degree, low, high, 3)
            names = [self.key.name(k) for k in chord]
            if number == 0 and self.pickup > 0:
                tokens.append("r:%s" % length_text(span))
            elif pattern == "block":
                tokens.append("%s:%s" % ("+".join(names), length_text(span)))
            elif pattern == "afterbeat":
                beats = int(round(span / self.beat))
                bass = self.key.name(self.bass_key(degree, low - 12 if low - 12 >= 28 else low))
                upper = "+".join(names[:2] if len(names) > 1 else names)
                words = ["%s:%s" % (bass, length_text(self.beat))]
                words += ["%s:%s" % (upper, length_text(self.beat))] * (beats - 1)
                tokens.append(" ".join(words))
            else:  # broken
                step = 0.5
                order = [0, 2, 1, 2]
                count = int(round(span / step))
                words = ["%s:0.5" % names[order[i % 4] % len(names)] for i in range(count)]
                tokens.append(" ".join(words))
            tokens.append("|")
        return tokens[:-1]

    def arpeggio_tokens(self, low, high):
        """Broken chords up and down, one note at a time, sixteenths or eighths or triplets."""
        rng = self.rng
        tokens = []
        spans = ([self.pickup] if self.pickup > 0 else []) + [self.bar] * self.bars
        unit = rng.choice([0.5, 0.5, "1/3", 0.25]) if not self.compound else 0.5
        if unit == 0.25 and self.tempo > 120:
            unit = 0.5
        for number, span in enumerate(spans):
            degree = self.chords[max(0, number - (1 if self.pickup > 0 else 0))] if number or not self.pickup else 4
            keys = self.chord_keys(degree, low, high, 5)
            cycle = keys + keys[-2:0:-1]
            if number == len(spans) - 1:
                tonic = [k for k in keys if k % 12 == self.key.tonic][0]
                tokens.append("%s:%s" % (self.key.name(tonic), length_text(span)))
                break
            count = int(round(span / quarters(unit)))
            if abs(count * quarters(unit) - span) > 1e-6:
                tokens.append("%s:%s" % (self.key.name(keys[0]), length_text(span)))
                tokens.append("|")
                continue
            start = rng.randint(0, len(cycle) - 1)
            tokens.append(" ".join("%s:%s" % (self.key.name(cycle[(start + i) % len(cycle)]), length_text(unit))
                                   for i in range(count)))
            tokens.append("|")
        return tokens

    def chorale_tokens(self):
        """Four voices in half and quarter notes: soprano, alto, tenor, bass."""
        rng = self.rng
        voices = [[], [], [], []]
        last = [None] * 4
        spans = ([self.pickup] if self.pickup > 0 else []) + [self.bar] * self.bars
        for number, span in enumerate(spans):
            degree = self.chords[max(0, number - (1 if self.pickup > 0 else 0))] if number or not self.pickup else 4
            if self.compound:
                rhythm = [1.5, 1.5] if rng.random() < 0.6 else [1, 0.5, 1.5]
            else:
                rhythm = self.span_rhythm(span, False) if span < self.bar else (
                    [2] * int(span // 2) + ([1] if span % 2 else []) if rng.random() < 0.4 else [1] * int(span))
            if number == len(spans) - 1 or span != self.bar:
                rhythm = [span]
            words = [[], [], [], []]
            for position, length in enumerate(rhythm):
                chord_degree = degree if position == 0 or rng.random() < 0.6 else rng.choice([0, 3, 4, 5])
                classes = self.key.triad(chord_degree)
                tones = lambda low, high: [k for k in range(low, high + 1) if k % 12 in classes]
                # The bass on the root, the soprano near its last note; alto and tenor the
                # nearest chord tones under the voice above, an octave at most apart.
                bass_options = [k for k in range(40, 56) if k % 12 == classes[0]]
                soprano_target = (last[0] if last[0] is not None else 69) + rng.choice([-2, -1, 0, 1, 2])
                keys = [min(tones(62, 77), key=lambda k: (abs(k - soprano_target), k))]
                for v in (1, 2):
                    below = [k for k in tones(45, 74) if keys[-1] - 12 <= k < keys[-1]] or [keys[-1] - 12]
                    keys.append(max(below) if v == 1 or rng.random() < 0.5 else (below[-2] if len(below) > 1 else below[-1]))
                bass_target = last[3] if last[3] is not None else 48
                keys.append(min([k for k in bass_options if k < keys[2]] or bass_options,
                                key=lambda k: (abs(k - bass_target), k)))
                for v in range(4):
                    key = keys[v]
                    last[v] = key
                    words[v].append("%s:%s" % (self.key.name(key), length_text(length)))
            for v in range(4):
                voices[v].append(" ".join(words[v]))
                voices[v].append("|")
        return [v[:-1] for v in voices]

    # -- The piece -----------------------------------------------------------------------------

    def build(self):
        rng = self.rng
        if self.texture == "melody":
            name, program, low, high = rng.choice(MELODY_INSTRUMENTS)
            self.parts.append((name, program, 1, rng.choice([0.85, 0.9, 0.95]), 95, self.melody_tokens(low, high)))
        elif self.texture == "accompanied":
            name, program, low, high = rng.choice([i for i in MELODY_INSTRUMENTS if i[2] >= 53])
            low = max(low, 60)
            self.parts.append((name, program, 1, 0.9, 100, self.melody_tokens(low, high)))
            sound, sound_program = rng.choice(ACCOMPANIMENT)
            pattern = rng.choice(["block", "afterbeat", "broken"])
            self.parts.append((sound, sound_program, 2, 0.9, 65, self.chord_tokens(48, 59, pattern)))
        elif self.texture == "piano":
            sound, program = rng.choice(PIANOS)
            self.parts.append(("right", program, 1, 0.9, 90, self.melody_tokens(62, 84)))
            pattern = rng.choice(["block", "afterbeat", "broken"])
            self.parts.append(("left", program, 2, 0.9, 70, self.chord_tokens(43, 55, pattern)))
        elif self.texture == "chorale":
            sound, program = rng.choice(CHORALE_SOUNDS)
            for voice, tokens in zip(["soprano", "alto", "tenor", "bass"], self.chorale_tokens()):
                staff = 1 if voice in ("soprano", "alto") else 2
                self.parts.append((voice, program, staff, 0.95, 80, tokens))
        else:
            sound, program = rng.choice(ARPEGGIO_SOUNDS)
            self.parts.append((sound, program, 1, 0.9, 85, self.arpeggio_tokens(52, 84)))
        self.sound = self.parts[0][0]
        return self

    def kind(self):
        return {"melody": "melody", "arpeggio": "melody", "piano": "piano"}.get(self.texture, "ensemble")

    def notation(self):
        lines = ["# Generated piece, seed %d." % self.seed,
                 "title generated %d %s" % (self.seed, self.texture),
                 "kind %s" % self.kind(),
                 "oneline %s" % ("yes" if self.texture in ("melody", "arpeggio") else "no"),
                 "texture %s" % self.texture,
                 "tempo %d" % self.tempo,
                 "metre %d/%d" % self.metre,
                 "key %d %s" % (self.key.fifths, "minor" if self.key.minor else "major")]
        if self.pickup > 0:
            lines.append("pickup %s" % length_text(self.pickup))
        for name, program, staff, legato, velocity, tokens in self.parts:
            lines.append("part %s program %d velocity %d legato %s staff %d" % (
                name, program, velocity, length_text(legato), staff))
            line = []
            for token in tokens:
                line.append(token)
                if token == "|" and sum(len(t) for t in line) > 70:
                    lines.append(" ".join(line))
                    line = []
            if line:
                lines.append(" ".join(line))
        return "\n".join(lines) + "\n"


# -- The MIDI file: the notation played, as transcription_bench renders it ---------------------

def played_notes(piece):
    """(part, onset, length, key, velocity) in quarters from the first written beat, ties joined;
    the bar's first beat played 10 louder."""
    notes = []
    for number, (name, program, staff, legato, velocity, tokens) in enumerate(piece.parts):
        cursor = 0.0
        tied = {}
        for token in " ".join(tokens).split():
            if token == "|":
                continue
            tie = token.endswith("~")
            body = token[:-1] if tie else token
            pitches, length = body.split(":")
            length = quarters(length)
            next_tied = {}
            if pitches != "r":
                for pitch in pitches.split("+"):
                    key = key_of(pitch)
                    if key in tied:
                        notes[tied[key]][2] += length
                        index = tied[key]
                    else:
                        into_bar = (cursor - piece.pickup) % piece.bar if cursor >= piece.pickup else 1
                        accent = 10 if abs(into_bar) < 1e-6 or abs(into_bar - piece.bar) < 1e-6 else 0
                        notes.append([number, cursor, length, key, min(127, velocity + accent)])
                        index = len(notes) - 1
                    if tie:
                        next_tied[key] = index
            tied = next_tied
            cursor += length
    return notes


def key_of(name):
    steps = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
    key = steps[name[0]]
    at = 1
    while name[at] in "#b":
        key += 1 if name[at] == "#" else -1
        at += 1
    return key + 12 * (int(name[at:]) + 1)


def write_midi(piece, path):
    division = 480
    midi = mido.MidiFile(type=1, ticks_per_beat=division)
    conductor = mido.MidiTrack()
    conductor.append(mido.MetaMessage("set_tempo", tempo=int(round(60e6 / piece.tempo)), time=0))
    conductor.append(mido.MetaMessage("time_signature", numerator=piece.metre[0], denominator=piece.metre[1],
                                      clocks_per_click=24, notated_32nd_notes_per_beat=8, time=0))
    key_names = {(f, m): n for f, m, n in [
        (-4, False, "Ab"), (-3, False, "Eb"), (-2, False, "Bb"), (-1, False, "F"), (0, False, "C"),
        (1, False, "G"), (2, False, "D"), (3, False, "A"), (4, False, "E"),
        (-4, True, "Fm"), (-3, True, "Cm"), (-2, True, "Gm"), (-1, True, "Dm"), (0, True, "Am"),
        (1, True, "Em"), (2, True, "Bm"), (3, True, "F#m"), (4, True, "C#m")]}
    conductor.append(mido.MetaMessage("key_signature", key=key_names[(piece.key.fifths, piece.key.minor)], time=0))
    conductor.append(mido.MetaMessage("end_of_track", time=0))
    midi.tracks.append(conductor)
    notes = played_notes(piece)
    for number, (name, program, staff, legato, velocity, tokens) in enumerate(piece.parts):
        track = mido.MidiTrack()
        track.append(mido.MetaMessage("track_name", name=name, time=0))
        track.append(mido.Message("program_change", channel=number, program=program, time=0))
        events = []
        for part, onset, length, key, vel in notes:
            if part != number:
                continue
            events.append((int(round(onset * division)), 1, key, vel))
            events.append((int(round((onset + length * legato) * division)), 0, key, 0))
        events.sort(key=lambda e: (e[0], e[1]))
        now = 0
        for at, on, key, vel in events:
            kind = "note_on" if on else "note_off"
            track.append(mido.Message(kind, channel=number, note=key, velocity=vel if on else 64, time=at - now))
            now = at
        track.append(mido.MetaMessage("end_of_track", time=0))
        midi.tracks.append(track)
    midi.save(path)


def main():
    parser = argparse.ArgumentParser(description="Writes the generated set (notation and MIDI).")
    parser.add_argument("out")
    parser.add_argument("--first", type=int, default=1)
    parser.add_argument("--count", type=int, default=200)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for seed in range(args.first, args.first + args.count):
        piece = Piece(seed).build()
        base = os.path.join(args.out, "g%03d_%s" % (seed, piece.texture))
        with open(base + ".txt", "w", encoding="utf-8", newline="\n") as out:
            out.write(piece.notation())
        write_midi(piece, base + ".mid")
    return 0


if __name__ == "__main__":
    sys.exit(main())

// The staff objects that organise the music: clefs (kind 1) with their octave marks, key
// signatures (kind 2) with cancelling naturals, time signatures (kind 3), barlines and repeat
// signs (kind 0) and symbols (kind 6, handed to the spanner collection). Each drawer reads the
// object at the context's offset (never beyond the stream), draws it, records its object box and
// moves the pen. Main task only; reads `g_ScoreViewOptions` and the page's staff rows.
#pragma once

#include <cstdint>

struct StaffDrawContext;  // staff_draw_context.h

// Staff steps of the accidentals of a key signature by clef type 0-7 and accidental in order: 9
// is the top line, each unit one half space.
extern const std::int8_t KeySignatureSharpPositions[8][7];
extern const std::int8_t KeySignatureFlatPositions[8][7];

// The y of a key-signature accidental at staff step `step`, relative to the staff's top line
// (y up): int(step x s / 2) - int(4.5 s).
double KeySignatureStepY(int step, double lineSpacing);

// Clef (kind 1, 2 bytes). `lastBarSubKind` is the sub-kind of the staff's last barline (a clef
// after a coda gap stays full size). Advances the pen 28 units; remembers the clef type for the
// key signatures of the staff.
void DrawClefObject(StaffDrawContext& context);
// Key signature (kind 1 byte): sharps or flats at the current clef's steps, 7 units apart, or
// the naturals that cancel the staff's remembered key.
void DrawKeySignatureObject(StaffDrawContext& context);
// Time signature (kind 3, 2 bytes): numbers, common or cut time, "ts+".
void DrawTimeSignatureObject(StaffDrawContext& context);
// Barline (kind 0 below 0x80): strokes, repeat dots, coda gaps, the lines of running repeat
// endings; records its box, sets context.lastBarlineX and lastBarSubKind, moves the pen. Layout
// marks return at once. Returns the barline's left x.
double DrawBarline(StaffDrawContext& context);
// Symbol (kind 6, 5 bytes): coloured by its voice and registered with the spanner collection;
// sub-kind 15, and sub-kinds 0 and 3 without a span, take an empty box only.
void DrawSymbolObject(StaffDrawContext& context);

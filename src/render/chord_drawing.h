// Chord drawing: one chord object (kind 4: up to 31 noteheads sharing a stem) of a normal or a
// TAB staff, for the staff renderer (staff_renderer.h): placement, seconds, accidental columns,
// ledger lines, dots, stem, flags, articulations and fret numbers, and the chord's object box.
// The layout rules are pure functions here so that they can be checked on their own.
// Main task only (the drawing); the rules are pure.
#pragma once

#include <cstdint>

struct PageWalk;

inline constexpr int kMaxChordHeads = 31;

// Stem length (document units) of duration code d (0 = 128th ... 6 = half) on a staff of line
// spacing s; 0 for d >= 7. `small`: a cue-size note.
double ChordStemLength(int durationCode, bool beamed, double s, bool small);
// Which heads (positions lowest first) stand on the other side of the stem: seconds alternate
// within a cluster of neighbouring positions, counted from the lowest head of a stem-up chord
// and from the highest of a stem-down chord.
void FindDisplacedHeads(const int* positions, int count, bool stemDown, bool* displaced);
// The column offset (units, before size scaling) of each head's accidental, positions and
// accidental codes lowest first; 0 for heads without one. Column widths are the accidentals'
// (GetAccidentalWidth, clef_glyphs.h). The accidental is drawn at
// chord x + 1 - 9 - offset.
void ComputeAccidentalOffsets(const int* positions, const int* accidentals, int count, bool stemDown,
                              const bool* displaced, int* offsets);
// Whether the chord at `offset` of the stream carries the shares-the-time bit, or the next chord
// or rest of the stream does (it stops at the first chord or rest; false at the stream's end).
bool HasSimultaneousNext(const std::uint8_t* stream, std::int32_t endOffset, std::int32_t offset);

// Draws the chord at walk->offset (walk->bytes) and records its box; `length` is the object's.
void DrawChordObject(PageWalk* walk, const std::uint8_t* chord, int length);

// Placing a chord of a voice: its note heads with their accidentals (against the staff's
// accidental memory of the bar), tuplet mark, the tie arcs between the written parts of a note,
// the entries of the staff's collision outline, and the room the chord takes.
//
// Positions are layout millimetres (placed_symbols.h); boxes are page pixels. Without `emit`
// the chord is only measured: cursors, the memory, the outline and the staff's current state move
// as if it were placed. Main thread.
#pragma once

#include <cstdint>

#include "scorebuild/attached_objects.h"
#include "scorebuild/placed_items.h"
#include "scorebuild/score_build_state.h"

// The heads a chord can hold; further chord mates are left out.
inline constexpr int32_t kMaxChordHeads = 31;

inline constexpr uint16_t kAttachNatural = 0x80;
inline constexpr uint16_t kAttachSharp = 0x81;
inline constexpr uint16_t kAttachFlat = 0x82;
inline constexpr uint16_t kAttachDoubleSharp = 0x83;
inline constexpr uint16_t kAttachDoubleFlat = 0x84;
inline constexpr uint16_t kAttachNaturalSharp = 0x85;
inline constexpr uint16_t kAttachNaturalFlat = 0x86;
inline constexpr uint16_t kAttachTieStart = 0xa2;  // a tie arc begins at this note
inline constexpr uint16_t kAttachTieOpen = 0xa4;   // an arc runs on to the next part of the note
inline constexpr uint16_t kAttachTieEnd = 0xa7;    // a tie arc ends at this note

// Per staff: the alteration last written at each staff position in the bar.
using AccidentalMemory = int16_t[32];

// The accidental (kind) a head of alteration `a` needs where `m` was last written at its staff
// position in the bar; 0 when it needs none.
uint16_t AccidentalKind(int32_t a, int32_t m);

// Where a chord is placed.
struct ChordPlacement {
  double x = 0;            // the column's x; the chord starts 2 mm after it at the earliest
  double spacingUnit = 1;  // the unit of the value's room
  double columnX = 0;      // the column's x: attached texts start no further left
  double lineEnd = 0;      // attached hairpins end at most here
  const PlacementHints* hints = nullptr;
};

// Whether the note is written small (a grace note): flag word bit 16. Bit 0 of the note's flag
// byte says nothing here: the masking rating sets it on every note the analysis found.
bool SmallNote(const TLNote* note);

// Places the voice's current notation part (of its current note) as a chord at the voice cursor.
// `*rightEdge` receives the chord's right edge with its extra room; `*maximum` is raised to the
// heads' right edge. False only when emitting and the note list cannot take the chord.
bool PlaceChord(PlacedItemLists* lists, int32_t track, int32_t staff, int32_t voice, ScoreBuildState* state,
                double* rightEdge, const ChordPlacement& at, double* maximum, AccidentalMemory memory,
                int32_t transposition, bool emit, int32_t mode);

// Ties whose next part was not placed on this line (an arc opened at a note and not ended at a
// later one) run to the line's end at page x `lineEnd`, bent as an ended arc of that length. The
// next line reopens them at the continuing part (`PlaceChord`).
void EndOpenTies(PlacedItemLists* lists, int16_t lineEnd);

// The next note after `note` in the staff's list that belongs to `staff` and `voice`, is shown by the level
// filter and has its rests transcribed (rest count not -1); the list length when there is none.
int32_t NextVoiceNote(int32_t note, int32_t track, int32_t staff, int32_t voice);

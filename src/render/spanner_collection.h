// The collection of notation that spans several objects of a staff stream while the staff
// renderer walks a page: the beam collector (eight beam voices: voice 0-3, and 4-7 for grace
// notes), the pending spanner table (ties, slurs, sign and ornament lines, hairpins: 4 voices x 8
// slots) and the tuplet counters (one per voice). Chords and rests feed it; barlines, page and
// staff ends and system ends flush it; each finished item goes to its drawer (beam_drawing.h,
// spanning_symbols.h).
//
// No global record: the renderer owns the collections inside its `StaffWalkMemory`
// (staff_draw_context.h) for one page walk. Main task only.
#pragma once

#include <cstdint>

#include "render/spanner_records.h"

struct StaffDrawContext;  // staff_draw_context.h

// What a chord tells the collection (filled by the chord drawer).
struct SpanChord {
  double x = 0;         // the chord's x
  double topHeadY = 0;  // y of its highest head, and of its lowest (y up)
  double bottomHeadY = 0;
  double stemEndY = 0;  // y of the stem's far end
  bool stemDown = false;
  int voice = 0;         // 0-3
  int durationCode = 5;  // 0 (128th) to 8 (breve)
  int ticks = 0;         // time value (ChordTimeValue)
  int closeHeads = 0;    // heads that have another head within one position
  bool grace = false;
};

// What a rest tells the collection (filled by the rest drawer).
struct SpanRest {
  double x = 0;
  double y = 0;  // the rest's height (y up)
  int voice = 0;
  int tupletTicks = 0;   // 8 << r with its dots
  int spannerTicks = 0;  // 1 << r with its dots; a multi-bar rest: numerator << denominator code
};

// Time values: a chord counts 8 << d ticks (x 1.5, 1.75, 1.875 with dots), 0 for a grace note;
// a rest 8 << r with its dots. The object must hold its first two (chord: five) bytes.
int ChordTimeValue(const std::uint8_t* chord);
int RestTimeValue(const std::uint8_t* rest);

// Beam collector. Appends a stem to a beam voice (0-7); false when the voice already holds 1024
// entries (the chord draws an ordinary flag instead).
bool CollectBeamStem(StaffDrawContext& context, int beamVoice, double stemX, double stemEndY, int flags,
                     int colour, int objectNumber, bool stemDown, bool newGroup);
// A mark (articulation) drawn beyond the beam of the beam voice.
void CollectBeamMark(StaffDrawContext& context, int beamVoice, double x, double y, int code);
bool BeamVoiceHoldsEntries(const StaffDrawContext& context, int beamVoice);
// Makes the beam drawer draw the voice's held group, then empties the voice.
void FlushBeamVoice(StaffDrawContext& context, int beamVoice);

// At every barline, page start and staff end (kind 0 objects other than the system end): all
// beam voices are drawn and emptied, and every running tuplet is drawn as it stands.
void FlushBeamsAndTuplets(StaffDrawContext& context);
// At a system-end mark: every started tie is drawn to 16 units before the pen x and freed.
void EndTiesAtSystemBreak(StaffDrawContext& context);

// At every chord: advances, starts, ends and draws the pending spanners and the chord voice's
// tuplet counter. The context's offset is the chord's.
void AdvanceSpannersAtChord(StaffDrawContext& context, const SpanChord& chord);
// At every rest: the same for the rest's voice (sign and ornament lines start and end at rests).
void AdvanceSpannersAtRest(StaffDrawContext& context, const SpanRest& rest);

// Registration (the symbol and text drawers call these). Each records an empty object box now;
// a full table drops the item (false).
bool RegisterSpanningSymbol(StaffDrawContext& context);  // symbol object, sub-kinds 1-14
bool RegisterTuplet(StaffDrawContext& context);          // symbol object, sub-kind 0
// A hairpin text object (sub-kinds 18 and 19), its fields from `fields` (the bytes after the
// length field, `fieldLength` of them).
bool RegisterHairpin(StaffDrawContext& context, int subKind, const std::uint8_t* fields, int fieldLength);

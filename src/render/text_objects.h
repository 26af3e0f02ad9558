// The counted objects of kind 7 of a staff stream: the staff start (which places the staff and
// draws its lines and the system's bar number), page texts, staff texts and lyrics, segno and
// coda, repeat endings, chord symbols and guitar grids, fingerings (kept for the next chord) and
// hairpins (registered with the spanner collection). Fields are read only inside the object and
// the stream; a damaged object draws what lies inside it. Main task only.
#pragma once

#include <cstdint>

struct StaffDrawContext;  // staff_draw_context.h

// What a text object tells the renderer besides its drawing.
struct TextObjectResult {
  // A staff start (sub-kind 16).
  bool staffStart = false;
  bool hasLines = false;  // false: a line-less staff (no lines, no row)
  double staffX = 0, staffTop = 0, staffLength = 0;
  // A page text (title, composer and the like): its stored ends and measured width, for the
  // renderer's text position correction (document units). The fields' offset in the stream is
  // where the left x is written back.
  bool pageText = false;
  double left = 0, right = 0, measuredWidth = 0;
  std::int32_t xFieldOffset = -1;
};

// Draws the kind-7 object at the context's offset; moves context.penX to where the next object
// goes and fills `result`.
void DrawTextObject(StaffDrawContext& context, TextObjectResult* result);

// At each barline of a staff (DrawBarline calls it): continues the staff's running repeat ending
// from the previous barline at `previousX` to this one at `x`; `single` says whether this barline
// is a single barline.
void ContinueRepeatEnding(StaffDrawContext& context, double previousX, double x, bool single);

// Draws the digits of the pending fingering with the chord at `chordX` whose edge lies at
// `edgeY` (`above`: stacked upwards) and records the fingering's box; clears the pending record.
void DrawPendingFingering(StaffDrawContext& context, double chordX, double edgeY, bool above);

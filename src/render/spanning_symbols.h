// The curves and marks of spanning symbols: slur and tie curves, pedal and ornament signs, and
// tuplet numbers with their brackets. Document units, y up; drawn through the notation
// primitives (score_draw_state.h) and the text painter (text_styles.h). Main task only.
#pragma once

#include <cstdint>

struct StaffDrawContext;  // staff_draw_context.h
struct SpannerSlot;       // spanner_collection.h
struct TupletCounter;

// A slur curve from (x0, y0) to (x1, y1): `apexPosition` (0-127) places the apex along the span,
// `curvature` bits 0-6 set its height (bit 7: above), at most `heightLimit` units (a negative
// limit: none). Returns the lowest and highest y of ends and apex for the object box.
void DrawSlurCurve(int apexPosition, int curvature, double x0, double x1, double y0, double y1, double* top,
                   double* bottom, double heightLimit);

// Draws a finished spanner of slot type 1 (slur), 2 (tie), 10 (pedal) or 12 (ornament) from its
// start to its end chord (or rest), in the context's colour, and updates the symbol's object box.
// The stream offsets of the two objects it joins come from the slot and the context's offset;
// neither is read beyond the stream. Other types draw nothing.
void DrawSpanningSymbol(StaffDrawContext& context, const SpannerSlot& slot, std::int32_t endOffset);

// The number (and with bit 7 of its number byte, the bracket) of a tuplet of `voice` (0-3) from
// x0 to x1, over the staff of the context; `marking` turns black into red (an incomplete tuplet).
// Records the mark's object box.
void DrawTupletMark(StaffDrawContext& context, const TupletCounter& tuplet, int voice, double x0, double x1,
                    bool marking);

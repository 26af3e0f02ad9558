// The six-string chord diagram of the chord sheet: drawn by the engine into the current drawing
// context (the sheet's view hands it its bounds) and edited by clicks on its strings.
//
// Global records (chord_diagram_view.cpp): `g_ChordDiagramMetrics`, written by every drawing and
// read by the click test. Main task only.
#pragma once

#include <cstdint>

#include "dialogs/dialogs_globals.h"

// The grid's measures in the view's pixels as the last drawing laid it out: the spacing of the
// strings and of the frets, the x of the first string and the engine y of the nut (y up, so the
// nut lies -nutY pixels below the view's top).
struct ChordDiagramMetrics {
  double stringSpacing = 0;
  double fretSpacing = 0;
  double gridLeft = 0;
  double nutY = 0;
};

// A guitar frame: byte 0 the base fret (0 none, up to 15), bytes 1..6 the strings from left
// (lowest) to right, each 0 open, 1..6 the fret held, 7 not played.
inline constexpr uint8_t kStringNotPlayed = 7;

// Draws the grid of `frame` for a view of the given bounds (pixels; only the height sets the
// scale) into the current drawing context, in black on white when `enabled`, else in light grey
// on the view's own background; stores the metrics. With no current context only the metrics are
// stored.
void DrawChordDiagram(int32_t top, int32_t left, int32_t bottom, int32_t right, const uint8_t frame[7],
                      bool enabled);

// A click at (x, y), pixels from the view's top left, by the metrics of the last drawing: on the
// row above the nut it toggles the string between open and not played; in fret space 1..5 it
// holds the string at that fret. True when the click met a string (a click outside the strings'
// columns, above the nut row or below the fifth fret changes nothing).
bool ChordDiagramClick(int32_t x, int32_t y, uint8_t frame[7]);

void TLResetChordDiagramViewForTests();

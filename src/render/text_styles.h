// Text styles of the score: the 33 numbered styles (font, size, bold/italic), the style of each
// score text kind, and the painters of a styled run and of a rich text with control codes
// (13/14 bold on/off, 15/16 italic, 17/18 underline, 8 flag colour, "~" hidden rest, 1-7 note
// symbols in the music font). Main task only.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"

struct TextStyle {
  const TCHAR* family;  // null: the system font
  int size;
  int flags;  // bit 0 bold, bit 1 italic
};
constexpr int kTextStyleCount = 33;
// The style of an index; an index outside 0-32 gives no family, size 0 and no flags.
TextStyle GetTextStyle(int index);

int TextStyleForKind(int kind, bool flag);
// The width score creation uses before any font is at hand; the height is 6.
int EstimateTextWidth(const TCHAR* text, double pageResolution);

// Draws a run in the style (with the bold, italic and underline overrides) in the colour-table
// colour; returns its width + 4 in device units (0 while measuring). docCoords: (x, y) is a
// document point and the run is drawn at (x, -y) through ScoreDrawText; else device units.
int DrawStyledTextRun(const TCHAR* text, int colourIndex, int styleIndex, bool bold, bool italic,
                      bool underline, double x, double y, bool docCoords, bool rightAligned,
                      bool scaleWithView);
// Draws a text with its control codes and note symbols; the total width in device units.
int DrawRichText(const TCHAR* text, int colourIndex, int styleIndex, void* graphics, bool docCoords,
                 bool rightAligned, double x, double y, bool scaleWithView, int editIndex);

// Score page drawing: `DrawScorePage`, the one entry that paints the current page of the score
// window, measures its layout without painting (the measuring flag) and prints it (print mode):
// paper, surround and page edge, the staff renderer's layout passes (repeated while the layout
// changes, at most ten), and what lies over the staves.
//
// Global records (score_page_draw.cpp): `g_ScorePaper` and `g_ScorePageDrawStats`; it also keeps
// the staff-name row count (`g_StaffNameRowCount`, staff_names.h) and clears the column alignment
// (layout_aids.h) on a relayout request. Main task only.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/drawing/rgb_colour.h"
#include "render/render_globals.h"

namespace host::draw {
class Context;
}

// The paper colours kept with the page settings: the plain paper and the paper beside page-image
// strips.
struct ScorePaperColours {
  RGBColor plain{65535, 65535, 65535};
  RGBColor besideStrip{65535, 65535, 65535};
};

// What the last DrawScorePage did: its passes and whether the staff renderer walked the page.
struct ScorePageDrawStats {
  int passes = 0;
  bool pageDrawn = false;
  int paints = 0;  // calls that drew a valid page (tools report it)
};

inline constexpr int kMaxLayoutPasses = 10;

// One layout pass: returns false when the page cannot be drawn; sets *layoutChanged when the
// layout moved. `settle` and `finalPass` are the pass flags.
using LayoutPass = std::function<bool(bool settle, bool finalPass, std::uint8_t* layoutChanged)>;
// Runs passes while the layout changes (and once more for a pending forced pass on a page without
// layout entries; with `settleAllowed`, one final pass after the layout settled), never more than
// kMaxLayoutPasses; a print runs one pass. Returns the number of passes run, or -1 when a pass
// failed.
int RunLayoutPasses(const LayoutPass& pass, bool print, bool settleAllowed, bool layoutHasEntries);

// Draws (or measures, or prints) the current page: origin in window units, the printer context
// (null on screen), the clip rectangle {top, left, bottom, right} in window units, the print
// flag and the printer page (unused: the caller scales the printer context).
void DrawScorePage(int originX, int originY, host::draw::Context* printer, const int clip[4],
                   std::uint8_t print, const void* printerPage);

// The measuring call of the page item table (installed as the engine hooks' measureScorePage):
// sets the measuring flag and draws at origin (0, -top offset) with the rectangle 0, 0, 100, 100.
void MeasureScorePage();

// The page's size in document units.
double ScorePageWidth();
double ScorePageHeight();

void ResetScorePageDrawForTests();

// The walk state's helpers: staff positions, the drawing context of the other kinds' drawers,
// and the caret record.
#include "render/page_walk.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "score/score_document.h"
#include "score/view/score_view.h"

ScoreCaretRecord g_ScoreCaret;

void ResetScoreCaretRecord() {
  g_ScoreCaret = ScoreCaretRecord();
  // The arrays have no initialisers of their own, so -1 for "unset" holds only once this reset has
  // run.
  std::fill(std::begin(g_ScoreCaret.headX), std::end(g_ScoreCaret.headX), -1);
  std::fill(std::begin(g_ScoreCaret.marks), std::end(g_ScoreCaret.marks), -1);
  std::fill(std::begin(g_ScoreCaret.positionY), std::end(g_ScoreCaret.positionY), -1);
}

double StaffPositionY(const StaffMeasures& staff, int position) {
  // On five lines with s = 6, position 20 is the top line and position 12 lies 24 units below it,
  // on the bottom line; higher positions go above the staff.
  return staff.top - (staff.lines + 15 - position) * staff.s / 2;
}

// The copy goes one way and is a snapshot: call it again after changing the walk, and expect it to
// overwrite what a drawer changed in these fields.
void SyncDrawContext(PageWalk* walk) {
  StaffDrawContext& d = walk->draw;
  const StaffMeasures& m = walk->staff;
  d.stream = walk->bytes;
  // This is the length of the staff's whole stream; the walk's own streamLength goes into pageEnd
  // below.
  d.streamLength = g_ScoreDocument.staves[m.slot].length;
  d.offset = walk->offset;
  d.pageEnd = walk->streamLength;
  d.version = g_ScoreStreamVersion;
  d.objectNumber = walk->objectNumber;
  d.slot = m.slot;
  d.row = m.row;
  d.system = walk->system;
  d.lines = m.lines;
  d.tab = m.tab;
  d.reduced = m.reduced;
  d.s = m.s;
  d.t = m.t;
  d.u = m.u;
  d.staffTop = m.top;
  d.staffHeight = m.height;
  d.staffLeft = m.left;
  d.staffEnd = m.right;
  d.x = walk->objectX;
  d.penX = walk->penX;
  d.colour = walk->colour;
  d.defaultColour = walk->defaultColour;
  d.map = walk->map;
  d.normalMap = walk->normalMap;
  d.selected = walk->selected;
  d.editingRow = walk->editingRow;
  d.printing = g_ScoreDraw.printing != 0;
  d.performance = walk->performance;
  d.drawMusic = walk->drawMusic;
  d.drawFurniture = walk->drawFurniture;
  d.rowDrawn = walk->rowShown;
  d.paper = walk->paper;
  d.layout = walk->layout;
  d.hasLayout = walk->hasXTable;
}

double SnapXToPixel(double x) {
  const double scale = GetViewScale();
  if (scale <= 0) return x;  // no view yet: nothing to snap to
  // At scale 2 and origin 0, x = 10.3 becomes 20.6, rounds to 21 and returns as 10.5.
  return std::floor(DocXToScreen(x) + 0.5) / scale - GetViewOriginX();
}

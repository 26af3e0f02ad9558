// The state of one walk of the staff renderer over a page (`PageWalk`), which it hands to the
// chord and rest drawers: the staff's measures, the object, the pen, the colours, what the
// previous chord or rest left, and the drawing context of the other kinds' drawers
// (staff_draw_context.h). Also the caret record the walk leaves for the editor.
//
// Global record (page_walk.cpp): `g_ScoreCaret`. Main task only.
#pragma once

#include <cstdint>

#include "platform/drawing/rgb_colour.h"
#include "render/render_globals.h"
#include "render/staff_draw_context.h"

struct PageLayout;

// The caret record: for each head of the caret chord the x of its notehead and three caret
// marks, and the y of each of the 32 staff positions of the caret's staff (-1 where unset).
struct ScoreCaretRecord {
  int headX[31];
  int marks[3];
  int positionY[32];
  int count = 0;  // heads recorded
  int object = -1;
};
void ResetScoreCaretRecord();

// The measures of the staff being drawn (document units, y up).
struct StaffMeasures {
  int slot = 0, row = 0;
  int lines = 5;
  bool tab = false;
  bool reduced = false;
  double s = 6;    // line spacing
  double t = 9;    // TAB line spacing, round(1.5 s)
  double u = 6;    // vertical unit: t on TAB staves, else s
  double top = 0;  // y of the top line
  double height = 24;
  double left = 60, right = 560;  // the staff lines
};

// The y of staff position p (bits 0-4 of a head byte) on the staff: (lines + 15 - p) x s / 2
// below the top line.
double StaffPositionY(const StaffMeasures& staff, int position);

// One walk over the page: what the object drawers read and update.
struct PageWalk {
  const PageLayout* layout = nullptr;
  double pixelToDoc = 1;  // page pixels to document units
  bool hasXTable = false;
  StaffMeasures staff;
  const std::uint8_t* bytes = nullptr;  // the current stream
  std::int32_t streamLength = 0;
  // Where the system row being drawn starts in the current stream.
  std::int32_t rowStart = 0;
  std::int32_t offset = 0;  // of the current object
  int objectNumber = 0;     // objects of the page in stream order
  double penX = 76;         // the pen along the staff
  double objectX = 0;       // x of the current object (from the layout table or the pen)
  double previousObjectX = 0;
  // Pass and colour decisions.
  bool drawMusic = true;      // clefs, chords, rests, ...
  bool drawFurniture = true;  // staff lines, barline strokes, bar numbers, page texts
  bool rowShown = true;       // performance mode shows only the rows of its screen
  bool editingRow = false;
  bool shaded = false;  // the staff's default colour is grey
  bool selected = false;
  int defaultColour = 7;
  int colour = 7;
  const int* normalMap = kNormalColourMap;
  const int* map = kNormalColourMap;
  RGBColor paper{65535, 65535, 65535};
  bool performance = false;
  bool tabRhythmShown = true;  // stems, flags, dots and rests of TAB staves
  // What the previous chord or rest left for one that shares its time.
  double previousX = 0;
  int previousHigh = 14, previousLow = 14;  // head positions (rests: reference positions)
  bool previousCross = false;
  bool previousWasChord = false;
  int previousKind = -1;
  double stemX = 0, stemEndY = 0;  // of the last chord with a stem
  double lastHeadsLeft = 0;
  bool isCaret = false;  // the object is the caret's
  int system = 0;
  // What the drawers of the other kinds and the spanner collection read and keep (filled from
  // the fields above before each of their calls).
  StaffDrawContext draw;
};

// Fills walk->draw from the walk's staff, object, pen and colours.
void SyncDrawContext(PageWalk* walk);

// x turned into window pixels at the view scale, rounded to a whole pixel and turned back.
double SnapXToPixel(double x);

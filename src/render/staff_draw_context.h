// What the staff renderer hands each object drawer of a staff stream (clefs, signatures, barlines,
// symbols, texts, and the beam, spanner and tuplet collection): the object and its stream, the
// staff's measures and position, the pen, the object's colours, the pass, and the memory of one
// page walk that the drawers keep between objects (the spanner collections, the key in force per
// staff, repeat endings, a pending fingering). Also the score view's four View options and the
// colour maps.
//
// Global record (staff_draw_context.cpp): `g_ScoreViewOptions` (the View menu's four options; the shell
// copies the settings in, printing clears them for the print). Main task only.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/drawing/rgb_colour.h"
#include "render/render_globals.h"
#include "render/spanner_records.h"

struct PageLayout;        // score/pages/score_pages.h
struct StaffBraceRecord;  // staff_names.h
struct StaffGroupTops;

// The View menu's options that score drawing reads ("Show voice numbers", "Show attachment",
// "Shade unhighlighted music", "Show bad timing").
struct ScoreViewOptions {
  std::uint8_t voiceColours = 0;
  std::uint8_t attachment = 0;
  std::uint8_t shadedMusic = 0;
  std::uint8_t badTiming = 0;
};

// Colour maps (colour-table indices by the drawer's own colour number 0-7).
inline constexpr int kNormalColourMap[8] = {0, 1, 2, 3, 4, 5, 6, 7};
inline constexpr int kShadedColourMap[8] = {0, 1, 2, 3, 3, 3, 3, 3};
inline constexpr int kSelectionColourMap[8] = {0, 1, 2, 11, 11, 11, 11, 11};

inline constexpr int kMaxStaffSlots = 65;

// The key in force on a staff, for the cancelling naturals of a change to no accidentals.
struct KeyMemory {
  int count = -1;  // accidentals of the last key met; -1 none yet
  bool sharps = false;
};

// A repeat ending that still runs over the next barlines of its staff.
struct OpenEnding {
  int barsLeft = 0;  // barlines still to reach; 0 none running
  double y = 0;      // the ending's line height (document units, y up)
  int colour = 7;    // colour-table index
};

// A fingering object waiting for the next chord of its staff, which draws the digits.
struct PendingFingering {
  std::int32_t offset = -1;  // stream offset of the fingering object; -1 none
  int slot = -1;
  int objectNumber = -1;
  int boxNumber = -1;
  int colour = 7;
};

// Everything the drawers remember over one page walk. The renderer owns one per call (allocated
// once, it is large) and clears it with `ResetStaffWalkMemory` at the start of the walk.
struct StaffWalkMemory {
  SpannerCollections spans;
  KeyMemory keys[kMaxStaffSlots];
  int clefType[kMaxStaffSlots];  // the last clef type met on each staff (1 before any clef)
  OpenEnding endings[kMaxStaffSlots];
  PendingFingering fingering;
  double lastStaffBottom = 0;  // bottom line of the last staff started, and its system
  int lastStaffSystem = -1;
};
void ResetStaffWalkMemory(StaffWalkMemory* memory);

// The object being drawn and its staff, set by the renderer before each drawer call. Lengths and
// positions are document units, y up (a page runs from 0 down to minus its height).
struct StaffDrawContext {
  // The stream and the object.
  const std::uint8_t* stream = nullptr;
  std::int32_t streamLength = 0;  // readable bytes of the stream: no drawer reads at or beyond it
  std::int32_t offset = 0;        // the object's offset
  std::int32_t pageEnd = 0;       // where the page's part of the stream ends (<= streamLength)
  int version = 5;                // stream format version
  int objectNumber = 0;           // index of the object in the page (the page layout's tables)

  // The staff.
  int slot = 0;
  int row = 0;     // staff row of the page (0 first)
  int system = 0;  // system of the page (0 first)
  int lines = 5;
  bool tab = false;
  bool reduced = false;
  double s = 6;             // line spacing
  double t = 9;             // TAB line spacing, round(1.5 s)
  double u = 6;             // vertical unit: t on a TAB staff, else s
  double staffTop = 0;      // y of the top line
  double staffHeight = 24;  // (lines - 1) x u, doubled below 4 lines
  double staffLeft = 60;    // x where the staff lines start
  double staffEnd = 0;      // x where the staff lines end (final barlines snap to it)
  bool firstStaffOfSystem = true;

  // The pen.
  double x = 0;              // the object's x (from the page layout, or the pen)
  double penX = 0;           // in/out: where sequential layout puts the next object
  double previousRight = 0;  // right x of the previous object (coda gaps erase from it)
  double lastBarlineX = 0;   // x of the last barline of the staff (repeat endings hook on to it)
  bool lastBarlineIsStaffStart = true;
  int barlineNumber = 0;    // in/out: barlines of this staff in the system so far
  int lastBarSubKind = -1;  // out: the sub-kind of the last barline drawn
  int previousKind = -1;    // the kind of the previous object of the staff

  // Colours (colour-table indices).
  int colour = 7;         // the object's pen colour (SelectObjectColours chose it)
  int defaultColour = 7;  // 3 when the row is drawn shaded
  const int* map = kNormalColourMap;
  const int* normalMap = kNormalColourMap;  // the staff's map: shaded or not
  bool selected = false;
  bool hovered = false;
  bool editingRow = false;

  // The pass.
  bool printing = false;
  bool performance = false;
  bool drawMusic = true;      // clefs, signatures, symbols, texts, beams (off in the settle pass)
  bool drawFurniture = true;  // staff lines, bar numbers, barline strokes, page texts (off in the final pass)
  bool rowDrawn = true;       // false: laid out only (performance rows off the screen)
  RGBColor paper{0xFFFF, 0xFFFF, 0xFFFF};  // white
  const PageLayout* layout = nullptr;
  bool hasLayout = false;  // the page layout has an object table
  double originX = 0, originY = 0;

  StaffWalkMemory* memory = nullptr;
  std::deque<StaffBraceRecord>* braces =
      nullptr;  // the page's pending braces (a coda gap draws the header again)
  StaffGroupTops* groupTops = nullptr;
};

// Helpers of every object drawer: whether the pass draws the music of the row, the staff's
// middle line (y up), the number the next object box gets (the last one once the table is full),
// the object's box from document extents (y up; stored counted downwards), and an empty box (for
// an object drawn later or not at all), which returns its number.
bool StaffMusicVisible(const StaffDrawContext& context);
double StaffMiddleY(const StaffDrawContext& context);
int NextBoxNumber();
void RecordBox(const StaffDrawContext& context, double left, double right, double top, double bottom);
int RecordEmptyBox(const StaffDrawContext& context);

// Document units per stored unit of a text object's positions: page texts and staff starts store
// them at the page's half-unit scale, offsets (staff texts, hairpins) at its fifth-unit scale
// (g_ScoreMetrics).
double PagePositionScale();
double OffsetPositionScale();

// Whether row `row` of `layout` has its style word set (word 4 of its page-layout entry; score
// creation writes 0): a chord symbol without a grid then keeps the chord-symbol text style and a
// multi-bar rest's bar is twice as wide. False without a layout or such a row.
bool RowStyleWordSet(const PageLayout* layout, int row);

// The next object's offset after the one at `offset`, or -1 when no whole object lies there
// before `end` (a damaged stream: the drawer stops there).
std::int32_t NextObjectOffset(const StaffDrawContext& context, std::int32_t offset, std::int32_t end);

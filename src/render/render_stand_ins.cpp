// TEMPORARY stand-ins for score rendering, until its code is written: the score view's relayout
// request (declared in render/score_view.h; nothing is drawn yet, so there is nothing to mark),
// the clef glyph table (render/clef_glyphs.h), and the drawers of the staff objects, spanners,
// texts, staff names and bar timing that the staff renderer calls by their names.
// The real code deletes what it replaces; a name defined both here and there is a link error.
#include "render/bar_timing.h"
#include "render/clef_glyphs.h"
#include "render/layout_aids.h"
#include "render/render_globals.h"
#include "render/score_view.h"
#include "render/spanner_collection.h"
#include "render/staff_draw_context.h"
#include "render/staff_names.h"
#include "render/staff_objects.h"
#include "render/staff_rows.h"
#include "render/text_objects.h"

void RequestScoreRelayout() {}

void GetClefGlyph(const char** name, double* x, double* y, double* x2, double* y2, int* placement,
                  int* lineOffset, int kind, double penX, double staffY, double staffY2, double l,
                  bool small) {
  static constexpr int kLineOffsets[7] = {-1, 0, -2, -1, 0, 1, -1};
  const double s = small ? 0.666 : 1.0;
  *y2 = staffY2;
  if (kind >= 2 && kind <= 5) {
    *name = "aclef";
    *placement = 3;
    *x = *x2 = penX + 1.5 * l * s;
    *y = small ? staffY - 0.8 * l : staffY + l;
    if (small) *y2 += 0.8 * l;
  } else if (kind == 6 || kind == 7) {
    *name = "bclef";
    *placement = 2;
    *x = penX + 0.6 * l * s;
    *y = small ? staffY - 0.4 * l : staffY;
    *x2 = *x + 0.15 * l * s;
    *y2 += small ? 1.4 * l : 0.8 * l;
  } else {
    *name = "tclef";
    *placement = 4;
    *x = penX + 1.4 * l * s;
    *y = staffY + (small ? 0.08 : 1.6) * l;
    *x2 = *x + l * s;
    *y2 -= small ? 0.7 * l : 1.55 * l;
  }
  *lineOffset = kind >= 0 && kind < 7 ? kLineOffsets[kind] : 0;
}

// ---- drawn by the spanner/clef/text drawers ----------------------------------------------------
// The records they own, and their entries with nothing drawn: every object they would draw takes
// an empty box from the renderer, and the pen moves by its sequential width. The accidental
// widths are the one lookup the chord columns need, so they stand here as they are.

ScoreViewOptions g_ScoreViewOptions;
ColumnAlignmentTable g_ColumnAlignment;
StaffRowTable g_StaffRows;
StaffNameLabelTable g_StaffNameLabels;
int g_StaffNameRowCount = 0;

void ResetStaffWalkMemory(StaffWalkMemory*) {}
void DrawClefObject(StaffDrawContext&) {}
void DrawKeySignatureObject(StaffDrawContext&) {}
void DrawTimeSignatureObject(StaffDrawContext&) {}
double DrawBarline(StaffDrawContext& context) { return context.x; }
void DrawSymbolObject(StaffDrawContext&) {}
void DrawTextObject(StaffDrawContext&, TextObjectResult*) {}
void DrawPendingFingering(StaffDrawContext&, double, double, bool) {}
int ChordTimeValue(const std::uint8_t*) { return 0; }
int RestTimeValue(const std::uint8_t*) { return 0; }
bool CollectBeamStem(StaffDrawContext&, int, double, double, int, int, int, bool, bool) { return false; }
bool BeamVoiceHoldsEntries(const StaffDrawContext&, int) { return false; }
void FlushBeamVoice(StaffDrawContext&, int) {}
void FlushBeamsAndTuplets(StaffDrawContext&) {}
void EndTiesAtSystemBreak(StaffDrawContext&) {}
void AdvanceSpannersAtChord(StaffDrawContext&, const SpanChord&) {}
void AdvanceSpannersAtRest(StaffDrawContext&, const SpanRest&) {}
void ClearColumnAlignment() {}
bool CheckBarTiming(bool, int*, int*, bool*, int, std::vector<int>*, const PageLayout*) { return true; }
void QueueStaffGroupBrace(int, int, int, int, StaffBraceList*, const StaffRowTable&, double, double, double,
                          StaffGroupTops*) {}
void BuildStaffNameLabels() {}
bool IsMultiStaffInstrument(int, const StaffRowTable&) { return false; }
void DrawStaffNames(int, int, StaffBraceList*, const StaffRowTable&, bool) {}
int GetAccidentalWidth(int accidental) {
  static constexpr int kWidths[8] = {0, 7, 8, 7, 10, 13, 14, 14};
  return accidental >= 1 && accidental <= 7 ? kWidths[accidental] : 0;
}

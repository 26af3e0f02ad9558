// ResetRenderGlobals: the render subsystem's one reset for tests, over its per-file resets.
#include "render/layout_aids.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "render/score_page_draw.h"
#include "render/score_printing.h"
#include "render/staff_draw_context.h"
#include "render/staff_names.h"
#include "render/staff_rows.h"
#include "render/view_pages.h"

// Records with a reset or clear function go through it, while the view options and name labels are
// assigned fresh values. The row count is zeroed together with the labels, which are built for
// those rows.
void ResetRenderGlobals() {
  ResetScoreDrawForTests();
  ResetScorePageDrawForTests();
  ResetScorePrintingForTests();
  ResetViewPagesForTests();
  g_ScoreViewOptions = ScoreViewOptions{};
  ClearColumnAlignment();
  ResetStaffRowsForTests();
  g_StaffNameLabels = StaffNameLabelTable{};
  g_StaffNameRowCount = 0;
}

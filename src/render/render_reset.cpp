// ResetRenderGlobals: the render subsystem's one reset for tests, over its per-file resets.
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "render/score_page_draw.h"

void ResetRenderGlobals() {
  ResetScoreDrawForTests();
  ResetScorePageDrawForTests();
}

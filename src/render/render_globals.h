// The render subsystem's process-wide records, declared together (each defined in the file named in
// its section, its type in that file's header), and its one reset for tests.
#pragma once

struct GlyphNameTable;  // glyph_table.h
struct ScoreDrawState;  // score_draw_state.h

// ---- Glyph names (glyph_table.cpp)
extern GlyphNameTable g_GlyphNames;

// ---- Score drawing (score_draw_state.cpp)
extern ScoreDrawState g_ScoreDraw;

// Puts every mutable global of the render subsystem back to its start (the score drawing state and the zoom),
// by the subsystem's per-file resets (render_reset.cpp, kept apart so that the topic headers it includes
// never reach back to this header). Main thread, nothing of the subsystem running.
void ResetRenderGlobals();

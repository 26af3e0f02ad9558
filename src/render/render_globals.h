// The render subsystem's process-wide records, declared together (each defined in the file named in
// its section, its type in that file's header), and its one reset for tests.
#pragma once

struct GlyphNameTable;        // glyph_table.h
struct ScoreDrawState;        // score_draw_state.h
struct ScoreViewOptions;      // staff_draw_context.h
struct ColumnAlignmentTable;  // layout_aids.h
struct StaffRowTable;         // staff_rows.h
struct StaffNameLabelTable;   // staff_names.h

// ---- Glyph names (glyph_table.cpp)
extern GlyphNameTable g_GlyphNames;

// ---- Score drawing (score_draw_state.cpp)
extern ScoreDrawState g_ScoreDraw;

// ---- The View menu's options for score drawing (staff_draw_context.cpp)
extern ScoreViewOptions g_ScoreViewOptions;

// ---- Column alignment across the staves of a system, kept between paints (layout_aids.cpp)
extern ColumnAlignmentTable g_ColumnAlignment;

// ---- The staff rows of the page as last drawn (staff_rows.cpp)
extern StaffRowTable g_StaffRows;

// ---- Staff name labels and the rows they are built for (staff_names.cpp)
extern StaffNameLabelTable g_StaffNameLabels;
extern int g_StaffNameRowCount;

// ---- Page walk (page_walk.cpp, page_walk.h)

struct ScoreCaretRecord;  // page_walk.h
extern ScoreCaretRecord g_ScoreCaret;

// ---- Score page draw (score_page_draw.cpp, score_page_draw.h)

struct ScorePageDrawStats;  // score_page_draw.h
struct ScorePaperColours;   // score_page_draw.h
extern ScorePaperColours g_ScorePaper;
extern ScorePageDrawStats g_ScorePageDrawStats;

// ---- Score printing (score_printing.cpp, score_printing.h)

struct PrintMargins;  // score_printing.h
extern PrintMargins g_PrintMargins;

// ---- View pages (view_pages.cpp, view_pages.h)

struct ViewPagesState;  // view_pages.h
extern ViewPagesState g_ViewPagesState;
// `PageListPressedState`: the part of a row on which the mouse button went down, as 1 + its
// `RipRowPart` (1 the row's body); 0 while no press is active. Set by `ViewPagesMouseClick`,
// cleared by `PageList_ReleasePress` (the sidebar's mouse-up). Main task only.
extern int PageListPressedState;

// Puts every mutable global of the render subsystem back to its start (the score drawing state and the zoom),
// by the subsystem's per-file resets (render_reset.cpp, kept apart so that the topic headers it includes
// never reach back to this header). Main thread, nothing of the subsystem running.
void ResetRenderGlobals();

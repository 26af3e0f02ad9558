// The frame of one paint of the waveform window: what a section draws, the song's lock, the
// per-paint set-up that both sections share (frequency scale, staff spacing, visible times, the
// per-track instrument cache and the key estimate of every track) and the score preview section.
// The create-score command runs it once without a window paint (`ScorePreviewPass`), so that
// the preview's glyph painter writes the stem direction of every notation part into the notes.
//
// Global records (waveview_paint.cpp, declared in waveview_globals.h): `g_TrackDisplayCache`,
// `g_PreviewArrowTargets`, `g_PreviewSelectionBars`. Main task only.
#pragma once

#include <cstdint>

#include "platform/drawing/shapes.h"
#include "waveview/waveview_globals.h"

// The marked tracks that the score preview's arrows point to (-1: no arrow), for the pointer
// handling (`g_PreviewArrowTargets`, declared in waveview_globals.h); rewritten by every preview
// paint.
struct PreviewArrowTargets {
  int32_t up = -1;
  int32_t down = -1;
};
// The time selection's ends as bar positions, as the last preview paint stored them
// (`g_PreviewSelectionBars`, declared in waveview_globals.h); -1 before any.
struct PreviewSelectionBars {
  float start = -1;
  float end = -1;
};

// Paints one section (1 performance view, 2 score preview; 0 by the dirty rectangle) of the
// waveform window into the drawing layer's current context (none: nothing is drawn, the state
// changes happen). Main task only.
void DrawWaveview(int32_t window, const IntRect* dirty, uint8_t section);

// The create-score command's preview pass: sets `ScorePreviewPass` and paints section 2 with a
// 16 x 16 dirty rectangle over every track and note.
void RunScorePreviewPass();

// Forgets the per-track instrument cache (tests; the next paint looks every name up again).
void ResetTrackDisplayCache();

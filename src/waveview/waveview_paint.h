// The frame of one paint of the waveform window: what a section draws, the song's lock, the
// per-paint set-up that both sections share (frequency scale, staff spacing, visible times, the
// per-track instrument cache and the key estimate of every track) and the score preview section.
// The create-score command runs it once without a window paint (`ScorePreviewPass`), so that
// the preview's glyph painter writes the stem direction of every notation part into the notes.
#pragma once

#include <cstdint>

#include "platform/shapes.h"
#include "waveview/waveview_globals.h"

// Paints one section (1 performance view, 2 score preview; 0 by the dirty rectangle) of the
// waveform window into the drawing layer's current context (none: nothing is drawn, the state
// changes happen). Main task only.
void DrawWaveview(int32_t window, const IntRect* dirty, uint8_t section);

// The create-score command's preview pass: sets `ScorePreviewPass` and paints section 2 with a
// 16 x 16 dirty rectangle over every track and note.
void RunScorePreviewPass();

// Forgets the per-track instrument cache (tests; the next paint looks every name up again).
void ResetTrackDisplayCache();

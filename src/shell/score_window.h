// What the score side asks of the application shell: saving by document type and the save panel
// (save_panel.h), and the score window's scrolling. The score document and undo reach them through the
// engine's hooks (platform/hooks.h), which the shell installs at start-up.
#pragma once

#include <cstdint>

#include "shell/save_panel.h"

// Scrolling. `SetScoreScrollV` (fraction): NaN is ignored; the fraction is clamped to 0..1, the
// vertical scroller's value becomes it and the offset round(fraction x range). `SetScoreKnobV`
// (proportion): the scroller's knob proportion (NaN ignored). `ScrollScoreByV` (pixels): nothing
// when the range is 0; else the offset moves by the delta within 0..range and the scroller's value
// follows. The H variants do the same horizontally. The offsets and ranges are `g_OutputScroll`
// (platform); the scrollers those of the score window's record.
void SetScoreScrollV(double fraction);
void SetScoreScrollH(double fraction);
void SetScoreKnobV(double proportion);
void SetScoreKnobH(double proportion);
void ScrollScoreByV(int32_t delta);
void ScrollScoreByH(int32_t delta);
// Both: by `horizontal`, then by `vertical` (a zero delta leaves its axis alone).
void ScrollScoreBy(int32_t horizontal, int32_t vertical);

// The score window's scroll offsets in window units.
void GetScoreScrollOffsets(int32_t* horizontal, int32_t* vertical);
// Scrolls the score window to the given offsets (window units); a score window that exists keeps
// them within its ranges.
void SetScoreScrollOffsets(int32_t horizontal, int32_t vertical);

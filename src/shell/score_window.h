// What the score side asks of the application shell: saving by document type and the save panel
// (save_panel.h), and the score window's scroll offsets. The score document and undo reach them through the
// engine's hooks (platform/engine_hooks.h), which the shell installs at start-up.
#pragma once

#include <cstdint>

#include "shell/save_panel.h"

// The score window's scroll offsets in window units.
void GetScoreScrollOffsets(int32_t* horizontal, int32_t* vertical);
// Scrolls the score window to the given offsets (window units).
void SetScoreScrollOffsets(int32_t horizontal, int32_t vertical);

// What the score side asks of the application shell: saving by document type, the save panel and
// the score window's scroll offsets. The score document and undo reach them through the engine's
// hooks (platform/engine_hooks.h), which the shell installs at start-up.
#pragma once

#include <cstdint>

// Saves the score with save command `command` (25205: the score file) under its known name.
// False when it did not save (no file name yet).
bool SaveByDocumentType(int command);
// Runs the save panel for save command `command`; false when the user cancelled or it failed.
bool RunScoreSavePanel(int command);
// The score window's scroll offsets in window units.
void GetScoreScrollOffsets(int32_t* horizontal, int32_t* vertical);
// Scrolls the score window to the given offsets (window units).
void SetScoreScrollOffsets(int32_t horizontal, int32_t vertical);

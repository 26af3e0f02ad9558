// The busy pointer and the progress bar that the engine's long operations call (opening,
// transcription, note edits, score creation, exports, project files), reached through the
// engine's hooks (platform/hooks.h). They show nothing in this program: the progress a user
// sees is the analysis percentage (headless: progress_line.h).
//
// Global records: none. Any thread.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"

void Busy_Begin();
void Busy_End();
// 0: no bar is made.
int32_t Progress_Begin(const TCHAR* title);
void Progress_Set(int32_t percent);
void Progress_End();

// The application shell's busy pointer and progress line, which the engine reaches through its
// hooks (platform/engine_hooks.h).
//
// Busy: nested `Busy_Begin`/`Busy_End` pairs; while at least one is open the pointer is the busy
// (watch) pointer, and when the last closes it is the arrow again. Headless, the shape is only
// recorded (host/ui.h `Headless_PointerShape`).
//
// Progress: headless, one line on standard error that is rewritten in place (carriage return, no
// line end until `Progress_End`), and only when standard error is a terminal, so that scripts,
// pipes and tests see nothing. With windows nothing is shown.
//
// Global records (busy_progress.cpp): the count of open busy pairs and the progress line (its
// title, last percentage and whether it is open); `Busy_ResetForTests` puts them back. Every
// function may be called from any thread: the pointer changes on the main task (posted from
// elsewhere), the line is written under a lock.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/tchar.h"

void Busy_Begin();
// Closes the innermost open pair; without an open pair it does nothing.
void Busy_End();
// Number of open busy pairs.
int Busy_Depth();

// Starts the line with `title` (may be null: an empty title), ending a line still open; 0 (no
// window is made).
int32_t Progress_Begin(const TCHAR* title);
// Shows `percent`, limited to 0..100, on the open line; without an open line, or at the
// percentage already shown, it writes nothing.
void Progress_Set(int32_t percent);
// Ends the open line with a line end; without one it does nothing.
void Progress_End();

// The stream the progress line goes to (standard error unless set); whether it is a terminal is
// tested on it. For tests: null puts standard error back.
void Progress_SetStreamForTests(std::FILE* stream);
// Closes every busy pair (without touching the pointer) and forgets the progress line and the
// stream set for tests.
void Busy_ResetForTests();

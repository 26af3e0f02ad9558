// The waveform window's title, shown in the main window's title while the main window shows the
// waveform window (`UpdateWaveviewTitle`, shell/main_window.h, sets it).
//
// Global records read: the project's path and saved state (song_globals.h), the zoom. Main
// thread only.
#pragma once

#include <string>

#include "platform/text/tchar.h"

// The title for a document at `documentPath` (its leaf name), the view's `zoom` (4 is 100 %,
// shown as a whole percentage), a star when not `saved`, and `extra` text (null: none):
// "little-tune.wav - at 100% *".
std::u16string FormatWaveviewTitle(const TCHAR* documentPath, double zoom, bool saved, const TCHAR* extra);

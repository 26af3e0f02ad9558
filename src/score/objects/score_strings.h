// The built-in numbered strings of the notation side: text style names, staff-type names, page
// text defaults, paper sizes and the note-value tokens of metronome marks.
#pragma once

#include "platform/text/tchar.h"

// Copies the text of `id`, NUL-terminated, into `buffer` (the caller's; the longest text is 22
// units). An id without a text gives the empty string.
void Res_LoadString(TCHAR* buffer, int id);

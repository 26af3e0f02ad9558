// Span markers of slurs and ties in the scratch streams of a page: their chord counts become the
// written duration they cover, tie-like spans between equal chords become tie objects, and the
// remaining slur markers become ordinary slur objects. Rewrites bytes in place. Main thread.
#pragma once

#include <cstdint>

// Turns each marker's chord count (bytes 1-2) into its duration in 128th-note units and its
// voice; a marker never closed becomes the empty object 0xFE.
void ResolveSpanMarkerDurations(uint8_t* bytes, int32_t start, int32_t length);
// Makes ties of the tie-like markers (0x8E) that join two chords of equal heads, drops a second
// tie in front of one chord, then turns every slur marker 0xF6 into 0x8E. `stream` selects the
// TAB comparison (by string).
void MarkTieSpans(uint8_t* bytes, int32_t start, int32_t end, int32_t stream);
// Both over every staff's scratch stream of the page.
bool ResolvePageSpans();

// Services over the score's staff streams for score creation: the time signature in force at
// the start of a system, the number of streams of the page being laid out, and opening the
// streams for the next page. Main thread.
#pragma once

#include <cstdint>

// The last visible time signature before the start of system `system` (system 0: the first one
// of any stream before its first bar line or layout mark), searched in streams 1 to
// `streamCount` - 1. False, the outputs unchanged, when none is found.
bool FindSystemTimeSignature(int32_t system, int32_t* numerator, int32_t* denominatorCode, int32_t* barLength,
                             int32_t streamCount);

// The stream count of the page being laid out (staff count + 1).
int32_t AssemblyStreamCount();

// Makes room in all 65 staff streams for a new page: each grows by 128 bytes, loses its
// staff-end mark, and its length becomes the last page's start offset of that stream. False when
// a stream cannot grow (the streams before it are already opened).
bool OpenStaffStreamsForPage();

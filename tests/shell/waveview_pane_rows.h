// Where a pitch lies in the performance pane, for the tests that point at notes.
#pragma once

#include <cstdint>

#include "song/song_globals.h"
#include "song/track_types.h"
#include "song/waveview_records.h"
#include "waveview/frequency_axis.h"

// The pane y (from the pane's top, after the frequency scroll) of the middle of a note row of
// pitch `pitch` on the current frequency scale.
inline int32_t PaneYOfPitch(float pitch) {
  TLNote probe{};
  probe.start = 0;
  probe.end = 10;
  probe.partCount = 1;
  probe.parts[0].pitch = pitch;
  FrequencyScale s;
  ComputeFrequencyScale(&s);
  int32_t lower = 0, upper = 0;
  GetNoteVerticalExtent(&probe, 0, &lower, &upper, 0, 1, 1, s.pixelsPerLogUnit, s.logOfLowest, s.height,
                        s.lowPosition, s.highPosition);
  return (lower + upper) / 2 - g_WaveviewFreqScroll;
}

// The time stretch of a note: how much longer (or shorter) it is shown than it was analysed.
#include <cmath>
#include <cstdint>

#include "song/note_analysis.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/track_table.h"

// Divides the note's shown span by its analysed length: the first part's frame count times the
// track's frame period, or the detected span when that part has no analysis. Shown for 3 s against
// 2 s analysed, a note gets 1.5.
float GetNoteTimeStretch(const TLNote* note, int32_t track) {
  if (note == nullptr) {
    return 1.0f;
  }
  if (track < 0) {
    track = g_TLCurrentTrack;
  }
  const double shown = static_cast<double>(note->end) - note->start;
  double analysed = static_cast<double>(note->detectedEnd) - note->detectedStart;
  const TLNoteAnalysis* analysis = note->partCount > 0 ? note->parts[0].analysis : nullptr;
  if (analysis != nullptr) {
    const double period =
        track >= 0 && static_cast<uint32_t>(track) < g_TLTrackCount ? g_TLTracks[track].framePeriod : 0.0;
    analysed = static_cast<double>(analysis->endFrame - analysis->firstFrame) * period;
  }
  // The negated test also catches NaN; a track outside the table has period 0 and ends here.
  if (!(analysed > 0.0)) {
    return 1.0f;
  }
  const double ratio = shown / analysed;
  return std::fabs(ratio - 1.0) < 1e-4 ? 1.0f : static_cast<float>(ratio);
}

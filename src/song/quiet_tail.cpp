// `TLTrimQuietNoteTail`: dropping the quiet end of a pasted note's analysis.
#include <algorithm>
#include <cmath>

#include "song/note_analysis.h"
#include "song/note_split.h"
#include "song/song_globals.h"

namespace {

// The note's opening whose loudest frame sets the reference, in seconds.
constexpr double kOpeningSeconds = 0.05;
// Frames more than this many level units (decibels) below the reference are quiet.
constexpr double kQuietBelowDb = 5.0;

// A frame's level in decibels of the summed harmonic amplitudes (silence reads -inf).
double FrameLevelDb(const TLNoteAnalysis* analysis, int32_t frame) {
  const float sum = TLSumHarmonicLevels(analysis, frame, -1, 0, 0, nullptr);
  return sum > 0.0f ? 20.0 * std::log10(static_cast<double>(sum)) : -HUGE_VAL;
}

}  // namespace

void TLTrimQuietNoteTail(TLNote* note) {
  if (note == nullptr || note->partCount == 0 || note->parts[0].analysis == nullptr) return;
  const TLNoteAnalysis* analysis = note->parts[0].analysis;
  const int32_t frames = analysis->endFrame - analysis->firstFrame;
  if (frames <= 1 || IsPercussive(analysis)) return;
  const double period = (note->end - note->start) / frames;
  if (!(period > 0.0)) return;
  const int32_t opening =
      std::clamp(static_cast<int32_t>(std::ceil(kOpeningSeconds / period - 1e-6)), 1, frames);
  double peak = -HUGE_VAL;
  for (int32_t frame = 0; frame < opening; ++frame) peak = std::max(peak, FrameLevelDb(analysis, frame));
  int32_t kept = frames;
  while (kept > opening && FrameLevelDb(analysis, kept - 1) < peak - kQuietBelowDb) --kept;
  if (kept < frames) TLTrimNoteRecord(note, 1, g_TLCurrentTrack, (frames - kept) * period);
}

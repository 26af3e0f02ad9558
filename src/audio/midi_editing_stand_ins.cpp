// TEMPORARY stand-ins for track-editing services (see midi_editing_stand_ins.h).
#include "audio/midi_editing_stand_ins.h"

#include <algorithm>
#include <cmath>

#include "song/note_analysis.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"

namespace {

// Returns null when the index is negative or not below the track count, so each caller here tests
// the result before using it.
TLTrack* CurrentTrack() {
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return nullptr;
  return &g_TLTracks[g_TLCurrentTrack];
}

// Rounds the span to the nearest whole frame: 0.157 s at a period of 0.01 s is 15.7 + 0.5, cut to
// 16. The result is at least 1, also when no current track or frame period exists to measure with.
int32_t SpanFrames(const TLNote* note) {
  const TLTrack* track = CurrentTrack();
  if (track == nullptr || !(track->framePeriod > 0.0)) return 1;
  return std::max(1, static_cast<int32_t>((note->end - note->start) / track->framePeriod + 0.5));
}

}  // namespace

// Works in both directions. Growing from 10 to 13 frames copies frame 9 into frames 10 to 12; when
// shrinking, the copy loop does not run and only the layout and endFrame change. An analysis
// without frames is left alone, as it has no last frame to repeat.
void ExtendNoteAnalysisToLength(TLNote* note) {
  if (note == nullptr || note->partCount == 0) return;
  TLNoteAnalysis* analysis = note->parts[0].analysis;
  if (analysis == nullptr) return;
  const int32_t oldFrames = analysis->endFrame - analysis->firstFrame;
  const int32_t frames = SpanFrames(note);
  if (frames == oldFrames || oldFrames <= 0) return;
  // endFrame moves only after the resize has succeeded, so a failed one leaves the recorded frame
  // range as it was.
  if (!TLResizeNoteAnalysis(analysis, frames, 0xFF, nullptr, 0.0)) return;
  analysis->endFrame = analysis->firstFrame + frames;
  const bool percussive = (analysis->flags & kTLAnalysisPercussive) != 0;
  for (int32_t f = oldFrames; f < frames; ++f) {
    if (!percussive) analysis->fundamental[f] = analysis->fundamental[oldFrames - 1];
    for (int32_t h = 0; h < analysis->harmonicCount; ++h) {
      analysis->harmonics[h]->amplitudes[f] = analysis->harmonics[h]->amplitudes[oldFrames - 1];
    }
  }
}

void SetNoteVelocityLevel(TLNote* note, int32_t, int32_t velocity) {
  if (note == nullptr || note->partCount == 0 || note->parts[0].analysis == nullptr) return;
  TLNoteAnalysis* analysis = note->parts[0].analysis;
  if (analysis->harmonicCount == 0) return;
  // The exponent is about 3.32, so half the velocity gives a tenth of the amplitude. Velocity 127
  // gives 32767, 64 gives about 3363 and 0 gives 0.
  const double share = std::clamp(velocity, 0, 127) / 127.0;
  const double amplitude = std::min(65535.0, 32767.0 * std::pow(share, 1.0 / 0.30103) + 0.5);
  const int32_t frames = analysis->endFrame - analysis->firstFrame;
  for (int32_t f = 0; f < frames; ++f) {
    analysis->harmonics[0]->amplitudes[f] = static_cast<uint16_t>(amplitude);
  }
}

// Reads what SetNoteVelocityLevel wrote, so it has to run after it. An analysis with harmonics but
// no frames yields level 0.
void ResetNoteLevelFromAnalysis(TLNote* note) {
  if (note == nullptr || note->partCount == 0 || note->parts[0].analysis == nullptr) return;
  const TLNoteAnalysis* analysis = note->parts[0].analysis;
  if (analysis->harmonicCount == 0) return;
  uint16_t highest = 0;
  for (int32_t f = 0; f < analysis->endFrame - analysis->firstFrame; ++f) {
    highest = std::max(highest, analysis->harmonics[0]->amplitudes[f]);
  }
  note->parts[0].level = highest;
}

void TLInsertTrackTime(int32_t, double positionSeconds, double lengthSeconds) {
  TLTrack* track = CurrentTrack();
  if (track == nullptr || !(track->framePeriod > 0.0) || !(lengthSeconds >= track->framePeriod / 2)) return;
  const uint32_t frames = static_cast<uint32_t>(lengthSeconds / track->framePeriod + 0.5);
  // The shift is the rounded frame count turned back into seconds, not lengthSeconds, so notes and
  // bars move by exactly what the track grows: 0.034 s at a period of 0.01 s adds 3 frames and
  // shifts by 0.03 s.
  const float shift = static_cast<float>(frames * track->framePeriod);
  // Must be worked out before frameCount grows; afterwards the old end would look like a position
  // inside the track.
  const bool atEnd =
      positionSeconds >= TLFramesToSeconds(static_cast<int32_t>(track->frameCount), g_TLCurrentTrack);
  track->frameCount += frames;
  if (atEnd) return;  // time appended at the end moves nothing
  for (uint32_t l = 0; l < kTLNoteListsPerTrack; ++l) {
    for (uint32_t n = 0; n < track->lists[l].count; ++n) {
      TLNote& note = track->lists[l].notes[n];
      // A note that begins before the position keeps both its times, even when it sounds across
      // the insertion.
      if (note.start < positionSeconds) continue;
      note.start += shift;
      note.end += shift;
      note.detectedStart += shift;
      note.detectedEnd += shift;
    }
  }
  for (uint32_t b = 0; b < track->barCount; ++b) {
    if (track->barTimes[b] >= positionSeconds) track->barTimes[b] += shift;
  }
}

void RecalculateRhythmFromBar(int32_t, int32_t) {}

void TLResetUndo() {}

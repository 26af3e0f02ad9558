// Note helpers over the track store: the level filter, percussive notes, frame periods, time
// to frame, decibel gains and frequency at a frame.
#include "song/note_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "song/note_analysis.h"
#include "song/song_globals.h"
#include "song/track_editing.h"

namespace {

// Track t (-1: the current track); null when t is not a track in use.
const TLTrack* TrackRecord(int32_t t) {
  // Just -1 selects the current track here; -2 and below give null, while ResolveTrackIndex maps
  // every negative value to it.
  const int32_t index = t == -1 ? g_TLCurrentTrack : t;
  if (index < 0 || static_cast<uint32_t>(index) >= g_TLTrackCount ||
      static_cast<uint32_t>(index) >= TLMaxTracks()) {
    return nullptr;
  }
  return &g_TLTracks[index];
}

}  // namespace

bool NoteIsPercussive(const TLNote* note) {
  if (note == nullptr || note->partCount == 0 || note->parts[0].analysis == nullptr) {
    return false;
  }
  return (note->parts[0].analysis->flags & 0x8000u) != 0;
}

int32_t LevelFilterPercentOfThreshold() {
  // Adding 0.5 before the truncation rounds to the nearest percent: a threshold of 51 gives 26.0,
  // so 26, and the result is 74.
  const auto shown = static_cast<int32_t>(g_TLNoteLevelThreshold / 200.0f * 100.0f + 0.5f);
  return 100 - std::clamp(shown, 0, 100);
}

bool NotePassesLevelFilter(const TLNote* note, int32_t track, float threshold) {
  const TLTrack* record = TrackRecord(track);
  if (note == nullptr || record == nullptr) {
    return false;
  }
  // A flags value under 64 passes the note before its position, percussion or level is looked at.
  if (record->flags < 64) {
    return true;
  }
  // The midpoint decides for a note that straddles the grid origin: 1.0 to 2.0 s against an origin
  // of 1.6 has its midpoint at 1.5 and fails.
  const double midpoint = (static_cast<double>(note->start) + note->end) * 0.5;
  if (record->gridOrigin > midpoint) {
    return false;
  }
  if (NoteIsPercussive(note)) {
    return false;
  }
  const float limit = threshold == -1.0f ? g_TLNoteLevelThreshold : threshold;
  if (limit >= 200.0f) {
    return true;
  }
  // Level and limit use different scales, so both are brought to 0..1. A limit of 100 gives 0.5:
  // level 127 (0.498) passes, level 128 (0.502) does not.
  return static_cast<float>(note->level) / 255.0f <= limit / 200.0f;
}

NoteFrames NoteFramePeriod(const TLNote* note, int32_t track) {
  if (note != nullptr && note->partCount > 0 && note->parts[0].analysis != nullptr) {
    const TLNoteAnalysis* analysis = note->parts[0].analysis;
    // An analysis without frames falls through to the track's period, which also avoids a division
    // by zero.
    if (analysis->endFrame > analysis->firstFrame) {
      const int32_t count = analysis->endFrame - analysis->firstFrame;
      // The period follows the note's present span: 2 s over 200 frames gives 0.01 s per frame.
      return {count, (note->end - note->start) / static_cast<float>(count)};
    }
  }
  const TLTrack* record = TrackRecord(track);
  return {0, record != nullptr ? static_cast<float>(record->framePeriod) : 0.0f};
}

int32_t TimeToFrame(int32_t track, double timeSeconds, double* fraction) {
  const TLTrack* record = TrackRecord(track);
  const double period = record != nullptr ? record->framePeriod : 0.0;
  if (period == 0.0) {
    if (fraction != nullptr) *fraction = 0.0;
    return 0;
  }
  // The half millisecond keeps a time just short of a frame boundary from truncating to the frame
  // before. At a period of 0.01, 0.0299 gives 3.04 and so frame 3; `fraction` receives the 3.04,
  // offset included.
  const double position = (timeSeconds + 0.0005) / period;
  if (fraction != nullptr) *fraction = position;
  return static_cast<int32_t>(position);
}

double DecibelsToGain(double decibels) {
  // The formula alone would give 1e-10 here, not silence.
  if (decibels == -200.0) {
    return 0.0;
  }
  return std::pow(10.0, decibels / 20.0);
}

float NoteFrequencyAt(const TLNoteAnalysis* analysis, int32_t frame) {
  if (analysis == nullptr || analysis->endFrame <= analysis->firstFrame || analysis->fundamental == nullptr) {
    return 0.0f;
  }
  if (frame < analysis->firstFrame) {
    frame = analysis->firstFrame;
  }
  // A percussive analysis is read at element 0 alone, so the frame never indexes its series.
  if ((analysis->flags & 0x8000u) != 0) {
    return analysis->fundamental[0];
  }
  if (frame >= analysis->endFrame) {
    frame = analysis->endFrame - 1;
  }
  // The series begins at firstFrame: with firstFrame 10, frame 12 reads element 2.
  return analysis->fundamental[frame - analysis->firstFrame];
}

float NoteFrequencyInside(const TLNoteAnalysis* analysis, int32_t frame) {
  if (analysis == nullptr || analysis->fundamental == nullptr || frame < analysis->firstFrame ||
      frame >= analysis->endFrame) {
    return 0.0f;
  }
  return analysis->fundamental[IsPercussive(analysis) ? 0 : frame - analysis->firstFrame];
}

float NoteLevelAt(const TLNoteAnalysis* analysis, int32_t frame) {
  return TLSumHarmonicLevels(analysis, frame, -1, 0, 0, nullptr);
}

float NoteLoudestLevel(const TLNoteAnalysis* analysis, int32_t from, int32_t frames) {
  if (analysis == nullptr) return 0.0f;
  float loudest = 0.0f;
  // Only the end is bounded here; frames before firstFrame still go to NoteLevelAt.
  for (int32_t f = from; f < from + frames && f < analysis->endFrame; ++f)
    loudest = std::max(loudest, NoteLevelAt(analysis, f));
  return loudest;
}

double NoteSemitonesAbove(const TLNote& note, const TLNote& reference) {
  // Writing the test as !(x > 0) also catches NaN, which x <= 0 would let through.
  if (note.partCount == 0 || reference.partCount == 0 || !(note.parts[0].frequency > 0.0f) ||
      !(reference.parts[0].frequency > 0.0f))
    return std::numeric_limits<double>::infinity();
  // 880 Hz over 440 Hz gives 12 x log2(2) = 12.
  return 12.0 * std::log2(static_cast<double>(note.parts[0].frequency) / reference.parts[0].frequency);
}

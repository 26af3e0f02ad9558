// Editing routines that several edit paths share: spans of selections and of touching notes, the
// time selection over the selected notes, the limits of a dragged barline and of the score start
// time, notes in a bar, the level-threshold slider, selected barlines, frames of a time range,
// the length of a bar and the rhythm recalculation from a time.
#include "editing/shared_edits.h"

#include <algorithm>

#include "editing/editing_globals.h"
#include "editing/rhythm_after_edits.h"
#include "editing/time_selection.h"
#include "rhythm/note_grid_length.h"
#include "rhythm/rhythm_recalc.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/waveview_view_state.h"
#include "waveview/waveview_rows.h"

namespace {

// Notes and barlines closer than this (seconds) count as touching.
constexpr float kTouchTolerance = 0.0001f;
// A bar is at least this long (seconds) when a barline or the score start time is moved.
constexpr float kShortestBar = 0.3f + 0.0001f;
// Top of the threshold range, reached at 0 percent on the slider.
constexpr float kLevelScale = 200.0f;
// The re-transcription from the score start after it moved (rhythm_recalc.h flag bits).
constexpr uint32_t kRecalcFromStart = 0x80000;

// The negative test comes first because the cast would turn -1 into a huge index. Callers get null
// when no valid track is current.
TLTrack* CurrentTrack() {
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) {
    return nullptr;
  }
  return &g_TLTracks[g_TLCurrentTrack];
}

float SnapToFrame(double seconds) {
  double snapped = 0.0;
  TLSnapToFrame(seconds, &snapped);
  return static_cast<float>(snapped);
}

}  // namespace

// Measures the notes by their own start and end, for the current selection when null is passed.
// Both results stay -1 when there is no valid track or no usable note.
void GetNoteSelectionTimeSpan(float* start, float* end, bool, const NoteSelection* selection) {
  // The note synthesis keeps no release time of its own, so `withRelease` adds nothing.
  if (selection == nullptr) {
    selection = g_NoteSelectionList;
  }
  *start = -1.0f;
  *end = -1.0f;
  if (selection == nullptr || selection->count == 0) {
    return;
  }
  const TLTrack* track = GetNoteSelectionTrack(selection) >= 0 &&
                                 static_cast<uint32_t>(GetNoteSelectionTrack(selection)) < g_TLTrackCount
                             ? &g_TLTracks[GetNoteSelectionTrack(selection)]
                             : nullptr;
  if (track == nullptr) {
    return;
  }
  const TLNoteList& list = track->lists[0];
  bool any = false;
  for (uint32_t at = 0; at < selection->count; ++at) {
    const uint32_t index = selection->noteIndices[at];
    // An index past the end of the note list is skipped rather than read.
    if (index >= list.count) {
      continue;
    }
    const TLNote& note = list.notes[index];
    *start = any ? std::min(*start, note.start) : note.start;
    *end = any ? std::max(*end, note.end) : note.end;
    any = true;
  }
  // A selection with a time range clips the result to it: notes covering 1.0 to 4.0 with a span of
  // 1.5 to 3.0 give 1.5 to 3.0. A negative `spanEnd` means there is nothing to clip to.
  if (any && selection->spanEnd >= 0.0f) {
    *start = std::max(*start, selection->spanStart);
    *end = std::min(*end, selection->spanEnd);
  }
}

void WidenSpanToTouchingNotes(float* start, float* end) {
  const TLTrack* track = CurrentTrack();
  if (track == nullptr) {
    return;
  }
  // Touching is tested against the edges as passed in, so widening does not chain. For a span of
  // 2.0 to 3.0, a chord from 1.5 to 2.2 moves the start to 1.5, but one from 1.0 to 1.6 is still
  // ignored.
  const float oldStart = *start;
  const float oldEnd = *end;
  const TLNoteList& list = track->lists[0];
  for (uint32_t at = 0; at < list.count; ++at) {
    const TLNote& note = list.notes[at];
    if (!NotePassesLevelFilter(&note, -1, -1.0f)) {
      continue;
    }
    if (oldStart + kTouchTolerance <= note.chordEnd && note.chordStart < *start) {
      *start = note.chordStart;
    }
    if (oldEnd - kTouchTolerance > note.chordStart && note.chordEnd > *end) {
      *end = note.chordEnd;
    }
  }
}

// With `reset` 0 the existing span can only grow to take in the selected notes; otherwise it is
// rebuilt from them alone. If no index is usable, a reset stores -1 for both ends.
void SetTimeSelectionFromNotes(int32_t reset) {
  NoteSelection* selection = g_NoteSelectionList;
  if (selection == nullptr) {
    return;
  }
  float start = reset != 0 ? -1.0f : selection->spanStart;
  float end = reset != 0 ? -1.0f : selection->spanEnd;
  const TLTrack* track = CurrentTrack();
  for (uint32_t at = 0; track != nullptr && at < selection->count; ++at) {
    const uint32_t index = selection->noteIndices[at];
    if (index >= track->lists[0].count) {
      continue;
    }
    const TLNote& note = track->lists[0].notes[index];
    // A negative end means no range yet, so the first note sets both edges. Taking the minimum
    // with -1 would leave the start at -1.
    if (end < 0.0f) {
      start = note.start;
      end = note.end;
    } else {
      start = std::min(start, note.start);
      end = std::max(end, note.end);
    }
  }
  SetCurrentSelectionSpan(start, end);
  SetTimeSelectionShown(1);
}

// Returns the permitted time and leaves storing it to the caller; an invalid barline index gives
// 0.
float ClampDraggedBarline(int32_t barline) {
  const TLTrack* track = CurrentTrack();
  if (track == nullptr || barline < 0 || static_cast<uint32_t>(barline) >= track->barCount) {
    return 0.0f;
  }
  float time = track->barTimes[barline];
  const TLNoteList& list = track->lists[0];
  if (list.count > 0) {
    // A barline that falls just after the start of a note it would cut snaps back to that start.
    const float tolerance = SnapToFrame(ThirtySecondNoteDuration(time) / 1.5);
    for (uint32_t at = 0; at < list.count; ++at) {
      const TLNote& note = list.notes[at];
      if (!NotePassesLevelFilter(&note, -1, -1.0f)) {
        continue;
      }
      // Stopping here relies on the notes being in start order: from this note on, none can be cut
      // by the barline.
      if (note.start >= time - kTouchTolerance) {
        break;
      }
      // The first shown note sounding across the barline settles the matter. With a tolerance of
      // 0.04 and a note from 2.00 to 2.50, a barline at 2.03 moves to 2.00 and one at 2.10 stays.
      if (note.end > time) {
        if (time - note.start < tolerance) {
          time = note.start;
        }
        break;
      }
    }
  }
  // The shortest-bar limits come after the snap to a note, so that snap cannot make the bar too
  // short.
  time = std::max(time, track->gridOrigin + kShortestBar);
  if (barline > 0) {
    time = std::max(time, track->barTimes[barline - 1] + kShortestBar);
  }
  if (time < 0.05f) {
    time = 0.0501f;
  }
  // Applied last, so the track's end wins over the shortest-bar limit when the two conflict.
  return std::clamp(time, 0.0f, static_cast<float>(TLGetTrackDuration(-1)));
}

// Moves the current track's score start within its limits, and returns true only if that changed
// it. The limits are the first barline, optionally the track's duration, and the first shown note.
bool ClampScoreStart(bool checkDuration) {
  TLTrack* track = CurrentTrack();
  if (track == nullptr) {
    return false;
  }
  const float before = track->gridOrigin;
  float origin = before;
  // With the first barline at 1.0, a start at 0.9 is pulled back to 0.6999, then rounded to a
  // frame.
  if (track->barCount > 0 && origin > track->barTimes[0] - kShortestBar) {
    origin = SnapToFrame(track->barTimes[0] - kShortestBar);
  }
  if (checkDuration) {
    const auto duration = static_cast<float>(TLGetTrackDuration(-1));
    origin = origin < 0.0f ? 0.0f : std::min(origin, duration);
  }
  // Tracks on a shared grid have one score start, so it may not come after the first shown note of
  // any of them. Tracks without notes set no limit.
  if ((track->flags & kTLTrackFlagSharedGrid) != 0) {
    for (uint32_t other = 0; other < g_TLTrackCount; ++other) {
      const TLTrack& record = g_TLTracks[other];
      if ((record.flags & kTLTrackFlagSharedGrid) == 0 || record.lists[0].count == 0) {
        continue;
      }
      const int32_t first = TLNextShownNoteInTrack(static_cast<int32_t>(other), 0);
      if (static_cast<uint32_t>(first) < record.lists[0].count) {
        origin = std::min(origin, record.lists[0].notes[first].start);
      }
    }
  } else if (track->lists[0].count > 0) {
    // An index outside the list means no note is shown, and the start is then not limited by
    // notes.
    const int32_t first = TLNextShownNote(0);
    if (static_cast<uint32_t>(first) < track->lists[0].count) {
      origin = std::min(origin, track->lists[0].notes[first].start);
    }
  }
  track->gridOrigin = origin;
  return origin != before;
}

bool RetranscribeAfterScoreStartMoved() {
  if (!ClampScoreStart(true)) return false;
  // `CurrentTrack` cannot be null here, because the clamp returns true only for a valid track.
  const uint8_t flags = CurrentTrack()->flags;
  const bool shared = (flags & kTLTrackFlagSharedGrid) != 0;
  // A shared grid takes precedence: the tempo flag is ignored for such tracks.
  const bool atTempo = (flags & kTLTrackFlagGridAtTempo) != 0 && !shared;
  RecalcRhythmFromBar(kRecalcFromStart | (atTempo ? kRecalcAtTempo : 0), 0.0f);
  // The bars found may start after the note that moved the score start (their first bar line on
  // a later attack): the score still starts at that note.
  ClampScoreStart(true);
  // Runs after the second clamp, so the other tracks receive the final score start; -1 carries it
  // over with the whole grid.
  if (shared) RecalculateRhythmFromBar(g_TLCurrentTrack, -1);
  return true;
}

int32_t CountNotesInBar(int32_t bar) {
  const TLTrack* track = CurrentTrack();
  if (track == nullptr || track->lists[0].count == 0 || bar < 0 ||
      static_cast<uint32_t>(bar) >= track->barCount) {
    return 0;
  }
  // `barTimes[bar]` is where a bar ends. With barlines at 2.0 and 4.0, bar 1 runs from 2.0 to 4.0
  // and bar 0 from the score start to 2.0.
  const float barStart = bar < 1 ? track->gridOrigin : track->barTimes[bar - 1];
  const float barEnd = track->barTimes[bar];
  int32_t count = 0;
  const TLNoteList& list = track->lists[0];
  for (uint32_t at = 0; at < list.count; ++at) {
    const TLNote& note = list.notes[at];
    if (!NotePassesLevelFilter(&note, -1, -1.0f)) {
      continue;
    }
    if (note.chordStart >= barEnd - kTouchTolerance) {
      break;
    }
    // A chord held over a barline counts in both bars, while one that ends on the barline does not
    // count in the next.
    if (note.chordEnd > barStart + kTouchTolerance) {
      ++count;
    }
  }
  return count;
}

int32_t BarThirtySecondCount(float) {
  const TLTrack* track = CurrentTrack();
  if (track == nullptr || track->timeSigDenominator == 0) {
    return 0;
  }
  // 3/4 gives 32 / 4 * 3 = 24. The division is done first in integers, so the result is exact for
  // denominators that divide 32. The time argument has no effect.
  return 32 / track->timeSigDenominator * track->timeSigNumerator;
}

// The scale is inverted: 75 percent gives 200 - 150 = 50, and anything from 100 percent up gives
// 0. An unchanged threshold returns false without calling the setter.
bool SetLevelThresholdPercent(int32_t percent) {
  const float threshold =
      kLevelScale - std::clamp(static_cast<float>(percent) * kLevelScale / 100.0f, 0.0f, kLevelScale);
  if (threshold == g_TLNoteLevelThreshold) {
    return false;
  }
  SetNoteLevelThreshold(threshold);
  return true;
}

bool CheckSliderIndex(int32_t position) { return position >= 0 && position <= 3; }

// An empty selection gives 0 and 0, the same as barline 0 alone, so the selection count is needed
// to tell them apart.
void GetSelectedBarlineRange(int32_t* lowest, int32_t* highest) {
  *lowest = 0;
  *highest = 0;
  // Limits the loop to the size of the index array whatever the stored count says.
  const int32_t count = std::clamp(g_BarlineSelection.count, 0, kBarlineSelectionCapacity);
  for (int32_t at = 0; at < count; ++at) {
    const int32_t bar = g_BarlineSelection.indices[at];
    *lowest = at == 0 ? bar : std::min(*lowest, bar);
    *highest = at == 0 ? bar : std::max(*highest, bar);
  }
}

void RecalculateRhythmAtTime(int32_t track, float timeSeconds) {
  const int32_t resolved = track < 0 ? g_TLCurrentTrack : track;
  // A time at or before 0, or a track that does not exist, asks for the whole grid instead of a
  // single bar.
  if (timeSeconds <= 0.0f || resolved < 0 || static_cast<uint32_t>(resolved) >= g_TLTrackCount) {
    RecalculateRhythmFromBar(track, -1);
    return;
  }
  const TLTrack& record = g_TLTracks[resolved];
  uint32_t bar = 0;
  // Finds the first barline at or after the time. With barlines at 2, 4 and 6, time 3 gives bar 1,
  // and time 2 gives bar 0, which ends there. Past the last barline the result equals `barCount`.
  while (bar < record.barCount && record.barTimes[bar] < timeSeconds) {
    ++bar;
  }
  RecalculateRhythmFromBar(track, static_cast<int32_t>(bar));
}

bool ClampTimeRangeToTrack(float* start, float* length, int32_t* firstFrame, int32_t* frameCount) {
  const TLTrack* track = CurrentTrack();
  if (track == nullptr) {
    return false;
  }
  int32_t first = TimeToFrame(-1, *start);
  const int32_t last = TimeToFrame(-1, static_cast<double>(*start) + *length);
  int32_t count = last - first;
  // With 1000 frames, a range from 950 to 1100 is cut to 50 frames.
  if (last > static_cast<int32_t>(track->frameCount)) {
    count = static_cast<int32_t>(track->frameCount) - first;
  }
  first = std::max(first, 0);
  // A range starting past the last frame has a negative count and fails with the outputs
  // untouched; an empty range succeeds.
  if (count < 0) {
    return false;
  }
  // The times are recomputed from whole frames, so start and length match the returned frame
  // numbers and may differ slightly from what was passed in.
  const double from = TLFramesToSeconds(first, -1);
  *start = static_cast<float>(from);
  *length = static_cast<float>(TLFramesToSeconds(first + count, -1) - from);
  *firstFrame = first;
  *frameCount = count;
  return true;
}

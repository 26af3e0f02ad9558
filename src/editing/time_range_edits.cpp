// Time-range edits of the current track: deleting a stretch of time (`TLDeleteTimeRange`) and
// inserting one (`TLInsertTrackTime`, through the clipboard's insertion path).
#include "editing/time_range_edits.h"

#include <algorithm>

#include "editing/edit_track_access.h"
#include "editing/editing_globals.h"
#include "editing/note_clipboard.h"
#include "editing/shared_edits.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "rhythm/rhythm_recalc.h"
#include "song/audio_records.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_editing.h"

namespace {

// Times within this many seconds of an edge count as at or beyond it.
constexpr float kEdgeTolerance = 0.0001f;
// A note within this many frame periods of both edges lies inside the range.
constexpr double kInsideFrames = 1.5;
// A shortened note keeps at least this many frame periods.
constexpr double kShortestFrames = 2.0;

// Closes the range start..start+length over one start/end pair of a note.
void ClosePair(float* start, float* end, float rangeStart, float length, double period) {
  if (*start >= rangeStart - kEdgeTolerance) *start = EditSnappedTime(std::max(rangeStart, *start - length));
  if (*end >= rangeStart - kEdgeTolerance) {
    *end = EditSnappedTime(std::max({static_cast<double>(rangeStart), *start + kShortestFrames * period,
                                     static_cast<double>(*end - length)}));
  }
}

void CloseNotes(TLTrack* track, float start, float length) {
  const double period = track->framePeriod;
  const float end = start + length;
  TLNoteList& list = track->lists[0];
  for (uint32_t at = 0; at < list.count;) {
    TLNote& note = list.notes[at];
    if (note.start + kInsideFrames * period >= start && note.end - kInsideFrames * period < end) {
      TLDeleteNote(at, -1, 0);
      continue;
    }
    ClosePair(&note.chordStart, &note.chordEnd, start, length, period);
    ClosePair(&note.detectedStart, &note.detectedEnd, start, length, period);
    ClosePair(&note.start, &note.end, start, length, period);
    ++at;
  }
}

void CloseBarlines(TLTrack* track, float start, float length) {
  const float end = start + length;
  uint32_t kept = 0;
  for (uint32_t at = 0; at < track->barCount; ++at) {
    float time = track->barTimes[at];
    if (time > start + kEdgeTolerance) {
      if (time < end + kEdgeTolerance) continue;
      time = EditSnappedTime(std::max(start, time - length));
    }
    track->barValues[kept] = track->barValues[at];
    track->barTimes[kept++] = time;
  }
  track->barCount = kept;
  if (track->gridOrigin >= start - kEdgeTolerance)
    track->gridOrigin = EditSnappedTime(std::max(start, track->gridOrigin - length));
}

}  // namespace

bool TLDeleteTimeRange(uint8_t quiet, float start, float length) {
  TLTrack* track = EditCurrentTrack();
  if (track == nullptr || (quiet == 0 && TLIsInputBusy()) || !(track->framePeriod > 0.0)) return false;
  int32_t firstFrame = 0;
  int32_t frames = 0;
  if (!ClampTimeRangeToTrack(&start, &length, &firstFrame, &frames) || frames <= 0) return false;
  if (firstFrame == 0 && static_cast<uint32_t>(frames) >= track->frameCount) {
    // The whole track: its first frame stays.
    firstFrame = 1;
    --frames;
    start = static_cast<float>(TLFramesToSeconds(1, -1));
    length -= static_cast<float>(track->framePeriod);
    if (frames <= 0) return false;
  }
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  track->frameCount -= std::min<uint32_t>(track->frameCount, static_cast<uint32_t>(frames));
  CloseNotes(track, start, length);
  if (quiet != 0) {
    Mutex_Unlock(&g_TLTrackLock);
    CheckNoteLevelsPresent();
    return true;
  }
  CloseBarlines(track, start, length);
  if (!EditLiveInput() && !TLSortTrackNotes(0, -1, 1, 0, 0, 0)) {
    if (start < track->gridOrigin - kEdgeTolerance) {
      RecalcRhythmFromTime(kRecalcNotesDeleted, 0.0f);
    } else if (track->barCount > 0 && start < track->barTimes[track->barCount - 1] - kEdgeTolerance) {
      RecalcRhythmFromTime(kRecalcNotesDeleted, start);
    }
  }
  Mutex_Unlock(&g_TLTrackLock);
  CheckNoteLevelsPresent();
  g_Hooks.refreshWaveviewIf(0);
  return true;
}

// Recording and the MIDI import insert time while input is busy, so that is no refusal here.
// Time appended at the track's end only lengthens it: a bar grid laid past the end of the audio
// (as the MIDI import and recording lay it) stays where it is.
bool TLInsertTrackTime(int32_t, double positionSeconds, double lengthSeconds) {
  TLTrack* track = EditCurrentTrack();
  if (track == nullptr || !(track->framePeriod > 0.0)) return false;
  if (!(lengthSeconds > track->framePeriod / 2)) return true;
  const double end = TLGetTrackDuration(-1);
  if (positionSeconds > end + track->framePeriod / 2) return false;
  if (positionSeconds >= end - track->framePeriod / 2) {
    track->frameCount += static_cast<uint32_t>((lengthSeconds + 0.0001) / track->framePeriod);
    return true;
  }
  const int32_t savedKind = g_ClipboardKind;
  g_ClipboardKind = 1;
  const bool inserted =
      TLInsertOrPasteAtTime(1, static_cast<float>(positionSeconds), static_cast<float>(lengthSeconds));
  g_ClipboardKind = savedKind;
  return inserted;
}

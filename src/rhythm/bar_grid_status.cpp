// The song's bar grid status record and the conversions between times and bars on the current
// track's grid.
#include "rhythm/bar_grid_status.h"

#include <algorithm>

#include "platform/tasks/tasks.h"
#include "rhythm/current_track.h"
#include "rhythm/rhythm_globals.h"
#include "song/time_base.h"

// Keeps one lazily created status record for the song and answers questions about the current
// track's bar grid. The grid is an array of closing times: line k ends bar k, and bar 0 begins at
// the grid origin. `SetBarLineTime` writes it, and the lookups read it with the count capped at
// the array's capacity. Code that lays bars alternates `BarGridCoversTrack` with `SetBarLineTime`
// until the first returns 1 or the second returns 0. Freeing the record also clears its pointer,
// so the next request starts with a fresh one and an unset latch.
CBarGridStatus* GetBarGridStatus() {
  if (g_RhythmBarGridStatus == nullptr) {
    g_RhythmBarGridStatus = new CBarGridStatus();
  }
  return g_RhythmBarGridStatus;
}

void FreeBarGridStatus() {
  delete g_RhythmBarGridStatus;
  g_RhythmBarGridStatus = nullptr;
}

int32_t SetBarLineTime(uint32_t bar, float seconds) {
  TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr || bar >= kTLMaxBars) {
    return 0;
  }
  double snapped = 0.0;
  TLSnapToFrame(seconds, &snapped);
  track->barTimes[bar] = static_cast<float>(snapped);
  track->barCount = bar + 1;
  return 1;
}

uint32_t TimeToBar(float seconds) {
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr || track->barCount == 0) {
    return 0;
  }
  const uint32_t count = track->barCount < kTLMaxBars ? track->barCount : kTLMaxBars;
  const CTolerantFloat time(seconds);
  for (uint32_t k = 0; k < count; ++k) {
    // The first line not before the time wins. With lines at 2, 4 and 6 s, 4.0 gives bar 1, 4.5
    // gives bar 2, and 7.0 falls through to the last bar, 2.
    if (time.IsLessOrEqual(track->barTimes[k])) {
      return k;
    }
  }
  return count - 1;
}

uint32_t NoteBarIndex(uint32_t note) {
  const TLNote* record = RhythmNote(note);
  return record != nullptr ? TimeToBar(record->chordStart) : 0;
}

float BarStartTime(uint32_t bar) {
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) {
    return 0.0f;
  }
  // Bar 0 has no line before it, and `bar - 1` would wrap around.
  if (bar == 0) {
    return track->gridOrigin;
  }
  return bar - 1 < kTLMaxBars ? track->barTimes[bar - 1] : 0.0f;
}

float BarEndTime(uint32_t bar) {
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr || track->barCount == 0 || bar >= kTLMaxBars) {
    return 0.0f;
  }
  return track->barTimes[bar];
}

int32_t BarGridCoversTrack(CBarGridStatus* status) {
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr || track->barCount == 0) {
    return 0;
  }
  const uint32_t notes = RhythmNoteCount();
  if (notes == 0) {
    return 1;
  }
  const uint32_t count = track->barCount < kTLMaxBars ? track->barCount : kTLMaxBars;
  const float lastLine = track->barTimes[count - 1];
  // Notes are not ordered by their ends, so an earlier long note can outlast the final one; of 100
  // notes, 68 to 99 are checked.
  const uint32_t first = notes > 32 ? notes - 32 : 0;
  bool covers = true;
  for (uint32_t n = first; n < notes; ++n) {
    if (CTolerantFloat(RhythmNote(n)->chordEnd).IsGreater(lastLine)) {
      covers = false;
      break;
    }
  }
  if (covers) {
    if (status != nullptr) status->covered = 1;
    return 1;
  }
  if (status == nullptr) {
    return 0;
  }
  // Reached only while notes still extend past the grid. A 1 from the time limit ends the laying
  // without setting `covered`, so `GetContinuationBar` still names a bar to go on from.
  if ((status->timeLimit > 0.0f || status->minimumBars > 0) &&
      static_cast<int64_t>(track->barCount) >= status->minimumBars && status->stopFlag == 0) {
    const float elapsed = static_cast<float>(Time_Centiseconds()) / 100.0f - status->startTime;
    return elapsed >= status->timeLimit ? 1 : 0;
  }
  return 0;
}

int32_t GetContinuationBar(const CBarGridStatus* status) {
  if (status != nullptr && status->covered != 0) {
    return -1;
  }
  const TLTrack* track = RhythmCurrentTrack();
  return track != nullptr ? static_cast<int32_t>(track->barCount) - 1 : -1;
}

bool SpanTouchesLastNote(const CTolerantFloat& spanStart, const CTolerantFloat& spanEnd) {
  const uint32_t notes = RhythmNoteCount();
  if (notes == 0) {
    return false;
  }
  const TLNote* last = RhythmNote(notes - 1);
  return spanStart.IsEqual(last->chordStart) || spanEnd.IsEqual(last->chordEnd);
}

void ResetFirstBarToRefill(uint32_t& bar) { bar = 0; }

bool NoteEndsInLastBar(float start, float end, float line, float barLength) {
  // A release held a little past the final bar line is no music of a bar after it; a bar laid
  // for it would hold nothing but rests.
  constexpr float kHeldReleaseShare = 0.125f;
  if (!CTolerantFloat(start).IsLess(line)) return false;
  // With the line at 20 s and a 2 s bar, a release up to 20.25 s still passes. The `max` keeps a
  // negative bar length from moving the limit before the line.
  return !CTolerantFloat(end).IsGreater(line + kHeldReleaseShare * std::max(barLength, 0.0f));
}

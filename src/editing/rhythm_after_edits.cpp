// Rhythm recalculation after edits over several tracks: every track, or the tracks that follow
// the rhythm track's bar grid from a bar on.
#include "editing/rhythm_after_edits.h"

#include <cmath>

#include "editing/track_run_progress.h"
#include "platform/hooks.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "rhythm/rhythm_recalc.h"
#include "rhythm/score_builder.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "song/time_base.h"
#include "song/track_editing.h"

namespace {

// A follower's barlines beyond the source's count that start this soon (seconds) after the
// source's last barline are dropped.
constexpr float kFollowerBarSlack = 0.3f;
// Flags of the recalculations here (rhythm_recalc.h).
constexpr uint32_t kRecalcWholeTrack = 0x100400;
constexpr uint32_t kRecalcFollower = 0x401;

bool FollowsRhythmTrack(const TLTrack& track) { return (track.flags & kTLTrackFlagSharedGrid) != 0; }

// Copies the source's grid from `bar` on into the follower (-1: with the score start time).
void CarryGrid(const TLTrack& source, TLTrack* follower, int32_t bar) {
  // Barlines before `bar` keep the follower's own times; the origin moves just for -1.
  if (bar == -1) follower->gridOrigin = source.gridOrigin;
  for (uint32_t at = static_cast<uint32_t>(bar < 0 ? 0 : bar); at < source.barCount; ++at) {
    follower->barTimes[at] = source.barTimes[at];
    follower->barValues[at] = 0.0;
  }
  // A follower with fewer barlines takes over the source's count and has no surplus to trim.
  if (follower->barCount < source.barCount) {
    follower->barCount = source.barCount;
    return;
  }
  // Needs at least one source barline, which `RecalculateRhythmFromBar` checks. With the source's
  // last barline at 20.0, a surplus one at 20.1 is dropped and one at 22.0 stays.
  const float keepFrom = source.barTimes[source.barCount - 1] + kFollowerBarSlack;
  uint32_t kept = source.barCount;
  // Packs the surviving barlines in place. `kept` never runs ahead of `at`, so no entry is
  // overwritten before it is read.
  for (uint32_t at = source.barCount; at < follower->barCount; ++at) {
    if (follower->barTimes[at] < keepFrom) continue;
    follower->barTimes[kept] = follower->barTimes[at];
    follower->barValues[kept++] = follower->barValues[at];
  }
  follower->barCount = kept;
}

}  // namespace

// Makes each track current in turn, because the sorting and rhythm calls work on the current
// track. The result is true in every case.
bool RecalculateRhythmAllTracks(bool redetect, bool showProgress) {
  TrackRunProgress progress("MGS_TLrecalcrhythm", showProgress);
  g_Hooks.busyBegin();
  {
    // Lives only for the inner block, so its destructor runs before the final builder reset and
    // the end of the progress display.
    const CurrentTrackScope restore;
    for (uint32_t index = 0; index < g_TLTrackCount; ++index) {
      SetCurrentTrack(static_cast<int32_t>(index));
      TLResetScoreBuilder();
      TLSortTrackNotes(0, -1, 1, 0, 0, 0);
      const bool sequence = (g_TLTracks[index].flags & kTLTrackFlagSequence) != 0;
      // Sequence tracks get their rhythm detected only with `redetect`; otherwise they are just
      // sorted. Other tracks are recalculated either way, with a new metre template or over their
      // whole duration.
      if (redetect) {
        if (sequence) {
          TLDetectRhythm(1);
        } else {
          RecalcRhythmFromTime(kRecalcNewMetreTemplate, 0.0f);
        }
      } else if (!sequence) {
        RecalcRhythmForSpan(kRecalcWholeTrack, 0.0f, static_cast<float>(TLGetTrackDuration(-1)));
      }
      progress.TrackDone(index, g_TLTrackCount);
    }
  }
  TLResetScoreBuilder();
  progress.End();
  g_Hooks.busyEnd();
  return true;
}

void RecalculateRhythmFromBar(int32_t sourceTrack, int32_t bar) {
  if (sourceTrack < 0 || static_cast<uint32_t>(sourceTrack) >= g_TLTrackCount) return;
  const TLTrack& source = g_TLTracks[sourceTrack];
  // Without this test `CarryGrid` would index `barTimes` with 0 - 1, which wraps round in unsigned
  // arithmetic.
  if (source.barCount == 0) return;
  // This first pass lets the function return before the tempo, the progress display or the lock is
  // touched.
  bool anyFollower = false;
  for (uint32_t index = 0; index < g_TLTrackCount; ++index) {
    const TLTrack& track = g_TLTracks[index];
    anyFollower = anyFollower || (FollowsRhythmTrack(track) && track.lists[0].count > 0);
  }
  if (!anyFollower) return;
  // Rounds to the nearest whole tempo, halves upward: 119.5 becomes 120 and 119.4 becomes 119.
  SetSongTempo(static_cast<int32_t>(std::floor(TLGetTrackTempo(sourceTrack) + 0.5f)));
  TrackRunProgress progress("MGS_TLrecalcrhythm", true);
  g_Hooks.busyBegin();
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  {
    const CurrentTrackScope restore;
    for (uint32_t index = 0; index < g_TLTrackCount; ++index) {
      TLTrack* follower = &g_TLTracks[index];
      // The source must not be copied onto itself, and a follower without notes keeps its old
      // grid.
      if (static_cast<int32_t>(index) == sourceTrack || !FollowsRhythmTrack(*follower) ||
          follower->lists[0].count == 0) {
        continue;
      }
      SetCurrentTrack(static_cast<int32_t>(index));
      // The grid is carried before sorting and recalculating, so that the rhythm is fitted to the
      // new barlines.
      CarryGrid(source, follower, bar);
      // A nonzero result skips the recalculation for this track, although its grid has already
      // been replaced.
      if (!TLSortTrackNotes(0, -1, 1, 0, 0, 0)) {
        TLResetScoreBuilder();
        // Compared with the follower's count after trimming: bar 4 of 12 starts at `barTimes[4]`,
        // while -1 or an index past the end starts at 0.
        const float from =
            bar < 0 || static_cast<uint32_t>(bar) >= follower->barCount ? 0.0f : follower->barTimes[bar];
        RecalcRhythmForSpan(kRecalcFollower, from, static_cast<float>(TLGetTrackDuration(-1)));
      }
      progress.TrackDone(index, g_TLTrackCount);
    }
  }
  TLResetScoreBuilder();
  Mutex_Unlock(&g_TLTrackLock);
  progress.End();
  g_Hooks.busyEnd();
}

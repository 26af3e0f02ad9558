// The barline drag.
#include "editing/barline_drag.h"

#include <algorithm>
#include <cmath>

#include "editing/edit_track_access.h"
#include "editing/editing_globals.h"
#include "editing/rhythm_after_edits.h"
#include "editing/shared_edits.h"
#include "editing/waveview_drags.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "rhythm/onset_curve.h"
#include "rhythm/rhythm_recalc.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "song/undo_store.h"
#include "song/waveview_view_state.h"

namespace {

// Moves one barline of the current track and brings rhythm and grid in line with it.
// PrepareBarlineDrag stores undo data and the starting time in g_WaveviewDragState,
// ApplyBarlineDrag runs for each movement, and FinishBarlineDrag ends the drag. The shared
// `thisTrackOnly` flag decides whether a move stays with this grid or also leads to the final
// recalculation and the extension of the grid.
constexpr float kMoveTolerance = 0.0001f;
// The shortest bar a barline drag leaves, seconds.
constexpr float kShortestBarSeconds = 0.3f + 0.0001f;
// Re-transcription options of the drag (rhythm_recalc.h flag bits).
constexpr uint32_t kRecalcThisGridOnly = 0x400;
// Contains the bit of kRecalcReleasedBarline (0x40000) plus 0x200000, so the two options overlap.
constexpr uint32_t kRecalcDraggedBarline = 0x240000;
constexpr uint32_t kRecalcReleasedBarline = 0x40000;
constexpr uint8_t kGridEdited = 0x20;

// A grid laid at the tempo that does not follow the rhythm track.
bool OwnTempoGrid(const TLTrack& track) {
  return (track.flags & kTLTrackFlagGridAtTempo) != 0 && (track.flags & kTLTrackFlagSharedGrid) == 0;
}

}  // namespace

void PrepareBarlineDrag(int32_t barline, bool command) {
  TLTrack* track = EditCurrentTrack();
  // An invalid barline returns before the drag state is touched.
  if (track == nullptr || barline < 0 || static_cast<uint32_t>(barline) >= track->barCount) return;
  // Stored before any barline moves, so the later steps need no undo step of their own.
  TLStoreUndoStep(nullptr, 0, g_TLCurrentTrack);
  WaveviewDragState& d = g_WaveviewDragState;
  d.barlineIndex = barline;
  d.barlineStartTime = track->barTimes[barline];
  d.thisTrackOnly = command || OwnTempoGrid(*track) ? 1 : 0;
  SetCurrentSelectionSpan(-1.0f, -1.0f);
  g_TimeSelectionBarSpan[0] = g_TimeSelectionBarSpan[1] = -1.0f;
  SetTimeSelectionShown(0);
  BuildOnsetCurveCache();
}

bool ApplyBarlineDrag(float dtSeconds) {
  WaveviewDragState& d = g_WaveviewDragState;
  TLTrack* track = EditCurrentTrack();
  const int32_t b = d.barlineIndex;
  if (track == nullptr || b < 0 || static_cast<uint32_t>(b) >= track->barCount) return false;
  const float before = track->barTimes[b];
  // The offset counts from the start of the drag, not from the last move, so calls do not add up:
  // from 4.0 s, 0.5 and then 0.25 give 4.5 and then 4.25. The time goes into the table first
  // because ClampDraggedBarline is given only the index.
  track->barTimes[b] = d.barlineStartTime + dtSeconds;
  float time = ClampDraggedBarline(b);
  // Moved alone, the barline keeps a short bar before the next one.
  if (d.thisTrackOnly != 0 && static_cast<uint32_t>(b) + 1 < track->barCount)
    time = std::clamp(EditSnappedTime(track->barTimes[b + 1] - kShortestBarSeconds), 0.0f, time);
  // Moved alone, the earlier of the two limits wins: with the next barline at 6.0 s, the time is
  // at most about 5.6999 s.
  track->barTimes[b] = time;
  const bool moved = std::fabs(track->barTimes[b] - before) > kMoveTolerance;
  // During live input the barline still moves, but rhythm and flags stay as they are.
  if (moved && !EditLiveInput()) {
    const uint32_t options = d.thisTrackOnly != 0 ? kRecalcThisGridOnly : kRecalcDraggedBarline;
    d.pendingBar = RecalcRhythmFromBarIndex(b, options, 1);
    track->flags |= kGridEdited;
    if ((track->flags & kTLTrackFlagSharedGrid) != 0 && d.thisTrackOnly == 0)
      RecalculateRhythmFromBar(g_TLCurrentTrack, b);
  }
  g_Hooks.updateWaveviewExtent();
  return moved;
}

void FinishBarlineDrag() {
  WaveviewDragState& d = g_WaveviewDragState;
  TLTrack* track = EditCurrentTrack();
  // A barline moved alone needs no closing run, yet the cache built by PrepareBarlineDrag still
  // has to be cleared.
  if (track == nullptr || d.thisTrackOnly != 0) {
    ClearOnsetCurveCache();
    return;
  }
  g_Hooks.busyBegin();
  RecalcRhythmFromBarIndex(std::max(0, d.barlineIndex), kRecalcReleasedBarline, 1);
  ClearOnsetCurveCache();
  // The grid goes on at the track's tempo to the end of the track with the most barlines.
  const int32_t tempo = static_cast<int32_t>(std::lround(TLGetTrackTempo(g_TLCurrentTrack)));
  // A tempo that rounds to 0 skips the extension, which would otherwise divide by zero.
  if (tempo > 0) {
    SetSongTempo(tempo);
    const uint16_t numerator = track->timeSigNumerator != 0 ? track->timeSigNumerator : 4;
    const uint16_t denominator = track->timeSigDenominator != 0 ? track->timeSigDenominator : 4;
    // Quarters per bar times seconds per quarter: 6/8 at 120 gives 6 * 4 / 8 * 60 / 120 = 1.5 s.
    const double barSeconds = numerator * 4.0 / denominator * 60.0 / tempo;
    const int32_t longest = TLGetLongestTrack();
    const TLTrack& reach = g_TLTracks[longest >= 0 ? longest : g_TLCurrentTrack];
    const float end = reach.barCount > 0 ? reach.barTimes[reach.barCount - 1] : 0.0f;
    float last = track->barCount > 0 ? track->barTimes[track->barCount - 1] : 0.0f;
    // Only whole bars that fit are added: with the last barline at 8 s, 2 s bars and an end of 13
    // s, barlines go in at 10 and 12. The kTLMaxBars test keeps the writes within the bar limit.
    while (track->barCount < kTLMaxBars && last + barSeconds <= end) {
      last = static_cast<float>(last + barSeconds);
      track->barValues[track->barCount] = kTLBarValueClear;
      // The count goes up only here, after both arrays have used it as the new index.
      track->barTimes[track->barCount++] = last;
    }
  }
  d.pendingBar = -1;
  // With a shared grid the rhythm is recalculated once more, now with the added barlines, and all
  // tracks are flagged rather than just this one.
  if ((track->flags & kTLTrackFlagSharedGrid) != 0) {
    RecalculateRhythmFromBar(g_TLCurrentTrack, d.barlineIndex);
    TLSetTrackFlagBitsAllTracks(kGridEdited);
  }
  g_Hooks.requestWaveviewRedraw();
  g_Hooks.busyEnd();
}

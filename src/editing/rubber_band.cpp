// The rubber band's selection arithmetic and its base selection.
#include "editing/rubber_band.h"

#include <algorithm>
#include <cmath>

#include "editing/edit_track_access.h"
#include "editing/editing_globals.h"
#include "editing/time_selection.h"
#include "platform/hooks.h"
#include "platform/input/cursors.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "rhythm/note_grid_length.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/waveview_view_state.h"
#include "waveview/waveview_rows.h"

// Turns a pointer drag into a set of selected notes, a time range in seconds, or both. The base
// selection and span are saved before the band changes anything, and each `ApplyRubberBand` clears
// the selection and rebuilds it from that base, so notes drop out again when the band shrinks.
// What carries over between updates is `heldNotes`, which decides whether a long band still looks
// for notes. Pointer positions and the tick are kept only as drag state; the selection arithmetic
// works on times passed in.
WaveviewBandState g_WaveviewBandState;

namespace {

constexpr float kTimeTolerance = 0.0001f;

// The nearest of the score start and the barlines within `tolerance` of t (t itself when none):
// `direction` -1 looks only before t, +1 only after it, 0 both ways.
float SnapToBarline(const TLTrack& track, float t, float tolerance, int direction) {
  // With barlines at 4.0 and 4.1, t = 4.06 and tolerance 0.1, direction 0 gives 4.1 (0.04 away)
  // but direction -1 gives 4.0. A barline exactly at the tolerance still counts.
  float best = t;
  float bestDistance = tolerance;
  auto consider = [&](float b) {
    const float d = b - t;
    if ((direction < 0 && d > 0) || (direction > 0 && d < 0)) return;
    if (std::fabs(d) <= bestDistance) {
      bestDistance = std::fabs(d);
      best = b;
    }
  };
  consider(track.gridOrigin);
  for (uint32_t b = 0; b < track.barCount; ++b) consider(track.barTimes[b]);
  return best;
}

bool IsSelected(uint32_t note) {
  return FindNoteInSelection(g_NoteSelectionList, note, g_TLCurrentTrack, nullptr);
}

}  // namespace

void SaveBandBaseSelection(bool keep) {
  WaveviewBandState& b = g_WaveviewBandState;
  b.baseSelection.clear();
  b.baseKept = keep ? 1 : 0;
  const NoteSelection* s = g_NoteSelectionList;
  // The indices are copied, so clearing the selection on every update leaves the base intact.
  if (keep && s != nullptr) b.baseSelection.assign(s->noteIndices, s->noteIndices + s->count);
}

void RestoreBandBaseSelection() {
  const WaveviewBandState& b = g_WaveviewBandState;
  NoteSelection* s = g_NoteSelectionList;
  if (b.baseKept == 0 || s == nullptr) return;
  // The base can outnumber the room the selection has. If growing fails, the selection stays as
  // the caller left it, which is empty during a band update.
  if (b.baseSelection.size() > s->capacity &&
      !GrowNoteSelection(s, static_cast<uint32_t>(b.baseSelection.size())))
    return;
  SetCurrentSelectionNotes(b.baseSelection.data(), static_cast<uint32_t>(b.baseSelection.size()));
}

void SaveSelectionSpanForBand(bool keep) {
  WaveviewBandState& b = g_WaveviewBandState;
  const NoteSelection* s = g_NoteSelectionList;
  b.baseSpan[0] = keep && s != nullptr ? s->spanStart : -1.0f;
  b.baseSpan[1] = keep && s != nullptr ? s->spanEnd : -1.0f;
}

void StartRubberBand(int32_t x, int32_t y, bool byBars) {
  WaveviewBandState& b = g_WaveviewBandState;
  b.anchorX = b.lastX = x;
  b.anchorY = b.lastY = y;
  b.byBars = byBars ? 1 : 0;
  b.bandFlag = 1;
  b.lastTick = -1;
  // Seeded from the selection as it stands now, so a band begun over selected notes looks for
  // notes at any length from its first update.
  b.heldNotes = g_NoteSelectionList != nullptr && g_NoteSelectionList->count > 0 ? 1 : 0;
}

void ApplyRubberBand(float anchorTime, float pointerTime, bool option, const BandPartTest& overlaps) {
  TLTrack* track = EditCurrentTrack();
  NoteSelection* s = g_NoteSelectionList;
  if (track == nullptr || s == nullptr) return;
  WaveviewBandState& b = g_WaveviewBandState;
  const float duration = static_cast<float>(TLGetTrackDuration(g_TLCurrentTrack));
  anchorTime = std::clamp(anchorTime, 0.0f, duration);
  pointerTime = std::clamp(pointerTime, 0.0f, duration);
  float start = std::min(anchorTime, pointerTime);
  float end = std::max(anchorTime, pointerTime);
  // A start within the first frame counts as the very beginning of the track.
  if (start < track->framePeriod) start = 0;

  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  TLClearNoteSelection(0);
  ClearBarlineSelection();
  g_InstrumentLabelSelected = g_TimeSignatureSelected = g_KeySignatureSelected = 0;
  RestoreBandBaseSelection();
  SetTimeSelectionShown(1);

  // The notes under the band, unless a long band has so far selected time only.
  float addedStart = -1.0f, addedEnd = -1.0f;
  // A 4 s band that has held no notes selects time only until it shrinks below 3 s. Once an update
  // has left notes selected, the next one may be longer and still picks notes.
  if (b.heldNotes != 0 || end - start < kBandTimeOnlyLength) {
    const TLNoteList& list = track->lists[0];
    for (uint32_t i = 0; i < list.count; ++i) {
      const TLNote& n = list.notes[i];
      // A note that merely touches an end is left out: one ending at 2.0 is not under a band
      // starting at 2.0, since 2.0 > 2.0001 fails.
      if (!(n.end > start + kTimeTolerance && n.start < end - kTimeTolerance)) continue;
      if (!NotePassesLevelFilter(&n, g_TLCurrentTrack, -1.0f)) continue;
      for (int32_t k = 0; k < n.partCount; ++k) {
        if (!overlaps(n, k, start, end)) continue;
        // Each index is visited once, so a note found selected here came from the base: it is
        // toggled off, and others are toggled on.
        if (b.baseKept != 0 && IsSelected(i)) {
          TLRemoveNoteFromSelection(static_cast<int32_t>(i));
        } else {
          TLAddNoteToSelection(static_cast<int32_t>(i), -1, &addedStart, &addedEnd);
        }
        // One overlapping part is enough; going on would toggle the same note again for its next
        // part.
        break;
      }
    }
  }
  b.heldNotes = s->count > 0 ? 1 : 0;
  if (s->count > 0 && end > start) SetTimeSelectionShown(0);
  // The range widens only when this update added notes. In toggle mode it then also takes in the
  // span saved before the band.
  if (addedStart >= 0) {
    start = std::min(start, addedStart);
    end = std::max(end, addedEnd);
    if (b.baseKept != 0 && b.baseSpan[0] >= 0) start = std::min(start, b.baseSpan[0]);
    if (b.baseKept != 0 && b.baseSpan[1] >= 0) end = std::max(end, b.baseSpan[1]);
  }
  if (s->count == 0 && !option) {
    start = SnapToBarline(*track, start, kBandBarlineSnap, 0);
    end = SnapToBarline(*track, end, kBandBarlineSnap, 0);
  }
  SetCurrentSelectionSpan(start, end);
  // The second snap only widens the range: the start may move earlier and the end later. Its
  // tolerance follows the tempo, so a thirty-second note of 0.06 s gives about 0.04 s before frame
  // rounding.
  if (g_TimeSelectionShown != 0) {
    double tolerance = 0;
    TLSnapToFrame(ThirtySecondNoteDuration((start + end) / 2) / 1.5, &tolerance);
    SetCurrentSelectionSpan(SnapToBarline(*track, start, static_cast<float>(tolerance), -1),
                            SnapToBarline(*track, end, static_cast<float>(tolerance), 1));
    if (b.byBars == 0) SetTimeSelectionFromNotes(0);
  }
  if (b.byBars != 0) {
    // Read from the selection after the last span change, so the bar positions match the snapped
    // range.
    g_TimeSelectionBarSpan[0] = g_Hooks.viewTimeToBarPosition(s->spanStart);
    g_TimeSelectionBarSpan[1] = g_Hooks.viewTimeToBarPosition(s->spanEnd);
  }
  Mutex_Unlock(&g_TLTrackLock);
  g_Hooks.requestWaveviewRedraw();
}

void WaveviewSelectDragEnd() {
  g_WaveviewBandState.bandFlag = 0;
  Cursor_SetArrow();
  g_Hooks.requestWaveviewRedraw();
}

void WaveviewPanDragEnd() {
  g_WaveviewBandState.panFlag = 0;
  g_Hooks.refreshWaveviewPointer();
}

bool RubberBandCorners(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  const WaveviewBandState& b = g_WaveviewBandState;
  if (b.bandFlag == 0) return false;
  *x0 = b.anchorX;
  *y0 = b.anchorY;
  *x1 = b.lastX;
  *y1 = b.lastY;
  return true;
}

void SetRubberBandPointer(int32_t workX, int32_t axisY) {
  g_WaveviewBandState.lastX = workX;
  g_WaveviewBandState.lastY = axisY;
}

bool TakeRubberBandTick(int32_t tick) {
  // A repeated tick is refused, which limits updates to one per tick; -1 in `lastTick` lets the
  // next non-negative tick through.
  if (tick == g_WaveviewBandState.lastTick) return false;
  g_WaveviewBandState.lastTick = tick;
  return true;
}

void ForgetRubberBandTick() { g_WaveviewBandState.lastTick = -1; }

void StartWaveviewPan(int32_t workX, int32_t y) {
  g_WaveviewBandState.panFlag = 1;
  // Setting the position here replaces whatever an earlier pan left behind.
  SetWaveviewPanPointer(workX, y);
}

void SetWaveviewPanPointer(int32_t workX, int32_t y) {
  g_WaveviewBandState.panLastX = workX;
  g_WaveviewBandState.panLastY = y;
}

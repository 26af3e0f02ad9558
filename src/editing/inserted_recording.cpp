// Recording into an existing track (inserted_recording.h).
#include "editing/inserted_recording.h"

#include <algorithm>

#include "audio/input_session.h"
#include "editing/edit_frame.h"
#include "editing/editing_globals.h"
#include "editing/note_clipboard.h"
#include "editing/time_range_edits.h"
#include "editing/time_selection.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "song/bar_fraction.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "waveview/waveview_rows.h"

namespace {

// Tails and lengthenings this short are none (seconds).
constexpr double kInsertTimeTolerance = 0.001;

double g_tailSeconds = 0;       // the set-aside part's length
float g_insertionBarPlace = 0;  // where in its bar the insertion point lay (0..1)

}  // namespace

float PrepareInsertedRecording() {
  g_Hooks.busyBegin();
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  double end = TLGetTrackDuration(-1);
  double point = BarPositionToViewTime(GetPasteBarPosition());
  // With a track end of 10 s and a point at 12 s, 2 s are inserted. Both values are then set to
  // the newly measured length, which leaves no tail to set aside.
  if (point > end) {
    TLInsertTrackTime(1, end, point - end);
    end = point = TLGetTrackDuration(-1);
  }
  // The place in the bar is read before any deletion, for `PutBackRecordingTail` to restore after
  // the take.
  g_insertionBarPlace = GetBarFraction(false, static_cast<float>(point));
  const double tail = end - point;
  // The tail must be copied before either deletion below, since both remove it from the track.
  if (tail > EditHalfFramePeriod()) {
    g_ClipboardKind = 1;
    TLCopyTimeRange(1, static_cast<float>(point), static_cast<float>(tail));
    TLSetRecordingTailPending(true, static_cast<float>(tail));
    g_tailSeconds = tail;
    g_PendingPasteKind = 0;
  }
  NoteSelection* selection = g_NoteSelectionList;
  if (IsTimeSelectionShown() && selection != nullptr && selection->spanEnd > selection->spanStart) {
    const double start = selection->spanStart;
    TLDeleteTimeRange(1, static_cast<float>(start), static_cast<float>(end - start));
    point -= selection->spanEnd - selection->spanStart;
    SetCurrentSelectionSpan(selection->spanStart, selection->spanStart);
  } else if (tail > EditHalfFramePeriod()) {
    TLDeleteTimeRange(1, static_cast<float>(point), static_cast<float>(tail));
  }
  Mutex_Unlock(&g_TLTrackLock);
  g_Hooks.busyEnd();
  return static_cast<float>(std::max(0.0, point));
}

void PutBackRecordingTail(bool leadInPlaying) {
  // Without a pending tail or a valid current track nothing happens, so a second call after a
  // finished one is harmless.
  if (g_TLInputSession.tailPending.load() == 0 || !TLIsTrackIndex(g_TLCurrentTrack)) return;
  g_Hooks.busyBegin();
  double end = TLGetTrackDuration(-1);
  if (!leadInPlaying) {
    // The tail starts at the place in its bar that the insertion point had.
    float gap = g_insertionBarPlace - GetBarFraction(false, static_cast<float>(end));
    while (gap < 0) gap += 1;
    float previous = -1;
    float next = -1;
    // If the point lay at 0.25 of its bar and the take ends at 0.75, the gap is -0.5, raised to
    // 0.5 by the loop; in a 2 s bar that is 1 s of silence.
    if (TLFindBarAround(false, static_cast<float>(end), &previous, &next) &&
        gap * (next - previous) > kInsertTimeTolerance) {
      TLInsertTrackTime(1, end, gap * (next - previous));
      // The end is measured again because the paste must go behind the inserted silence.
      end = TLGetTrackDuration(-1);
    }
  }
  TLInsertOrPasteAtTime(1, static_cast<float>(end), 0);
  // The clipboard kind returns to nothing once the tail is back in the track.
  g_ClipboardKind = 0;
  TLSetRecordingTailPending(false);
  g_Hooks.busyEnd();
}

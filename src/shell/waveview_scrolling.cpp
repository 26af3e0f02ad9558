// Scrolling the waveform window to a time or a row.
#include "shell/waveview_scrolling.h"

#include <algorithm>
#include <cmath>

#include "editing/editing_globals.h"
#include "editing/pointer_hit_test.h"
#include "platform/tasks/tasks.h"
#include "song/song_globals.h"
#include "waveview/frequency_axis.h"
#include "waveview/view_control.h"
#include "waveview/waveview_rows.h"
#include "waveview/waveview_state.h"

// The time part and the row part are independent: a negative time skips the first, a row outside
// the tracks leaves the preview scroll as it is.
void ScrollWaveviewTo(int32_t row, bool alignRight, float time) {
  const WaveviewLayout& layout = g_WaveviewLayout;
  if (time >= 0) {
    // Recorded before anything moves, since the animation needs the old scroll as its start.
    SetTrackSwitchTimeScrollStart(g_WaveviewTimeScroll);
    IntRect visible;
    GetWaveviewVisibleArea(0, &visible);
    const double x = time * WaveviewPixelsPerSecond();
    // With 100 pixels per second, origin 80 and right edge 900, aligning 20 s right wants 2000 +
    // 80 + 64 - 900 = 1244, which puts it at x 836.
    const double wanted = alignRight ? x + WaveviewTimeOrigin() + kScrollToMarginPixels - visible.right
                                     : x - kScrollToMarginPixels;
    // The inner `max` keeps the upper bound from falling below 0, which `std::clamp` does not
    // allow.
    const float scroll =
        static_cast<float>(std::clamp(wanted, 0.0, static_cast<double>(std::max(0, layout.TimeScrollRange))));
    // Takes the pane x the time will have after the scroll, 2000 - 1244 + 80 = 836 in that
    // example.
    ScrollFrequencyToNoteAt(static_cast<int32_t>(std::lround(x - scroll)) + WaveviewTimeOrigin(), 0);
    // Through the scroller, which keeps the window layer's offset with it.
    if (layout.TimeScrollRange > 0) SetWaveScroll(kWaveviewScroller, scroll / layout.TimeScrollRange);
    SetTrackSwitchTimeScrollTarget(scroll);
    UpdateWaveviewScrollbars(1, 0, 1);
  }
  const int32_t before = g_WaveviewState.PreviewScroll;
  SetTrackSwitchPreviewStart(g_TLCurrentTrack, before);
  int32_t scroll = before;
  if (row >= 0 && static_cast<uint32_t>(row) < g_TLTrackCount) {
    const int32_t pane = ScorePreviewHeight();
    const int32_t height = GetTrackRowHeight(row);
    const int32_t top = GetTrackRowTop(row);
    const int32_t bottom = GetTrackRowTop(row + 1);
    if (height < pane) {
      // In a pane of 200 at scroll 0, a row from 180 to 260 scrolls to 60.
      if (bottom > scroll + pane) {
        scroll = std::max(0, bottom - pane);
      } else if (top < scroll) {
        scroll = std::max(0, top);
      }
    } else {
      // A row of 300 at 500 in that pane scrolls to 550, its middle in the pane's middle.
      scroll = std::max(0, top - (pane - height) / 2);
    }
  }
  SetWaveviewPreviewScroll(scroll);
  SetTrackSwitchPreviewTarget(scroll);
  if (time >= 0 || scroll != before) {
    StartTrackSwitchSteps(layout.TrackSwitchSteps, Time_Centiseconds());
    if (layout.TrackSwitchSteps > 0) RedrawWaveview();
  }
}

bool ScrollToHoverTarget() {
  const WaveviewHoverState& h = g_WaveviewHoverState;
  switch (h.scrollTarget) {
    case 1:
    case 2: {
      const int32_t row = h.previewRow + (h.scrollTarget == 1 ? -1 : 1);
      // Only the row above the first is refused; one past the last reaches ScrollWaveviewTo, which
      // ignores it, and the result is true.
      if (h.previewRow < 0 || row < 0) return false;
      ScrollWaveviewTo(row, false, -1);
      return true;
    }
    case 3:
    case 4: {
      if (h.hitNote < 0 || g_TLCurrentTrack < 0) return false;
      const TLNote& note = g_TLTracks[g_TLCurrentTrack].lists[0].notes[h.hitNote];
      ScrollWaveviewTo(-1, h.scrollTarget == 3, h.scrollTarget == 3 ? note.end : note.start);
      return true;
    }
    default:
      return true;
  }
}

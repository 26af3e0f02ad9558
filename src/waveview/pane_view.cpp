// The waveform window's pane views: the wheel's zoom and scrolls.
#include "waveview/pane_view.h"

#include <cmath>

#include "platform/platform_globals.h"
#include "platform/windows/scroll_bars.h"
#include "song/song_globals.h"
#include "song/waveview_view_state.h"
#include "waveview/view_control.h"
#include "waveview/waveview_state.h"

// Turns one wheel event into a zoom or a scroll, not both, since the Command branch returns early.
// The scroll branch treats the two axes independently, so a diagonal movement shifts time and the
// pane's own scroll in one call.
void WaveviewView_ScrollWheel(int32_t section, double dx, double dy, bool command, bool option) {
  if (command) {
    // The larger movement decides the zoom, and a tie goes to dy.
    const double d = std::abs(dy) < std::abs(dx) ? dx : dy;
    const double factor = d >= 1 ? 1.5 : d <= -1 ? 2.0 / 3.0 : 1.0;
    const double zoom = g_WaveviewZoom * factor;
    if (zoom >= 1.7391305 && zoom <= 40) SetWaveviewZoom(false, zoom);
    return;
  }
  // The cut comes before the multiplication by 10.
  const auto step = [option](double delta) {
    // A delta of 0.03 gives -1.2, cut to -1, so Option yields -10 and not -12.
    const int32_t pixels = static_cast<int32_t>(std::trunc(delta * -40));
    return option ? pixels * 10 : pixels;
  };
  if (dx != 0) {
    SetWaveviewTimeScroll(g_WaveviewTimeScroll + static_cast<float>(step(dx)));
    SetWaveScrollX(g_WaveviewTimeScroll);
    UpdateWaveviewScrollbars(1, 0, 1);
  }
  if (dy != 0 && (section == 1 || section == 2)) {
    if (section == 1) {
      SetWaveviewFreqScroll(g_WaveviewFreqScroll + step(dy));
    } else {
      g_WaveviewState.PreviewScroll += step(dy);
    }
    UpdateWaveviewScrollbars(1, 0, 1);
  }
}

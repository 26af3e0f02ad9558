// The hover and the press over the waveform window's engine-drawn controls.
#include "shell/wave_control_clicks.h"

#include <cmath>

#include "audio/note_synthesis.h"
#include "audio/playback.h"
#include "editing/rhythm_after_edits.h"
#include "editing/shared_edits.h"
#include "editing/waveview_drags.h"
#include "editing/waveview_modes.h"
#include "platform/input/keys.h"
#include "platform/platform_globals.h"
#include "platform/windows/windows.h"
#include "song/instrument_assignment.h"
#include "song/instrument_store.h"
#include "song/song_globals.h"
#include "waveview/wave_controls.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_state.h"

namespace {

// Compared with g_WaveviewDragInProgress; in any other mode the hover returns before the hit test
// and leaves the hover state as it was.
constexpr int32_t kPointerIdle = 0;
constexpr int32_t kPointerSliderDrag = 10;
// Bit 5 of a track's display flags: its bar grid was edited by hand (the rhythm is then kept).
constexpr uint8_t kBarGridEditedFlag = 0x20;

void Redraw() { Window_Invalidate(static_cast<HWND>(g_WaveviewState.WaveviewWindowHandle)); }

}  // namespace

bool Btn_TrackHover(int32_t group, int32_t, int32_t x, int32_t y, int32_t) {
  if (group != kWaveviewButtonGroup) return false;
  const int32_t mode = g_WaveviewDragInProgress;
  if (mode != kPointerIdle && mode != kPointerSliderDrag) return false;
  bool labelWasHovered = false;
  bool sliderChanged = false;
  const int32_t offset = static_cast<int32_t>(std::trunc(g_WaveviewTimeScroll));
  const bool hit =
      Wave_HitControls(x, y, offset, mode == kPointerSliderDrag, &labelWasHovered, &sliderChanged);
  // Read after the hit test, which updates it. labelWasHovered covers the row the pointer has just
  // left, so that row is redrawn too.
  const bool labelHovered = g_InstrumentLabelHover.id != -1;
  if ((sliderChanged || labelHovered || labelWasHovered) && !TLIsPlaying(false)) Redraw();
  return hit;
}

bool Btn_Click(int32_t group, int32_t, bool dragStart) {
  if (group != kWaveviewButtonGroup) return false;
  // A copy, so the tests below keep to one row even if a call changes the global hover.
  const InstrumentLabelHover label = g_InstrumentLabelHover;
  if (label.id >= 0) {
    const auto id = static_cast<uint32_t>(label.id);
    // While the whole track plays (not a selection) a row does not change the notes.
    const bool trackPlaying = TLIsPlaying(false) && !TLIsPlayingSelection();
    // Handled before trackPlaying is looked at, so selecting notes works during playback as well.
    if (label.overColourBox) {
      TLSelectInstrumentNotes(id);
      Redraw();
      return true;
    }
    const bool absent = TLIsInstrumentAbsent(id, -1);
    // A name press on an absent instrument with nothing selected falls through to the entry update
    // below.
    if (label.overName && (!absent || HasWaveviewSelection())) {
      // During whole-track playback the press is still taken, but no note changes.
      if (!trackPlaying) {
        TLAssignInstrument(id, -1);
        Redraw();
      }
      return true;
    }
    const bool learn = !trackPlaying && (absent || Key_IsPressed(kKeyControl, false));
    TLUpdateTrackInstrument(id, 0, learn, -1.0f);
    Redraw();
    return true;
  }
  // Only slider 0 is handled here; step 0 is a valid percentage, and a negative step means there
  // is none to apply.
  if (g_SliderHover.hovered != 0 || g_SliderHover.step < 0) return false;
  if (dragStart) {
    BeginLevelSliderDrag(0);
    return true;
  }
  if (SetLevelThresholdPercent(g_SliderHover.step)) {
    // Flags of 0x21 contain bit 0x20, so edited is true and the rhythm is not detected again. An
    // invalid current track counts as not edited.
    const bool edited = g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount &&
                        (g_TLTracks[g_TLCurrentTrack].flags & kBarGridEditedFlag) != 0;
    RecalculateRhythmAllTracks(!edited, true);
    Redraw();
  }
  // An unchanged threshold skips the recalculation, yet the press still counts as handled.
  return true;
}

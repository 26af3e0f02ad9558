// The score window's play/stop strip and its actions.
#include "shell/score_window_strip.h"

#include "export/score_playback.h"
#include "platform/drawing/drawing.h"
#include "platform/platform_globals.h"
#include "platform/windows/windows.h"

namespace {

// Lives for the whole program: the posted play states find it.
TLWVToolbarView g_ScoreStrip;
// Cleared only by the test reset, after which the next `ScoreWindowStrip` call runs the init
// again.
bool g_ScoreStripMade = false;

}  // namespace

TLWVToolbarView* ScoreWindowStrip() {
  if (!g_ScoreStripMade) {
    g_ScoreStripMade = true;
    TLWVToolbarView_Init(&g_ScoreStrip, PlayPauseScore, StopScorePlayback, true);
  }
  return &g_ScoreStrip;
}

void SetScorePlayButton(uint32_t state) { TLWVToolbarView_UpdatePlayButton(ScoreWindowStrip(), state); }

void ScoreWindowStrip_Draw(int32_t height) {
  // Draws into whichever context is current, so the caller must have made the view's context
  // current first.
  TLWVToolbarView_Draw(ScoreWindowStrip(), Gdi_GetCurrentContext(), height);
}

bool ScoreWindowStrip_MouseDown(int32_t x, int32_t y) {
  if (!TLWVToolbarView_Click(ScoreWindowStrip(), x, y)) return false;
  Window_Invalidate(g_OutputWindow);
  return true;
}

bool ScoreWindowStrip_PointerMoved(int32_t x, int32_t y) {
  TLWVToolbarView* strip = ScoreWindowStrip();
  // Redraws only when the highlight changed, so moves that leave it as it was cost no repaint.
  if (!TLWVToolbarView_FollowPointer(strip, TLWVToolbarView_ButtonAt(*strip, x, y))) return false;
  Window_Invalidate(g_OutputWindow);
  return true;
}

void ResetScoreWindowStripForTests() {
  // Reset in place: pointers handed out earlier still point at this record.
  g_ScoreStrip = {};
  g_ScoreStripMade = false;
}

void ShowScorePlayButton(int32_t state) {
  // State first, so the redraw shows it; a negative state wraps, -1 arriving as 4294967295.
  SetScorePlayButton(static_cast<uint32_t>(state));
  Window_RedrawIfVisible(g_OutputWindow);
}

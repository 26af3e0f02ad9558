// TEMPORARY stand-ins for the window layer's redraw requests (platform/window_requests.h) until
// the window layer lands; its issue deletes this file. They keep the last requests so that the
// score view's redraw requests can be checked.
#include "platform/window_requests.h"
#include "render/score_zoom.h"

void Window_Invalidate(std::int32_t window) {
  g_ScoreRedrawLog.push_back(ScoreRedrawRequest{window, true, 0, 0, 0, 0});
}

void Wimp_ForceRedraw(std::int32_t window, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                      std::int32_t y1) {
  g_ScoreRedrawLog.push_back(ScoreRedrawRequest{window, false, x0, y0, x1, y1});
}

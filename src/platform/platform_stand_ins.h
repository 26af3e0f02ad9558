// For tests only: the temporary platform stand-ins (platform_stand_ins.cpp). Deleted with them.
#pragma once

#include <cstdint>
#include <vector>

// A redraw request passed to the window layer: the whole window, or a rectangle of it in window
// units.
struct TLWindowRedrawRequest {
  int32_t window;
  bool whole;
  int32_t x0, y0, x1, y1;
};

// The redraw requests made since the last reset (the last 1024 at most), in call order.
std::vector<TLWindowRedrawRequest> TLWindowRedrawLogCopy();

// Puts the platform stand-ins back to their start: no redraw requests.
void TLResetPlatformStandInsForTests();

// Stand-ins for the application shell's score window until it exists: no window, so nothing is
// saved through a panel and the scroll offsets are those last set.
#include "shell/score_window.h"

namespace {
int32_t g_scrollH = 0;
int32_t g_scrollV = 0;
}  // namespace

bool SaveByDocumentType(int command) {
  (void)command;
  return false;
}

bool RunScoreSavePanel(int command) {
  (void)command;
  return false;
}

void GetScoreScrollOffsets(int32_t* horizontal, int32_t* vertical) {
  *horizontal = g_scrollH;
  *vertical = g_scrollV;
}

void SetScoreScrollOffsets(int32_t horizontal, int32_t vertical) {
  g_scrollH = horizontal;
  g_scrollV = vertical;
}

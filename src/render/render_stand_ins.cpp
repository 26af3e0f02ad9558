// TEMPORARY stand-ins for score rendering, until its code is written: the score view's relayout
// request (declared in render/score_view.h; nothing is drawn yet, so there is nothing to mark)
// and the view-pages list (declared in render/view_pages_list.h; the list keeps file order here).
// The real code deletes what it replaces; a name defined both here and there is a link error.
#include "render/score_view.h"
#include "render/view_pages_list.h"
#include "song/rip_list.h"

void RequestScoreRelayout() {}

int32_t NewRipId() {
  int32_t highest = 0;
  for (int32_t i = 0; i < g_TLRipCount; ++i) {
    if (g_TLRips[i].id > highest) highest = g_TLRips[i].id;
  }
  return highest + 1;
}

int32_t SortRipList(int32_t, int32_t rip) { return rip; }

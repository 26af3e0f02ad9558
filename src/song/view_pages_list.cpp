// The view-pages list's rip ids and order (view_pages_list.h).
#include "song/view_pages_list.h"

#include "song/rip_list.h"

int32_t NewRipId() {
  int32_t highest = 0;
  for (int32_t i = 0; i < g_TLRipCount; ++i) {
    if (g_TLRips[i].id > highest) highest = g_TLRips[i].id;
  }
  return highest + 1;
}

int32_t SortRipList(int32_t, int32_t rip) { return rip; }

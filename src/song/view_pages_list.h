// The view-pages list's services to the rip list and the ripping jobs: rip ids and the order of
// the list. They work on the rip list's records (song/rip_list.h), so they live beside them.
#pragma once

#include <cstdint>

// A non-zero id that no rip in the list has: one above the highest id in the list.
int32_t NewRipId();
// Sorts the rip list by the list's order `order`; the new index of the rip that was at `rip`.
// The list keeps file order for every order, so the index stays `rip`.
int32_t SortRipList(int32_t order, int32_t rip);

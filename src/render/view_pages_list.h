// The view-pages list's services to the rip list: rip ids and the order of the list.
//
// Not written yet: src/render/render_stand_ins.cpp defines these until it is.
#pragma once

#include <cstdint>

// A non-zero id that no rip in the list has.
int32_t NewRipId();
// Sorts the rip list by the list's order `order`; the new index of the rip that was at `rip`.
int32_t SortRipList(int32_t order, int32_t rip);

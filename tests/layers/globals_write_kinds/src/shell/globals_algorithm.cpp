// The shell writes song records with std algorithms: a copy into the table, then a swap.
// clang-format off
#include <algorithm>
#include <utility>

#include "song/song_globals.h"

void ProbeShellSwapsMarks(const uint8_t* marks, int32_t count) {
  std::copy(marks, marks + count,
            std::begin(g_TLTrackMarks));
  std::swap(g_TLTracks[0], g_TLTracks[1]);
}

// Stand-ins for the score walkers until the export subsystem exists.
#include "export/score_walk.h"
#include "score/score_document.h"
#include "score/score_object.h"

bool FindBarOnOtherStaff(int stream, int systemIndex, int* otherStream, int32_t* copyStart) {
  for (int other = 1; other < g_StaffCount && other < kScoreStreamCount; ++other) {
    if (other == stream) continue;
    const StaffStream& s = g_ScoreDocument.staves[other];
    const size_t length = static_cast<size_t>(s.length);
    size_t at = 0;
    int system = 0;
    size_t start = 0;
    bool filled = false;
    while (at < length) {
      const int n = ScoreObjectLengthIn(s.bytes + at, length - at, g_ScoreStreamVersion);
      if (n < 1 || static_cast<size_t>(n) > length - at) break;
      const uint8_t first = s.bytes[at];
      if (system == systemIndex && !IsLayoutMark(first)) filled = true;
      if (first == LayoutMarkSystemEnd) {
        if (system == systemIndex) break;
        ++system;
        start = at + 1;
      }
      at += static_cast<size_t>(n);
    }
    if (system == systemIndex && filled) {
      *otherStream = other;
      *copyStart = static_cast<int32_t>(start);
      return true;
    }
  }
  return false;
}

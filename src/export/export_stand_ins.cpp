// TEMPORARY stand-ins for the export subsystem's parts that are not built yet: the score walkers'
// `FindBarOnOtherStaff` (declared in score_walk.h). The real code deletes what it replaces; a
// name defined both here and there is a link error. The ripping worker has no score document, so
// its build holds none of them.
#include "platform/build_flavour.h"

#if !MELO_WORKER_BUILD

#include "export/score_walk.h"
#include "score/score_document.h"
#include "score/score_object.h"

bool FindBarOnOtherStaff(int stream, int systemIndex, int* otherStream, int32_t* copyStart) {
  for (int other = 1; other < g_StaffCount && other < kScoreStreamCount; ++other) {
    if (other == stream) continue;
    const StaffStream& s = g_ScoreDocument.staves[other];
    int system = 0;
    size_t start = 0;
    bool filled = false;
    ForEachScoreObject(s.bytes, static_cast<size_t>(s.length), g_ScoreStreamVersion, 0,
                       [&](size_t at, const uint8_t* object, int) {
                         if (system == systemIndex && !IsLayoutMark(object[0])) filled = true;
                         if (object[0] != LayoutMarkSystemEnd) return true;
                         if (system == systemIndex) return false;
                         ++system;
                         start = at + 1;
                         return true;
                       });
    if (system == systemIndex && filled) {
      *otherStream = other;
      *copyStart = static_cast<int32_t>(start);
      return true;
    }
  }
  return false;
}

#endif  // !MELO_WORKER_BUILD

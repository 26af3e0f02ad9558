// TEMPORARY stand-ins for the wave window's pointer handling and range selection, which are not
// built yet, declared in time_selection.h: no range selection is shown, no preview bar is marked,
// and the pointer's state is not re-evaluated. The real code deletes what it replaces; a name
// defined both here and there is a link error. Also the insertion of bars into tracks
// (track_operations.h).
#include <string>

#include "editing/time_selection.h"
#include "editing/track_operations.h"
#include "platform/stand_in_log.h"

bool IsRangeSelectionShown() { return false; }

float GetMarkedPreviewBarPosition() { return -1; }

void TrackWaveviewPointer(intptr_t, int32_t, int32_t, int32_t) {}

// TEMPORARY: the insertion of bars into tracks (track_operations.h) notes its call and values.
void TLInsertBars(int32_t count, int32_t scope, int32_t fill) {
  TLStandInLogCall(
      ("TLInsertBars " + std::to_string(count) + " " + std::to_string(scope) + " " + std::to_string(fill))
          .c_str());
}

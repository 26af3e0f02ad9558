// TEMPORARY stand-ins for the wave window's pointer handling and range selection, which are not
// built yet, declared in time_selection.h: no range selection is shown, no preview bar is marked,
// and the pointer's state is not re-evaluated. The real code deletes what it replaces; a name
// defined both here and there is a link error.
#include "editing/time_selection.h"

bool IsRangeSelectionShown() { return false; }

float GetMarkedPreviewBarPosition() { return -1; }

void TrackWaveviewPointer(intptr_t, int32_t, int32_t, int32_t) {}


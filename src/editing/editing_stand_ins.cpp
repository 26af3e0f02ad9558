// TEMPORARY stand-ins for the wave window's range selection, which is not built yet, declared in
// time_selection.h: no range selection is shown and no preview bar is marked. The real code deletes what it
// replaces; a name defined both here and there is a link error.
#include "editing/time_selection.h"

bool IsRangeSelectionShown() { return false; }

float GetMarkedPreviewBarPosition() { return -1; }

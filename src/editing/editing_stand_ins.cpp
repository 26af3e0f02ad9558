// TEMPORARY stand-ins for track editing, which is not built yet: the waveview's time selection
// over the selected notes and the selection's span (none: nothing can be selected yet), declared in
// time_selection.h (the song reaches them through the engine hooks that the shell installs). Track editing's
// real code deletes this file; a name defined both here and there is a link error.
#include "editing/time_selection.h"

void SetTimeSelectionFromNotes(int32_t flag) {}

bool IsTimeSelectionShown() { return false; }

int32_t GetSelectionTimeSpan(double* start, double* end, const NoteSelection*) {
  *start = -1;
  *end = -1;
  return 0;
}

float GetSelectionEndBarPosition() { return -1; }

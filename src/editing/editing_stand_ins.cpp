// TEMPORARY stand-ins for track editing, which is not built yet: the waveview's time selection
// over the selected notes, the selection's span and what playback asks of the selection and the
// pointer (none: nothing can be selected yet), declared in time_selection.h (the song reaches them through
// the engine hooks that the shell installs). Track editing's real code deletes this file; a name defined both
// here and there is a link error.
#include "editing/time_selection.h"

void SetTimeSelectionFromNotes(int32_t flag) {}

bool IsTimeSelectionShown() { return false; }

int32_t GetSelectionTimeSpan(double* start, double* end) {
  *start = -1;
  *end = -1;
  return 0;
}

float GetSelectionEndBarPosition() { return -1; }

int32_t GetNoteSelectionTimeSpan(float* earliest, float* latest, bool, const NoteSelection*) {
  *earliest = *latest = -1;
  return -1;
}

float GetInsertionTime(bool) { return 0; }

float GetSelectionEndTime() { return -1; }

void GetSelectedNoteIndexRange(int32_t* lowest, int32_t* highest) { *lowest = *highest = -1; }

bool IsRangeSelectionShown() { return false; }

float GetMarkedPreviewBarPosition() { return -1; }

void TrackWaveviewPointer(intptr_t, int32_t, int32_t, int32_t) {}

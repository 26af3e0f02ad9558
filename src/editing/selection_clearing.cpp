// Clearing every selection of the waveform window at once (selection_clearing.h).
#include "editing/selection_clearing.h"

#include "editing/editing_globals.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/waveview_view_state.h"
#include "waveview/waveview_rows.h"

// Resets note, barline, label and signature selections together, along with the time-range mode;
// both spans become -1, meaning no range. It takes no track lock itself.
void ClearAllWaveviewSelections() {
  TLClearNoteSelection(1);
  ClearBarlineSelection();
  SetCurrentSelectionSpan(-1.0f, -1.0f);
  SetTimeRangeMode(false);
  g_InstrumentLabelSelected = 0;
  g_TimeSignatureSelected = 0;
  g_KeySignatureSelected = 0;
  g_TimeSelectionBarSpan[0] = -1.0f;
  g_TimeSelectionBarSpan[1] = -1.0f;
}

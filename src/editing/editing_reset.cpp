// ResetEditingGlobals: the editing subsystem's one reset for tests (editing_globals.h).
#include "editing/editing_globals.h"

void ResetEditingGlobals() {
  g_BarlineSelection.count = 0;
  g_TimeSelectionShown = 0;
  g_InstrumentLabelSelected = 0;
  g_TimeSignatureSelected = 0;
  g_KeySignatureSelected = 0;
  g_TimeSelectionBarSpan[0] = -1.0f;
  g_TimeSelectionBarSpan[1] = -1.0f;
  g_ClipboardKind = 0;
  g_PendingPasteKind = 0;
  g_SelectionAnchorHigh = 0;
}

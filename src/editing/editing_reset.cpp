// ResetEditingGlobals: the editing subsystem's one reset for tests (editing_globals.h).
#include <cstdlib>

#include "editing/editing_globals.h"
#include "editing/note_clipboard.h"
#include "editing/note_selection_sets.h"
#include "editing/pointer_hit_test.h"
#include "editing/rubber_band.h"
#include "editing/waveview_drags.h"
#include "editing/waveview_modes.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "waveview/waveview_rows.h"

// Returns the editing state to its start values so that one test cannot influence the next. Plain
// flags are assigned directly, while drag copies, reference analyses and clipboard notes go
// through their own freeing functions. The drag copies are freed before the drag state is
// overwritten. The note selection list is reset last.
void ResetEditingGlobals() {
  ClearBarlineSelection();
  g_InstrumentLabelSelected = 0;
  g_TimeSignatureSelected = 0;
  g_KeySignatureSelected = 0;
  g_TimeSelectionBarSpan[0] = -1.0f;
  g_TimeSelectionBarSpan[1] = -1.0f;
  g_ClipboardKind = 0;
  g_PendingPasteKind = 0;
  g_SelectionAnchorHigh = 0;
  g_DefaultSongNameNumber = 1;
  g_SavedNoteScaleMode = 32;
  g_WaveviewHoverState = WaveviewHoverState{};
  g_WaveviewPointerShapeShown = WaveviewPointerShape::Arrow;
  g_WaveviewPointerResetRequested = 0;
  FreeNoteDragCopies();
  g_WaveviewDragState = WaveviewDragState{};
  g_WaveviewBandState = WaveviewBandState{};
  FreeNoteEditReference();
  FreeNoteClipboard(&g_NoteClipboard);
  // The length and shift are cleared too, so no values from an earlier copy carry over.
  g_NoteClipboard.length = 0.0f;
  g_NoteClipboard.pitchShift = 0.0f;
  ResetNoteSelectionList();
}

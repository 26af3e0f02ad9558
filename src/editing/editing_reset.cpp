// ResetEditingGlobals: the editing subsystem's one reset for tests (editing_globals.h).
#include <cstdlib>

#include "editing/editing_globals.h"
#include "editing/note_clipboard.h"
#include "editing/note_selection_sets.h"
#include "editing/pointer_hit_test.h"
#include "editing/rubber_band.h"
#include "editing/waveview_drags.h"
#include "editing/waveview_modes.h"
#include "song/song_globals.h"
#include "waveview/waveview_rows.h"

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
  g_NoteClipboard.length = 0.0f;
  g_NoteClipboard.pitchShift = 0.0f;
  InitNoteSelections();
  NoteSelection* head = g_NoteSelectionList;
  if (head == nullptr) {
    return;
  }
  // Freed here rather than by id: a test may have linked records whose ids are not unique.
  for (NoteSelection* extra = head->next; extra != nullptr;) {
    NoteSelection* next = extra->next;
    std::free(extra->noteIndices);
    std::free(extra);
    extra = next;
  }
  head->next = nullptr;
  head->count = 0;
  head->spanStart = -1.0f;
  head->spanEnd = -1.0f;
  head->trackFixed = 0;
  head->track = -1;
  g_NextNoteSelectionId = head->id + 1;
}

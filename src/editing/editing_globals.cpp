// The track editor's global records (editing_globals.h), at their start values.
#include "editing/editing_globals.h"

#include "editing/pointer_hit_test.h"
#include "song/song_globals.h"

uint8_t g_InstrumentLabelSelected = 0;
uint8_t g_TimeSignatureSelected = 0;
uint8_t g_KeySignatureSelected = 0;
float g_TimeSelectionBarSpan[2] = {-1.0f, -1.0f};
int32_t g_ClipboardKind = 0;
int32_t g_PendingPasteKind = 0;
uint8_t g_SelectionAnchorHigh = 0;
int32_t g_DefaultSongNameNumber = 1;
int32_t g_SavedNoteScaleMode = 32;
TLNoteAnalysis* g_NoteEditReference[kNoteEditReferenceSlots] = {};
NoteClipboard g_NoteClipboard = {nullptr, 0, 0.0f, 0.0f};
WaveviewHoverState g_WaveviewHoverState;
WaveviewPointerShape g_WaveviewPointerShapeShown = WaveviewPointerShape::Arrow;
uint8_t g_WaveviewPointerResetRequested = 0;

void RequestWaveviewPointerReset() { g_WaveviewPointerResetRequested = 1; }

void SetWaveviewPointerShapeShown(WaveviewPointerShape shape) { g_WaveviewPointerShapeShown = shape; }

bool TakeWaveviewPointerResetRequest() {
  if (g_WaveviewPointerResetRequested == 0) return false;
  g_WaveviewPointerResetRequested = 0;
  return true;
}

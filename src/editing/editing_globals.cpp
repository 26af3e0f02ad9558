// The track editor's global records (editing_globals.h), at their start values.
#include "editing/editing_globals.h"

#include "editing/pointer_hit_test.h"
#include "song/song_globals.h"
#include "song/waveview_view_state.h"

// Holds the track editor's shared selection, clipboard and pointer-hover state, with small setters
// that keep related hover fields consistent. A hover update starts or clears a group of fields,
// and later hits fill them in; -1 marks an index with no hit. The clearing functions build on one
// another, from the barline alone up to the whole hover. The start values here are repeated in
// `ResetEditingGlobals`, so a change to one must be made in both.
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

// Reading the request also clears it, so several requests made before one update yield a single
// true.
bool TakeWaveviewPointerResetRequest() {
  if (g_WaveviewPointerResetRequested == 0) return false;
  g_WaveviewPointerResetRequested = 0;
  return true;
}

void SetWaveviewHoverButton(bool hovered) { g_WaveviewHoverState.buttonHovered = hovered ? 1 : 0; }

void SetWaveviewHoverPointerTime(float seconds) { g_WaveviewHoverState.pointerTime = seconds; }

void SetWaveviewHoverInstrumentLabel(bool on) { g_WaveviewHoverState.instrumentLabel = on ? 1 : 0; }

// The previous note hit is dropped so that no old index or edge survives into the new hit-test.
// The barline fields are left alone.
void StartWaveviewNoteHover(float pointerPitch) {
  WaveviewHoverState& h = g_WaveviewHoverState;
  h.overNotes = 1;
  h.pointerPitch = pointerPitch;
  h.hitNote = -1;
  h.hoverKind = 0;
  h.startEdge = h.endEdge = h.joinedEdge = 0;
  h.neighbourNote = -1;
}

void ClearWaveviewHoverBarline() {
  WaveviewHoverState& h = g_WaveviewHoverState;
  h.barline = -1;
  h.scoreEnd = h.recordingEnd = 0;
}

// Leaving the notes also drops the barline hit and the separately kept pointer note, so neither
// outlasts the hover.
void ClearWaveviewHoverNotes() {
  WaveviewHoverState& h = g_WaveviewHoverState;
  h.overNotes = 0;
  h.hitNote = -1;
  h.hoverKind = 0;
  h.startEdge = h.endEdge = h.joinedEdge = 0;
  h.neighbourNote = -1;
  ClearWaveviewHoverBarline();
  SetWaveviewPointerNote(-1);
}

void ClearWaveviewHoverPreview() {
  WaveviewHoverState& h = g_WaveviewHoverState;
  h.trackSelector = 0;
  h.previewRow = -1;
  h.previewBar = -1;
  h.barFraction = 0;
  h.scrollTarget = 0;
}

// The button state, the pointer's time and pitch, and the last shown values survive this reset.
void ResetWaveviewHover() {
  ClearWaveviewHoverNotes();
  ClearWaveviewHoverPreview();
  g_WaveviewHoverState.instrumentLabel = 0;
}

void SetWaveviewHoverShownValues(float frequency, uint8_t note, int32_t index) {
  WaveviewHoverState& h = g_WaveviewHoverState;
  h.shownFrequency = frequency;
  h.shownNoteNumber = note;
  h.shownNoteIndex = index;
}

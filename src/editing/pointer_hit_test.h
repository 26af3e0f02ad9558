// What the waveform window's pointer hit-test found under the pointer (a note, one of its edges,
// a barline, the score or recording end, a score-preview row and bar, the instrument label), which
// the track editor's clicks and drags act on, and the pointer shapes it chooses from. The
// hit-test itself is in waveview_hit_test.h; the shell runs it (shell/waveview_pointer.h).
//
// Global records (editing_globals.cpp, declared in editing_globals.h): `g_WaveviewHoverState`,
// the pointer shape chosen last (`g_WaveviewPointerShapeShown`) and the pending pointer-reset
// request. The note under the pointer is also the song's `g_WaveviewPointerNote`. Main thread only.
#pragma once

#include <cstdint>

// `WaveviewHoverState`: what the last pointer movement found (the mouse-down and drags act on it).
struct WaveviewHoverState {
  uint8_t buttonHovered = 0;    // a button of the pane's groups is under the pointer (the
                                // window's button tracking sets it before the hit-test)
  uint8_t overNotes = 0;        // inside the performance pane's note area
  int32_t hitNote = -1;         // note of the current track under the pointer
  uint8_t hoverKind = 0;        // 0 nothing, 1 pitched, 2 percussive from 3000 Hz, 3 other percussive
  uint8_t startEdge = 0;        // on the start edge of the hit note or of the selection
  uint8_t endEdge = 0;          // on the end edge
  uint8_t joinedEdge = 0;       // the edge is shared with `neighbourNote`
  int32_t neighbourNote = -1;   // the note on the other side of a joined edge
  int32_t barline = -1;         // barline under the pointer
  uint8_t scoreEnd = 0;         // on the score end marker (after the last barline)
  uint8_t recordingEnd = 0;     // on the recording's end
  uint8_t instrumentLabel = 0;  // on the instrument label at the pane's left
  uint8_t trackSelector = 0;    // in the score preview's track-selector column
  int32_t previewRow = -1;      // track whose preview row is under the pointer
  int32_t previewBar = -1;      // bar of that row under the pointer
  float barFraction = 0;        // the pointer's place in that bar, 0..1
  int32_t scrollTarget = 0;     // 0 none, 1 row above, 2 row below, 3 note left, 4 note right
  float pointerTime = -1;       // seconds under the pointer; -1 before any movement
  float pointerPitch = 0;       // fractional note number of the pointer's frequency
  float shownFrequency = 0;     // frequency written into the status line, 0 none
  uint8_t shownNoteNumber = 0;  // note number written into the status line
  int32_t shownNoteIndex = -1;  // hit note whose values the status line shows
};

// The pointer shapes the waveform window shows.
enum class WaveviewPointerShape : uint8_t { Unchanged, Arrow, IBeam, ResizeHorizontal, PasteImage };

// The pointer records as the shell's pointer tracking changes them (editing_globals.cpp): the
// shape made current last; and the pending pointer-reset request, taken: true when one was
// pending, which is then cleared.
void SetWaveviewPointerShapeShown(WaveviewPointerShape shape);
bool TakeWaveviewPointerResetRequest();

// The hover state as the shell's pointer tracking changes it around the hit-test
// (editing_globals.cpp), in the order it decides it:
// whether a button is under the pointer; the pointer's time; whether it is on the instrument label;
void SetWaveviewHoverButton(bool hovered);
void SetWaveviewHoverPointerTime(float seconds);
void SetWaveviewHoverInstrumentLabel(bool on);
// entering the note area at the pointer's pitch: no note, kind or edge hit yet;
void StartWaveviewNoteHover(float pointerPitch);
// no barline, score end or recording end under the pointer;
void ClearWaveviewHoverBarline();
// the note fields (outside the note area, no note, kind, edge or barline; the song's pointer
// note -1) and the score-preview fields (no row, bar, scroll target or track selector);
void ClearWaveviewHoverNotes();
void ClearWaveviewHoverPreview();
// both and the instrument label: nothing under the pointer;
void ResetWaveviewHover();
// the frequency, note number and note index the status line shows (none: 0, 0, -1).
void SetWaveviewHoverShownValues(float frequency, uint8_t note, int32_t index);

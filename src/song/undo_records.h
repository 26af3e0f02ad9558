// The records of the track undo store: the ring of 76 steps with its three indices, one step's
// waveview state, and the note lists whose analysis objects a step writes in full. The ring is a
// song record (`g_TLUndoRing`, song_globals.h) because the track store's own edits store steps;
// its operations are in undo_store.h.
#pragma once

#include <cstdint>

#include "song/track_types.h"

// Slots of the ring; at most kTLUndoSlots - 1 steps stay reachable.
inline constexpr int32_t kTLUndoSlots = 76;

// `TLUndoStep`: one slot. Everything from `selectedNotes` to `levelThreshold` is the waveview
// state of the moment, taken only when `forCurrentTrack` is 1.
struct TLUndoStep {
  uint8_t forCurrentTrack;
  uint32_t* selectedNotes;  // owned (malloc), `selectedNoteCount` entries; null when none
  int32_t selectedBarlines[kTLMaxBars];
  uint32_t selectedNoteCount;
  uint32_t selectedBarlineCount;
  float spanStart;  // seconds, -1 = none
  float spanEnd;
  uint8_t timeSelectionShown;
  uint8_t instrumentLabelSelected;
  uint8_t timeSignatureSelected;
  uint8_t keySignatureSelected;
  float waveviewScroll;       // pixels
  int32_t performanceScroll;  // pixels
  int32_t previewScroll;      // pixels
  float zoom;
  int32_t trackFrameCount;
  int32_t recordedByteCount;
  int32_t track;
  int32_t playbackMode;
  int32_t noteMode;
  int32_t scaleMode;
  float levelThreshold;
  int32_t savedSelectionId;
};

// `TLUndoRing`: the store.
struct TLUndoRing {
  TLUndoStep steps[kTLUndoSlots];
  int32_t writeIndex;   // 0..75: the slot the next store fills
  int32_t oldestIndex;  // 0..75: the oldest slot that still holds a step
  int32_t depth;        // steps reachable from `oldestIndex`; 0 = empty
  // Set by each store: the step's files could not be written (reported); the edit that asked
  // for the step must not go on. Cleared by every other outcome.
  uint8_t lastStoreFailed;
};

// `TLUndoNoteList`: the notes (of list 0 of their tracks) whose analysis objects a step writes in
// full. Made by the edit about to change them; `TLStoreUndoStep` frees it.
struct TLUndoNoteList {
  int32_t* tracks;  // owned (malloc), parallel to `notes`
  int32_t* notes;   // owned (malloc)
  uint32_t count;
  int32_t capacity;  // entries allocated; a full list ignores further additions
};

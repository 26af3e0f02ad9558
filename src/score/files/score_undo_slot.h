// The undo ring's records: the editor's caret and selection and one ring slot (the view state kept
// beside an undo file), with their sizes. Apart from score_undo.h so that the subsystem's globals
// header can declare the ring's slot array without the undo functions.
#pragma once

#include <cstdint>

inline constexpr int kScoreUndoSlots = 102;
inline constexpr int kScoreSelectionMax = 1024;
inline constexpr int kHeadFlagCount = 31;

// The editor's caret and selection on the current page (item-table indices).
struct ScoreCaretState {
  int32_t caret = -1;
  int16_t selection[kScoreSelectionMax] = {};
  int16_t selectionCount = 0;
};

// One slot of the undo ring: the view state kept beside an undo file.
struct ScoreUndoSlot {
  int32_t caret = -1;
  int16_t selection[kScoreSelectionMax] = {};
  int16_t selectionCount = 0;
  uint8_t headFlags[kHeadFlagCount] = {};
  int32_t scrollH = 0;
  int32_t scrollV = 0;
  int32_t page = 0;
};

// The score window's own clipboard: copy of the caret item or of the selected notes and rests of
// one staff row, paste onto the caret or at a placement click, cut and delete.
//
// Global records: `g_ScoreClipboard` (score_globals.h; the copied objects) and
// `g_ClipboardPasting` (placement_mode.h; set while clipboard objects are pasted or placed).
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int kScoreClipboardMax = 1024;

// One copied object: its packed bytes, its offset from the top-left of the copied group
// (document units) and the item it was copied from.
struct ScoreClipboardEntry {
  std::vector<uint8_t> bytes;
  int32_t x = 0;
  int32_t y = 0;
  int32_t item = -1;
};

struct ScoreClipboard {
  std::vector<ScoreClipboardEntry> entries;
  // Several objects wait for the next placement click (`PlaceClipboardAt`).
  bool placementPending = false;
};

// Replaces the clipboard with the selected chords and rests of the first copied item's staff row
// (at most 1024), or with the caret's edit buffer (a chord keeps its flagged heads). Nothing
// without caret and selection.
void CopyToClipboard();
// Pastes: one object onto a chord or rest caret (a text goes behind it; a chord or rest takes its
// place), or replaces another caret item of a kind it can stand for; several objects (or no
// caret, or the caret is the copied item) wait for the next placement click.
void PasteClipboard();
// The placement click of waiting clipboard objects: they go in, in their order, from the item
// left of `x` (page pixels) on staff row `row`. One undo snapshot. False when nothing waited or
// the row takes no caret.
bool PlaceClipboardAt(int32_t row, int32_t x, int32_t y);
// Backspace (8), cut (24) and forward delete (127) of the caret item or, for a chord with only
// some heads flagged, of those heads; cut copies first. True for these codes; false for the
// others, while an item drag runs, or when the page holds no objects.
bool DeleteOrCutCaret(int code);
int64_t Long_Min(int64_t a, int64_t b);
// Empties the clipboard (tests, score closing).
void ClearScoreClipboard();

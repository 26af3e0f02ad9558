// The staff stream editor's state and the table bookkeeping shared by every edit of a stream:
// the editor's record (caret line, edit buffer, per-kind templates, keypad voice, pointer, the
// staff row whose pop-up was used), the stream length limit, opening and removing an entry of the
// item table and its object list, the page starts of later pages, and the finish of an edit.
//
// Global record: `g_ScoreEditor` (declared in score_globals.h; reset by ResetScoreGlobals).
// Main thread only.
#pragma once

#include <cstdint>

// The longest stream the editor writes: a score file stores all 65 streams in one file of at
// most 2 GiB, and the undo ring writes the whole score before every edit.
inline constexpr int32_t kStaffStreamMaxBytes = 16 * 1024 * 1024;
// Room of each per-kind template buffer: the longest object of any kind (a text of 32766
// UTF-16 units with its fields).
inline constexpr int kEditTemplateBytes = 65548;
inline constexpr int kEditTemplateKinds = 8;

// The editor's state on the current page.
struct ScoreEditorState {
  // The next insertion goes before the caret item (the caret was placed before a line's first
  // item); cleared by every write.
  bool insertBefore = false;
  // The caret item's staff row (-2 when it has none, -1 after a deletion).
  int32_t caretLine = -2;
  // The object being edited: one of `templates` (by kind) or `scratchText`.
  uint8_t* editBuffer = nullptr;
  // The caret object's length while the edit buffer holds its copy; 0 for a new object.
  int32_t editLength = 0;
  // Set while the sheet of a new object that the editor placed is open, the object not yet in
  // the score: the sheet's OK stores it where the placement put it (note_placing.cpp).
  bool sheetStoresNew = false;
  // The caret position in page pixels: left, right, top, bottom.
  int32_t caretBox[4] = {0, 0, 0, 0};
  // Set by mouse and keypad editing when they start an edit; cleared when the snapshot is taken.
  bool snapshotOwed = false;
  // The keypad's current voice (0-3), which new chords, rests and symbols take.
  int32_t keypadVoice = 0;
  // The pointer on the page (page pixels), where `LoadCaretObject` places a caret without a
  // hovered item.
  int32_t pointerX = 0, pointerY = 0;
  // The staff row whose staff pop-up was used (staff_line_changes.h); -1 none.
  int32_t currentLine = -1;
  // The per-kind template buffers and the scratch text buffer (text_objects.h).
  uint8_t templates[kEditTemplateKinds][kEditTemplateBytes] = {};
  uint8_t scratchText[kEditTemplateBytes] = {};
};

// Puts the editor's state back to its start: no caret line, the chord template 0x04 0x14 0 0 0
// (no heads, quarter), the rest template 0x55 0x00 (quarter rest), voice 0.
void ResetScoreEditorForTests();

// Opens an item-table and object-list entry at `index` (the last falls off a full table) and
// removes one.
void OpenItemEntry(int index, int staff, int32_t offset, int32_t line, const int32_t box[4]);
void RemoveItemEntry(int index);
// Adds `delta` to the page starts of `stream` for every page after the current one.
void ShiftLaterPageStarts(int stream, int32_t delta);
// The editor's finish after an edit with nothing selected: automatic page margins (the caret box
// and the remembered pointer move with the page's content), the page data written, the item table
// measured again, the hover refreshed, the score marked unsaved.
void FinishScoreEdit(bool tookSnapshot);

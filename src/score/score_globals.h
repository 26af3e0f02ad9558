// The score subsystem's process-wide records, declared together (each defined in the file named in
// its section, its type in that file's header unless named beside it), and its one reset for tests.
// The undo ring's records and the document's sizes live in record-only headers
// (score_undo_slot.h, score_document_sizes.h) so that the arrays here can be declared with them.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"
#include "score/files/score_undo_slot.h"
#include "score/playback/performance_screen.h"
#include "score/score_document_sizes.h"

struct ScoreDocument;      // score_document.h
struct ScoreDiagnostics;   // score_document.h
struct PageLayout;         // score_pages.h
struct PageTimeSignature;  // score_pages.h
struct PageGeometryCopy;   // score_pages.h
struct ScorePageBoxes;     // score_view.h
struct ScoreViewFacts;     // score_view.h
struct ScorePageFacts;     // score_view.h
struct ScoreMetrics;       // score_view.h
struct ScoreStaffRows;     // score_view.h
struct ScoreZoomState;     // score_zoom_state.h
struct ScoreEditorState;   // score_edit_state.h

// ---- Score backup (score_backup.cpp)
// Autosave period in minutes (the preference; 0 or less counts as 1).
extern int32_t g_ScoreAutosaveMinutes;
// `Time_Centiseconds` of the last backup.
extern int32_t g_ScoreLastBackupTime;
// While set (by the score window's drag or placement), the periodic backup waits.
extern bool g_ScoreDragInProgress;

// ---- Placement (placement_mode.cpp)
// An object (a built one, the clipboard or a keypad note) waits for the click that places it.
extern bool g_PlacementMode;
// The clipboard is being pasted: the attach operations open no dialog.
extern bool g_ClipboardPasting;
// A keypad note waits to be placed by a click (note entry).
extern bool g_KeypadNotePlacing;
// 1 at start-up; while set, a page change writes a backup first (score_backup.h).
extern uint8_t g_ScoreBackupPending;

// ---- Score document (score_document.cpp)
// The one score document; the names the rest of the program uses for its fields (`g_StaffCount`,
// `g_ScorePageCount`, ...) are references into it (score_document.h).
extern ScoreDocument g_ScoreDocument;
// The newest version the program knows and writes (5).
extern uint8_t g_ScoreCurrentVersion;
// "Print guitar tab rhythm" is "False": tablature staves are printed without rhythm.
extern uint8_t g_TabRhythmHidden;
// The score window's editing is locked until the page layout is rebuilt (read by rendering).
extern bool g_ScoreEditLocked;
// The score side's message reports, counted and remembered for tests and tools.
extern ScoreDiagnostics g_ScoreDiagnostics;
// The remembered base names of the eight save types (the name each save panel offers first),
// empty when none is remembered. Set from the song when a score is created, emptied when the
// score is discarded.
extern TCHAR g_ScoreSaveBaseNames[kScoreSaveTypeCount][kScorePathUnits];

// ---- Score window state (score_window_state.cpp)
// The name of the page image shown; kNoPageImageName (score_window_state.h) when there is none.
inline constexpr int kScorePageImageNameUnits = 16;
extern TCHAR g_ScorePageImageName[kScorePageImageNameUnits];
// The page height (window units) remembered from the first page metrics of the score; 0 none.
extern int32_t g_ScoreRememberedPageHeight;
// The page staff the page-image window last showed (-1 none) and the point of the page it shows
// (page units), followed by the caret's moves between page staves (score_key_dispatch.cpp).
struct PageImageTarget {
  int32_t shownLine = -1;
  int32_t x = 0, y = 0;
};
extern PageImageTarget g_PageImageTarget;
// The hover state of the score window (score_hover.cpp).
struct ScoreHoverState;
extern ScoreHoverState g_ScoreHover;

// ---- Score file (score_file_writer.cpp)
// The id of the score's entry in the view-pages sidebar, stored in every page record (-1 none).
extern int32_t g_ScoreSidebarId;

// ---- Score view (score_globals.cpp)
// The object boxes of the current page and the extents of its staff rows.
extern ScorePageBoxes g_ScorePageBoxes;
// The score view state that drawing reads.
extern ScoreViewFacts g_ScoreViewFacts;
// The metrics of the score written by ComputeStaffMetrics.
extern ScoreMetrics g_ScoreMetrics;
// The page layout's facts that score creation's staff geometry reads.
extern ScorePageFacts g_ScorePageFacts;
// The origin of the score view in document units (SetViewOrigin, score_view.h): what the view's
// top-left corner shows.
extern double g_OriginX;
extern double g_OriginY;
// The staff rows of the current page as the staff renderer last drew them, and the row under the
// pointer (-1 none).
extern ScoreStaffRows g_ScoreStaffRows;
extern int g_HoveredStaff;

// ---- Page switch (score_page_switch.cpp)
// The key-repeat setting: held page keys rest for max(5, 15 - setting / 4) centiseconds before a
// fast page switch loads its page.
extern int32_t g_ScoreKeyRepeatSetting;

// ---- Pages (score_pages.cpp)
// The current page's layout record.
extern PageLayout g_PageLayout;
// The time signature in force at the start of the current page.
extern PageTimeSignature g_PageTimeSignature;
// The working copy of the current page's staff entries (page_helpers.cpp).
extern PageGeometryCopy g_PageGeometryCopy;
// The page margins (tenths of a millimetre) and the "Automatic page margins" flag with its copy
// (page_items.cpp; type in page_items.h): the settings set both; opening a score sets the flag
// from the copy again.
struct PageMarginSettings;
extern PageMarginSettings g_PageMargins;

// ---- Undo ring (score_undo.cpp; records in score_undo_slot.h)
// The editor's caret and selection and its head flags, which snapshots take.
extern ScoreCaretState g_ScoreCaretState;
extern uint8_t g_HeadFlags[kHeadFlagCount];
// The ring: its slots, its position, start and count, and its up-to-date flag.
extern ScoreUndoSlot g_ScoreUndoSlots[kScoreUndoSlots];
extern int32_t g_ScoreUndoPos;
extern int32_t g_ScoreUndoStart;
extern int32_t g_ScoreUndoCount;
extern bool g_ScoreUndoUpToDate;

// ---- Zoom (score_zoom_state.cpp)
// The score view's zoom record.
extern ScoreZoomState g_ScoreZoom;

// ---- Staff stream editor (score_edit_state.cpp)
// The editor's insert-before flag, caret line, edit buffer and length, caret box, owed snapshot,
// keypad voice, pointer, current staff row and its per-kind template buffers.
extern ScoreEditorState g_ScoreEditor;

// ---- Mouse editing (score_mouse_editing.cpp; type in score_mouse_editing.h)
// The caret's redraw box, the rubber band and the hand scroll of the score window.
struct ScoreMouseState;
extern ScoreMouseState g_ScoreMouse;
// The clicked staff name (score_selection.cpp, reset with `g_ScoreMouse`): 4 + its row among the
// current page's staff rows (`g_ScoreStaffRows`, whose slots are the page's staff slots by that
// index) when the last mouse-down hit a staff name, else 0. The instrument set-up sheet opens on
// that staff.
extern int32_t ScoreHotspotCode;

// ---- Item drag (score_item_drag.cpp; type in score_item_drag.h)
// The drag of the caret item, set at the drag start.
struct ScoreItemDragState;
extern ScoreItemDragState g_ScoreItemDrag;

// ---- Create commands (score_create_commands.cpp)
// Set when the caret item was found replaceable by the new object; cleared after a replacement.
extern bool g_NewObjectReplacing;

// ---- Staff respelling (staff_respelling.cpp)
// The rewrite-notes option: when set, clef, key and instrument changes rewrite the following
// notes and the editor recomputes stem directions. Set at start.
extern bool g_RewriteNotes;

// ---- Score playback (playback_state.cpp)
// The rhythm style that score playback starts with (the Play menu's choice, 0..5).
extern uint8_t g_PlayRhythmStyle;

// Where score playback starts: the system within its page and the bar within that system (0 and
// 0 unless playback set them).
extern int32_t g_ScorePlaybackStartSystem;
extern int32_t g_ScorePlaybackStartBar;

// ---- Performance mode (performance_mode.cpp; record in performance_screen.h)
// The screens of the current page, how many there are and the one shown.
extern PerfScreen g_PerfScreens[kMaxPerfScreens];
extern int32_t g_PerfScreenCount;
extern int32_t g_PerfScreenIndex;

// ---- Score commands: find and replace, clipboard, keypad edit, key dispatch
// The find-and-replace search position (score_find_replace.cpp): the item of the current match
// on the current page (-1 no search), its first character and the position after it, and whether
// the search began at the first item of page 1.
extern int32_t g_FindItem;
extern int32_t g_FindStart;
extern int32_t g_FindEnd;
extern bool g_FindFromStart;
// The score window's own clipboard (score_clipboard.cpp); its pasting flag is
// `g_ClipboardPasting` (placement_mode.h).
struct ScoreClipboard;  // score_clipboard.h
extern ScoreClipboard g_ScoreClipboard;
// The keypad palette's highlight flags and armed note entry; the selection walk's correction
// (keypad_editing.cpp).
struct KeypadState;  // keypad_editing.h
extern KeypadState g_KeypadState;
extern int32_t g_SelectionWalkAdjust;
// The keypad palette's button tables (one a layout) and pressed button (keypad_buttons.cpp; types
// in keypad_buttons.h).
struct KeypadButtonTable;
struct PressedButton;
extern KeypadButtonTable g_KeypadButtonsNumeric;
extern KeypadButtonTable g_KeypadButtonsWide;
extern PressedButton g_PressedButton;
// The keypad palette's current page (keypad_buttons.cpp): 0-4 the numeric-keypad layout's
// pages, 5 the wide layout, -1 before the palette is loaded. It chooses the table of the keypad
// window.
extern int32_t g_KeypadPage;
// The keypad palette's voice (keypad_palette.cpp): 0-3, -1 before the first page is shown; and
// its lit function codes, which are `g_KeypadState.highlights`.
inline constexpr int kKeypadLitCodeCount = 256;
extern int32_t g_KeypadVoice;
extern uint8_t (&g_KeypadLitCodes)[kKeypadLitCodeCount];
// The TAB fret being typed and when its last digit came, in centiseconds (score_key_dispatch.cpp).
extern char g_FretEntryText[3];
extern int32_t g_FretEntryTime;

// Puts every mutable global of the score subsystem back to its start (the score document, its pages, undo
// ring and backup, the view and zoom records, the voice timing, where playback starts, the sidebar id, the
// rewrite-notes option and the instrument name lists), by the subsystem's per-file resets
// (score_reset.cpp, kept apart so that the topic headers it includes never reach back to this header). Main
// thread, nothing of the subsystem running.
void ResetScoreGlobals();

// The staff stream editor: the one way every change of the notation reaches a staff stream. The
// object being changed or created sits in an edit buffer; the editor writes it into the stream
// at the caret, replaces the caret object with it, or deletes the caret object, and keeps the
// item table of the current page (`g_ScorePageBoxes`), its parallel object list
// (`g_PageLayout.objectBoxes`), the staff rows' first items (`g_ScoreStaffRows`), the page starts
// of every stream, the caret, the hovered item and the selection in step. Bar lines, layout
// marks, time signatures, multi-bar rests and Command-key key signatures go into every staff at
// once; a clef or key change rewrites the following notes (staff_respelling.h) while
// `g_RewriteNotes` is set; the bar is tidied afterwards (bar_tidying.h).
//
// Every write takes an undo snapshot first when asked (score_undo.h) and marks the score
// unsaved. A write that would make a stream longer than `kStaffStreamMaxBytes` is refused with
// "ER_stafflong" before the snapshot, so the streams, the tables and the undo ring stay as they
// were; a stream that cannot grow gives "ER_memao" with the streams and tables unchanged (the
// snapshot already taken stays). Layout marks stay in every stream's skeleton: no other object
// replaces one, and page marks and the staff end are never written or removed here.
//
// Global record: `g_ScoreEditor` (score_edit_state.h; declared in score_globals.h); the
// caret and selection are `g_ScoreCaretState`, the hovered item `g_ScoreHover.item`. Main thread
// only; never while a page is read or drawn.
#pragma once

#include <cstdint>

#include "score/staff/score_edit_state.h"

// Makes the hovered item the caret and copies its object into the template of its kind, which
// becomes the edit buffer (edit length = its length, caret box = its object-list box, caret line
// = its row). Without a hovered item the caret goes to the nearest item of kinds 0-5 left of the
// pointer on the caret line (or the line's first item with insert-before set) and a new object
// follows: edit length 0, the chord and rest templates take the keypad voice (unless
// `keepVoice`) and the caret box becomes the pointer. True when a caret was placed.
bool LoadCaretObject(bool keepVoice);
// `LoadCaretObject` with `item` taken as the hovered item for the loading (the hovered item
// stays as it was). True when a caret was placed.
bool LoadItemAsCaret(int item);

// `WriteEditedObject`, and for a clef or key signature while `g_RewriteNotes` is set, the
// following equal clefs or key signatures of the staff change with it.
void CommitEditedObject(bool replace, bool applyVoice, bool takeSnapshot, bool reformat, bool oneStaffOnly);

// The core write: `replace` overwrites the caret object, else the edit buffer goes in after it
// (before it with insert-before set). `applyVoice`: the written chord, rest or symbol takes the keypad
// voice. `takeSnapshot`: an undo snapshot first when nothing is selected. `reformat`: the caret
// line's symbols and texts are re-attached afterwards. `oneStaffOnly`: a key signature stays in
// its staff even while the Command key is down. A chord without heads in the edit buffer deletes
// the caret object (when replacing).
void WriteEditedObject(bool replace, bool applyVoice, bool takeSnapshot, bool reformat, bool oneStaffOnly);

// Removes the caret object. The only clef of its staff row is kept; the only key signature
// becomes the hidden empty key signature 0x82.
void DeleteCaretObject(bool takeSnapshot, bool reformat);

// The all-staff forms (bar lines and layout marks, time signatures, multi-bar rests,
// Command-key key signatures) of the edit buffer at the caret: the object at the same place
// (system, bar, occurrence) of every staff is replaced or removed; an insertion goes into every
// staff of the caret's system at the caret's horizontal place. Layout marks go into all 65
// streams so that every stream keeps the same skeleton; the staff-end mark is never inserted or
// removed.
void InsertObjectInAllStaves(bool replace);
void ReplaceObjectInAllStaves();
void DeleteObjectInAllStaves();

// The per-staff workers: write the edit buffer at `offset` of `staff` (a new item-table entry at
// `item`, anchor `box`, page pixels), replace the object at `offset`, remove it. False when
// nothing was written (a refusal or a failed growth, reported).
bool InsertObjectIntoStaff(int32_t offset, int staff, int item, const int32_t box[4], bool atEndOfLine);
bool ReplaceObjectInStaff(int32_t offset, int staff, const int32_t box[4]);
bool RemoveObjectFromStaff(int stream, int32_t offset, int staff);

// The item-table index of the object at (`staff`, `offset`), -1 when it is not on the page.
int FindItemAt(int staff, int32_t offset);
// The index of the first staff row whose first item lies after `item`; 0x10000 when none.
int FindItemLine(int item);
// True when the object at (`staff`, `offset`) is the caret item or a selected item.
bool IsCaretOrSelected(int staff, int32_t offset);
// Drops selection entries of -1; a single entry left becomes the caret (selection emptied); none
// left: the caret becomes -1.
void CompactSelection();

// Removes the staff at `slot` (1 to the staff count - 1): its stream is compacted to its layout
// marks, each page's start moving with it; the later staves, descriptors, names and page starts
// move up one slot and the emptied staff goes beyond the staves in use; one staff fewer.
void RemoveScoreStaff(int slot);

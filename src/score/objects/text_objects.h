// Text objects of the staff and of the page (kind-7 objects): their two classes, reading a text
// item's string, building a text object, and writing a changed string and style back into the
// caret text item, moving it between the classes when the style asks for the other one.
//
// Staff texts (sub-kinds 0-4, 9, 10, 12, 21-23) store offsets from their note in half
// millimetres; page texts (5-8, 17, 20, 25) store their page position in fifths of a millimetre.
// Strings are UTF-16 from stream version 3 on (cut to 32766 units, 32765 for page texts, so the
// 16-bit length field never wraps) and Mac OS Roman before (cut to 252 and 251 characters).
//
// Uses the staff stream editor's state (`g_ScoreEditor`, staff_stream_editor.h) and the current
// page's item table and layout. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/text/tchar.h"

bool IsStaffTextKind(int subKind);

// The offset of the current page's end mark in the base staff (where page texts go): the next
// page's start in stream 0 less one, on the last page the stream length less two; at least 0.
int32_t PageEndMarkInBase();
bool IsPageTextKind(int subKind);

// When `text` is a page text: takes the page position words of the text object `place`, so that
// it stands where `place` stood (a page text that replaces another).
void KeepPageTextPosition(uint8_t* text, const uint8_t* place);

// The text of a staff or page text object (of the open score's stream version) in a new buffer
// of n + 1024 units, NUL-terminated, owned by the caller; null for any other object.
std::unique_ptr<TCHAR[]> GetTextObjectString(const uint8_t* object);

// Writes a complete text object of `subKind` holding `text` into `buffer` (room for
// kEditTemplateBytes) and returns its length. Staff texts: `x`, `y` are the offsets from the
// note in page pixels (stored in half millimetres, clamped to 127); a repeat ending gets number 1.
// Page texts: `x`, `y` are the position on the page in page pixels (stored in fifths of a mm).
int32_t BuildTextObject(uint8_t* buffer, int subKind, const std::u16string& text, int32_t x, int32_t y);

// Puts `text` and `subKind` into the caret text item held in the edit buffer and commits it;
// a page text that becomes a staff text goes behind the first note of the nearest fitting staff
// row, a staff text that becomes a page text goes before the page's end mark in the base staff.
// False, with nothing changed, without a caret text item or when no row and note can take the
// staff text.
bool SetEditedText(const std::u16string& text, int subKind, bool takeSnapshot);

// Puts a new text object of `subKind` holding `text` into the score: a staff text after the
// caret chord or rest of a staff row, a page text before the page's end mark in the base staff
// at the caret's place. A text of the same class in the edit buffer gives its offsets or page
// position. False, with nothing changed, when the caret is on no chord or rest of a row (staff
// text) or the page's item table is full (page text).
bool InsertNewTextObject(const std::u16string& text, int subKind, bool takeSnapshot);

// Stores the new text object that the editor placed and holds unstored in the edit buffer (its
// sheet opened before the store, `ScoreEditorState::sheetStoresNew`), with `text` and `subKind`
// of the placed object's class: its fields stay, and it goes in where the placement put it, next
// to the caret on the placement's side with its anchor as the caret box, with an undo snapshot.
// False, with nothing changed, when `subKind` is of the other class or of neither.
bool StorePlacedText(const std::u16string& text, int subKind);

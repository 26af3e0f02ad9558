// The characters of a score text object: where they start in the object and their text, with the
// note-value tokens and without control characters as the reader asks.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"

// The text of a text object of stream `version` (at most 255 units, terminated): 8-bit before
// version 3, UTF-16 after; the Repeat Ending style (12) has one more header byte and page texts
// four. With `tokens`, units 1..7 become the note-value tokens ("<32nd>" .. "<Dotted>"); with
// `strip`, control characters are removed.
void ReadTextItem(const uint8_t* item, int version, TCHAR out[256], bool tokens, bool strip);
// Payload offset of a text object's characters (after its length field and header bytes).
int TextItemCharacterOffset(const uint8_t* item, int version);

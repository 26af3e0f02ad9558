// Notation assembly: turning the placed items of one system (page pixels) into packed score
// objects in the scratch staff streams, with a box per object in the work page layout's object
// list. Chords are built from the placed note heads that share a stem (with beam chaining),
// symbols become clef, key, time, bar-line and rest objects, and attachments become hairpins,
// span markers, tuplets, symbols, chord symbols, fingerings and texts. Texts that no item took
// are written as page texts into the base staff's scratch stream.
//
// Global record (declared in scorebuild_globals.h): `g_WorkPageLayout`, the layout (object boxes, staff
// entries) of the page being created. Main thread only, while the create-score driver runs.
#pragma once

#include <cstdint>

#include "score/pages/score_pages.h"
#include "scorebuild/placed_items.h"
#include "scorebuild/scorebuild_globals.h"

// Writes the objects of one system (the geometry entries from `firstGeometry` up to
// `endGeometry` that share the first one's system number) and ends every scratch stream with a
// system end. Marks every item it takes consumed. 1 on success, 0 when a scratch stream could
// not grow (what was written stays).
int32_t AssembleSystemObjects(PlacedItemLists* lists, int32_t firstGeometry, int32_t endGeometry);

// Writes the page texts (kinds 1-4, 17, 18) that no object took into scratch stream 0. False
// when that stream cannot grow.
bool WritePageTexts(PlacedItemLists* lists);

// 0 (no), 1 (yes, by tolerance) or 2 (yes): may note `candidate` join the chord of `current`
// (mode 0), or does it continue its beamed group (mode 1)? `unit` is the staff's drawing unit.
int32_t NotesJoinable(const PlacedNote* notes, int32_t noteCount, const PlacedSymbol* symbols,
                      int32_t symbolCount, int32_t current, int32_t candidate, int32_t unit, int32_t mode);
// True when the two heads lie within `halfSpace` of each other at both edges (always for values
// above a half note).
bool NotesOverlapWithin(const PlacedNote* notes, int32_t current, int32_t candidate, float halfSpace);

// The chord-name bytes of `text`: (type << 5) + root, then (type >> 3) + bass x 8; 0, 0 when no
// root parses.
void ChordNameBytes(const char16_t* text, uint8_t out[2]);

// Clears the per-stream clef memory of the assembly (tests).
void ResetNotationAssemblyForTests();

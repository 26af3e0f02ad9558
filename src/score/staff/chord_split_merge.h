// Splitting a chord by its head selection and merging the chords of one time position: the
// keypad edit's write-back on a chord with the keypad's voice, and the chord placed on empty
// staff space.
//
// Reads and writes the caret, the edit buffer and the head flags (`g_ScoreEditor`,
// `g_ScoreCaretState`, `g_HeadFlags`), the selection and `g_SelectionWalkAdjust`, through the
// staff stream editor. Main thread only.
#pragma once

#include <cstdint>

// Sorts the head bytes of `chord` by staff position, lowest first.
void SortChordHeads(uint8_t* chord);

// Keeps the heads of `chord` whose head flag is set (`keep` true) or clear (`keep` false) and
// rewrites its head count; the head flags move with the heads kept, the rest are cleared.
void KeepFlaggedHeads(uint8_t* chord, bool keep);

// On a caret chord of a normal (not TAB) staff with some but not all heads selected: the unselected
// heads go into a new chord inserted right after it (undo snapshot when one is owed), and the
// edit buffer, on the split chord again, keeps the selected heads with the stem down for the
// keypad voices 1 and 3. The caller's replacing commit then writes them over the split chord.
// Otherwise nothing.
void SplitSelectedHeads();

// On a caret chord of a normal staff: the chords of its time position (the run linked by the
// same-column flag) that agree in duration, voice, cross-staff code and small flag become one
// chord holding their heads, sorted, lowest first. Pairs whose heads would exceed 31 stay apart.
// The caret ends on the chord holding the caret's heads, loaded again.
void MergeSimultaneousChords();

// The Create menu's commands and the score dialogs' OK actions: each builds the new object in the
// template buffer of its kind (score_edit_state.h) and makes it the edited copy, then writes it
// over the caret item or the selected items of its kind when they may be replaced
// (`PlaceNewObject`), attaches it to the caret note (note_placing.h), or arms placement mode so
// that the next click places it. Also the clef dialog's table and
// the tuplet brackets' apply-to-all.
//
// Global records: `g_NewObjectReplacing` (score_create_commands.cpp, declared in score_globals.h;
// cleared when the score is discarded). Main thread only.
#pragma once

#include <cstdint>

#include "score/commands/tuplet_rules.h"

// The rows of the clef dialog.
inline constexpr int kClefRows = 17;

void PlaceNewObject();
void CreateBarRest(int32_t bars);
void CreateTextObject(int32_t type);
void CreateChordSymbol();
void CreateChordDiagram();
void CreateFingering();
void CreateLine(int32_t type);
void CreatePageText(int32_t index);
void ApplySymbolDialog(int32_t code);
void CreateKeySignature(int32_t index);
void CreateMajorKeySignature(int32_t index);
void CreateMinorKeySignature(int32_t index);
void CreateBarline(int32_t index);
void CreateClef(int32_t row);
void GetSelectedClefRow(int32_t* out);
void CreateTimeSignature(int32_t numerator, int32_t code, bool symbol, bool hidden);
void CreateTuplet(int32_t count, int32_t ratio, bool bracket);
void ApplyTupletDialog(int32_t count, int32_t ratio, bool bracket);
void SetAllTupletBrackets(bool on);

void ResetScoreCreateForTests();

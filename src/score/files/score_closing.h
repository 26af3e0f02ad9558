// Closing the score document: asking to save it, closing and discarding it, deleting its current
// page (the only page: the whole score), and the tests' reset of the whole document state.
// Main task only.
#pragma once

// Empties the document without asking: streams freed, page table and sizes cleared, work folders
// cleaned, undo ring emptied, document path empty.
void CloseScoreDocument();
// The document's name back to the default one ("!*Use*Default*!") and no save base names.
void ResetScoreDocumentNames();
// Empties the document after an optional Yes/No/Cancel question (`questionKey` or
// "MGS_TLunsaved"). False when the user cancels, the save fails, or it is asked off the main task.
bool DiscardScore(const char* questionKey, bool resetUndo, bool ask);
// Asks `questionKey` as a Yes/No/Cancel question; Yes saves the score (by its name, else through
// the save panel). The answer (`kIDYes`, `kIDNo`, `kIDCancel`); `kIDCancel` off the main task.
int AskToSaveScore(const char* questionKey);

// Deletes the current page (asks "MGS_delpage" unless forced; the only page: the whole score).
void DeleteCurrentPage(bool forced);

// Frees all streams and puts the start-up state of the document and its pages back (tests).
void ResetScoreDocumentForTests();

// NIFF export: a score document written as a NIFF 6b file (niff_storage.h) in four passes: the
// bar index, the strings pass (every text to be written, in writing order, with its place in the
// string table), the set-up section (chunk-length table, information, one part per staff, the
// string table) and the data section (page by page, system by system, staff by staff, the items
// of each staff written by `CGPReaderWriter`).
//
// Global records: none of its own (the storage's current storage lives during an export). Main
// task only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/tchar.h"
#include "score/walk/score_walker.h"

struct ScoreDocument;

// The texts of a NIFF file in writing order with their string-table offsets. Until the table is
// written the offsets are the running sums of (UTF-16 length + 1); afterwards, the byte offsets
// the storage reported.
class NiffStringList {
 public:
  struct Entry {
    std::u16string text;
    int32_t offset = 0;
  };
  void Add(const std::u16string& text);
  // The entry at the cursor, moving the cursor on; null at the end.
  const Entry* Next();
  // The offset of the entry at the cursor; 0 at the end.
  int32_t PeekOffset() const;
  void Rewind() { cursor_ = 0; }
  void SaveCursor() { saved_ = cursor_; }
  void RestoreCursor() { cursor_ = saved_; }
  std::size_t Size() const { return entries_.size(); }
  const std::vector<Entry>& Entries() const { return entries_; }
  // Stores every text into the open string table and takes the offsets it reports; false when a
  // store failed.
  bool WriteTable();

 private:
  std::vector<Entry> entries_;
  int32_t total_ = 0;
  std::size_t cursor_ = 0;
  std::size_t saved_ = 0;
};

// The text a NIFF file holds for a text description: the item's plain text (format codes and
// control characters taken out), a chord symbol's name, a chord grid's six strings, a label's
// text. Empty for a description without text (a chord symbol that is not shown, a dynamic word).
std::u16string NiffTextOf(const CNiffDescriptionText& text, int version);

// The NIFF dynamic code (1-18) of a dynamic text whose plain text is exactly one of the dynamic
// words ("pppp" to "ffff", "sp", "sf", "sfz", "fz", "fp", "cresc", "crescendo", "dim"); 0 for any
// other text, which is written as text.
int NiffDynamicCode(const CNiffDescriptionText& text, int version);

// Writes the open score (or `document`) to `path` as NIFF through a temporary file: true when the
// file was written. A failure shows "ER_exportniff" (the consistency checks) and leaves any file
// at `path` as it was. On success with the open score, the file becomes its NIFF name and title
// (`NoteScoreExportedTo`); the score's own file stays, so a later Save never writes over it.
bool ExportNiff(const TCHAR* path);
bool ExportNiff(const ScoreDocument& document, const TCHAR* path);

// Shows a NIFF store failure in the program's error box (title "MGS_TLerror"); the export goes on.
void RaiseNiffWriterError(const char* message);

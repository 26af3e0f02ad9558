// The score document: the one notation score the program holds, its staff streams, staff
// attributes and names, page table and page metrics.
//
// One global record, `g_ScoreDocument` (score_globals.h), owned by this subsystem and used on the
// main thread only.
// The names other subsystems use for its fields (`g_StaffCount`, `g_ScorePageCount`, ...) are
// references into it. Streams are byte buffers of packed objects (score_object.h); every stream,
// staff or spare, carries the same layout skeleton and ends with 0x90.
//
// The record is plain data with owned stream buffers, so a reader can fill a second instance and
// swap it in only when the whole file was good (`SwapScoreDocument`).
//
// `ResetScoreDocumentForTests` (score_closing.h) frees everything and puts the start-up state back.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"
#include "score/score_document_sizes.h"
#include "score/score_globals.h"

// A growable byte buffer of packed objects.
struct StaffStream {
  uint8_t* bytes = nullptr;
  int32_t capacity = 0;
  int32_t length = 0;  // bytes that hold objects
};

// Per-stream attributes, kept unpacked; packed into 24 bits only in the score file.
struct StaffDescriptor {
  int16_t reservedA = 0;  // bits 0-4
  int16_t reservedB = 0;  // bits 5-9
  int16_t reservedC = 0;  // bits 10-14
  int32_t lineCount = 0;  // bits 18-20
  int16_t reducedSize = 0;
  int16_t baseStaff = 0;
  int16_t tabStaff = 0;
};

struct ScorePageEntry {
  int32_t offsets[kScorePageStartSlots];  // per stream, where the page begins
};

// Identifies a page's data file: number (-1 none), second number (0), unique id (-1 none).
struct ScorePageImage {
  int16_t dataFile = -1;
  int16_t second = 0;
  int32_t uniqueId = -1;
};

struct ScoreDocument {
  uint8_t streamVersion = 5;
  int32_t staffCount = 0;
  StaffStream staves[kScoreStreamCount];
  StaffStream scratch[kScoreStreamCount];
  StaffDescriptor descriptors[kScoreStreamCount];
  TCHAR staffNames[kScoreStreamCount][kStaffNameUnits] = {};
  int32_t pageWidth = 0;     // tenths of a millimetre
  int32_t pageHeight = 0;    // tenths of a millimetre
  int32_t staffHeight = 1;   // reference five-line staff height, tenths of a millimetre (<= 255)
  int32_t widestStaff = 1;   // tenths of a millimetre
  int32_t resolution = 300;  // page pixels per inch
  int32_t pageCount = 0;
  ScorePageEntry pageStarts[kScoreMaxPages] = {};
  int32_t pageIds[kScoreMaxPages];
  int32_t pageSourceIds[kScoreMaxPages];
  ScorePageImage pageImages[kScoreMaxPages];
  int32_t currentPage = 0;  // 1-based; 0 without a score
  uint8_t saved = 1;
  TCHAR path[kScorePathUnits] = {};
  TCHAR name[kScoreNameUnits] = {};

  ScoreDocument();
};

// `g_ScoreDocument` is declared in score_globals.h.

// The document's fields under the names the rest of the program uses.
inline uint8_t& g_ScoreStreamVersion = g_ScoreDocument.streamVersion;
inline int32_t& g_StaffCount = g_ScoreDocument.staffCount;
inline int32_t& g_ScorePageCount = g_ScoreDocument.pageCount;
inline ScorePageEntry (&g_ScorePageStarts)[kScoreMaxPages] = g_ScoreDocument.pageStarts;
inline int32_t (&g_ScorePageIds)[kScoreMaxPages] = g_ScoreDocument.pageIds;
inline int32_t (&g_ScorePageSourceIds)[kScoreMaxPages] = g_ScoreDocument.pageSourceIds;
inline ScorePageImage (&g_ScorePageImages)[kScoreMaxPages] = g_ScoreDocument.pageImages;
inline int32_t& g_ScoreCurrentPage = g_ScoreDocument.currentPage;
inline uint8_t& g_ScoreSaved = g_ScoreDocument.saved;

// The remembered save base names, the current version, the tab-rhythm and edit-lock flags and
// the reports record are declared in score_globals.h.

// ---- Streams ---------------------------------------------------------------------------------

// Makes room for `delta` more bytes behind the used length of staff stream `index` (0..64), or
// gives back -delta bytes of capacity. A stream without a buffer gets exactly `delta` bytes;
// otherwise the buffer becomes used length + delta + 4 bytes unless at least four bytes would
// remain free. The used length is not changed. False (after "MGS_memtask") when the allocation
// fails; the stream keeps its buffer.
bool GrowStaffStream(int index, int32_t delta);
bool GrowScratchStaffStream(int index, int32_t delta);
// Frees a stream's buffer (the used length stays; callers set it to 0).
void FreeStaffStream(int index);
void FreeScratchStaffStream(int index);
// Frees every scratch stream's buffer and sets its used length to 0.
void FreeScratchStaffStreams();
// The same on a stream of any document (readers filling a fresh document).
bool GrowStream(StaffStream& stream, int32_t delta);
void FreeStream(StaffStream& stream);
// Frees every stream of `document`.
void FreeDocumentStreams(ScoreDocument& document);

// Replaces `oldLength` bytes at `offset` of staff stream `index` by `newLength` bytes from
// `bytes`, growing the stream when needed; the page starts of that stream behind `offset` move
// with the bytes. False (the stream unchanged) when the range is not inside the stream or the
// stream cannot grow.
bool ReplaceStaffStreamBytes(int index, int32_t offset, int32_t oldLength, const uint8_t* bytes,
                             int32_t newLength);

// Exchanges the contents of the global document with `other` (stream buffers included).
void SwapScoreDocument(ScoreDocument& other);

// ---- Page and staff sizes --------------------------------------------------------------------

// The page's width and height, tenths of a millimetre.
void SetScorePageSize(int32_t width, int32_t height);
// The reference five-line staff height and the widest staff, tenths of a millimetre.
void SetScoreStaffSizes(int32_t staffHeight, int32_t widestStaff);

// ---- Saved state and work folders ------------------------------------------------------------

// Sets the saved flag and re-titles the score window.
void SetScoreSavedState(int saved);
// Deletes the page work folders under the shared working folder ("TDir", "ScanData", "Transfers").
void CleanWorkFolders();
// Whether tablature staves are printed without their rhythm (the "Print guitar tab rhythm"
// setting turned off).
void SetTabRhythmHidden(bool hidden);
// The descriptor of a staff newly added at `slot`: the defaults with five lines.
void InitNewStaffDescriptor(int slot);
// The name of the staff at `slot`, cut to kStaffNameUnits - 1 units.
void SetScoreStaffName(int slot, const TCHAR* name);
// Moves the name of staff row `from` to row `to` (rows inside the staves; slots are rows + 1);
// the names of the rows between move one row toward `from`.
void MoveScoreStaffName(int from, int to);
// A staff as score creation lays it out: the descriptor at `slot` and its whole name field,
// `kStaffNameUnits` units of `name` copied as they are.
void SetCreatedStaff(int slot, const StaffDescriptor& descriptor, const TCHAR* name);
// Drops the staff end mark (`LayoutMarkStaffEnd`) that closes the stream at `slot`, when it ends
// with one, so that a page can be added behind its last page.
void OpenStaffStreamEnd(int slot);
// Moves the created page out of the scratch streams into the staff streams: each scratch stream
// is closed by a page start mark (`LayoutMarkPageStart`, the caller has made room for it), and its
// bytes go into its staff stream at the last page's start offset, followed by a staff end mark.
// False, after "ER_memrdst" with the stream's index, when a staff stream cannot grow; the streams
// before it have their page.
bool MoveScratchPageIntoStaves();
// Writes the low 16 bits of `value` as a little-endian word at byte `at` of the stream of the
// staff at `slot` (the caller checks that both bytes are inside the stream).
void SetStaffStreamWord(int slot, std::int32_t at, int value);

// Emptying the document with its pages: `EmptyScoreDocument` (score_pages.h). Closing, discarding,
// asking to save and the tests' reset of the whole document: score_closing.h.

// ---- Reports ---------------------------------------------------------------------------------

// The score side's message reports, counted and remembered for tests and tools.
struct ScoreDiagnostics {
  int32_t reportCount = 0;
  char lastKey[48] = {};
};

// Shows the text of `key` (`Msg_Report`) and remembers it in `g_ScoreDiagnostics`.
void ReportScoreMessage(const char* key);
// Shows "MGS_memtask" in the error box and remembers it.
void ReportScoreMemoryError();

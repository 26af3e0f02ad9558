// Pages of the score: the page table kept in step with the page marks of the streams, the current
// page's layout record, the page data files under "TDir", emptying the document with its pages,
// bar and system counting and the "!Index" page index. Switching pages: score_page_switch.h;
// deleting one: score_closing.h.
//
// Page data file (one per page, "TDir/<n/32 as %04x>/Data<n as %04x>" in the shared folder,
// read with a fall-back to "Dir"): header (staff entries | version << 8), the staff entries with
// their line tables, the item count and item boxes, the check id, the item values (float32 in
// version 7), the page size and the page offset. Written as version 7 to a temporary file and
// renamed; read with every count checked against the bytes left (line tables capped at the
// room of an entry, items at 4096, entries beyond 64 read and dropped).
//
// Global records (score_globals.h): `g_PageLayout` (the current page's layout),
// `g_PageTimeSignature`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/text/tchar.h"
#include "score/score_document.h"

inline constexpr int kPageMaxItems = 4096;
inline constexpr int kPageMaxStaffEntries = 64;
inline constexpr int kLineTableLines = 6;
inline constexpr int kLineTablePoints = 1024;
inline constexpr int kPageDataVersion = 7;

// One staff line (one staff of one system) of a page.
struct PageStaffEntry {
  int16_t words[18] = {};  // 0 left, 1 top, 2 right, 3 bottom, 4, 5 system, 6 lines, 7, 8-9 reference
                           // point, 10 top line y, 11 staff kind, 12-15 unused, 16-17 links
  double spacing = 0;      // line spacing in page pixels
  bool hasLineTables = false;
  int32_t secondFlag = 0;
  int16_t lineTables[kLineTableLines][kLineTablePoints] = {};
};

// The layout record of one page.
struct PageLayout {
  int32_t objectBoxes[kPageMaxItems][4] = {};  // left, right, top, bottom (page pixels)
  float itemValues[kPageMaxItems] = {};
  int16_t itemCount = 0;
  int32_t streamCount = 0;
  int32_t resolution = 300;
  int32_t pageWidth = 0, pageHeight = 0;
  int32_t offsetX = 0, offsetY = 0;
  int32_t staffEntryCount = 0;
  PageStaffEntry staffEntries[kPageMaxStaffEntries];
  bool loaded = false;  // the layout describes the current page
};

// Time signature in force at the start of the current page (-1, -1 for none).
struct PageTimeSignature {
  int32_t numerator = -1;
  int32_t denominatorCode = -1;
};

// ---- Page table ------------------------------------------------------------------------------

// Rebuilds `g_ScorePageStarts` and `g_ScorePageCount` from the page marks of all 65 streams of
// the document. False after "ER_pgovld" (more than 399 page breaks).
bool IndexPageBreaks();
bool IndexPageBreaksOf(ScoreDocument& document, const char** errorKey);

// ---- Page data files ---------------------------------------------------------------------------

// The path of data file `number`: under "TDir" (or "Dir" with `inTDir` false) of the shared
// folder. With `createFolder` the subfolder is made when missing.
void PageDataFilePath(TCHAR* out, int number, bool inTDir, bool createFolder);

// Reads the current page's data file into `layout` (the current layout when null).
void LoadScorePageData(PageLayout* layout);
// Parses page data bytes into `layout`; false when they are not a good page data file (the
// layout then holds no entries and no items).
bool ParsePageData(const uint8_t* bytes, size_t length, PageLayout& layout, int32_t* checkId);
// Writes the current page's data file from `layout` (current when null), safely.
bool WritePageData(bool newCheckId, PageLayout* layout);
// The bytes of a page data file for `layout` with `checkId`.
std::vector<uint8_t> EncodePageData(const PageLayout& layout, int32_t checkId, bool withOffset);

// Forgets the current page's layout (no entries, no items, not loaded).
void ClearCurrentPageLayout();
// Makes the layout of a page just built (`work`) the current page's: its `work.itemCount` item
// boxes and values, its first `staffEntryCount` staff entries, `resolution` and the document's
// page size; the layout then describes the current page. Its stream count and offsets stay.
void TakeBuiltPageLayout(const PageLayout& work, int32_t staffEntryCount, int32_t resolution);
// The resolution (page pixels per inch) of the document and of the current page's layout.
void SetScoreResolution(int32_t resolution);
// The number of streams the current page's layout counts.
void SetPageStreamCount(int32_t count);
// Stops the score's playback when it plays or is paused (nothing otherwise): the score is about
// to lose the streams it plays from.
void StopPlayingScore();
// Stops the score's playback, frees every stream and empties the page table, sizes and current
// layout; cleans the work folders and marks the (empty) score saved. The document path and the
// undo ring are kept.
void EmptyScoreDocument();

// (seconds since 1970 << 6) | (processor time in 1/64 s, modulo 64).
int32_t MakeTimeStampId();
// A time-stamp id that no page, page image entry or page-list record of the score uses.
int32_t NewUniquePageId();

// Writes "!Index" (the page list, which this system keeps empty) in the shared folder.
bool WritePageIndexFile();

// ---- Counting -----------------------------------------------------------------------------------

// Sets `g_PageTimeSignature` from the last time signature in force before the current page.
void FindPageStartTimeSignature();

// From the start of page `pageIndex` (0-based) in `stream` up to `endOffset`: the system ends
// passed and the bars since the last one.
void CountBarsTo(int pageIndex, int stream, int32_t endOffset, int32_t* bars, int32_t* systems);
// The number of the bar at `endOffset` of `stream` (pickups, repeats, bar rests and empty
// systems counted as the score shows them).
int32_t CountBarNumber(int stream, int32_t endOffset);
// The bars of the whole of `stream` as a reader counts them: an opening pickup bar is a bar
// although the numbering leaves it out. 0 for an empty stream.
int32_t CountScoreBars(int stream);

// ---- Page helpers for drawing and editing -----------------------------------------------------------

// True when the stream of page staff `n` (the n-th staff row drawn on the current page) holds only
// layout marks before the current page's start, and no earlier row of the page shows that stream:
// the staff appears for the first time here.
bool IsStaffEmptyOnPage(int n);
// IsStaffEmptyOnPage for row `n` and for every neighbouring row of its instrument group (the
// staves that share one instrument, asked of score drawing through the engine hooks).
bool IsStaffGroupNewOnPage(int n, const PageLayout* layout);
// The item-table index of the object at (`stream`, `offset`) on `page`, -1 when none. The current
// page layout switches to `page` first when it is another (loading its data and measuring it);
// a page outside 1 to the page count gives -1.
int FindItemOnPage(int page, int stream, int32_t offset, const PageLayout* layout);
// The y (page pixels, y down) of staff line `line` of staff entry `entry` at x: from the entry's
// line tables when it has them, else spread evenly between its top and bottom. 0 for an entry
// that does not exist.
int StaffLineY(int entry, int line, int x);
int StaffLineYAt(int entry, int x);
// The working copy of the current page's staff entries that drawing reads (`g_PageGeometryCopy`):
// copied from the current page layout, with the page offset added unless `noOffset`.
void RefreshPageGeometryCopy(bool noOffset);
// The page's image scale in per cent: 2400 / (the reference staff height in page pixels), so that
// a five-line staff of the reference height spans the drawing's 24 document units (four spaces of
// 6); 100 for a page without staff entries. Page pixels times this / 100 are document units.
double PageImageScale(const PageLayout& layout);
// The page list is always empty in this system: no record has an image.
bool PageHasImage(int recordIndex);

// The working copy of the current page's staff entries (words only).
struct PageGeometryCopy {
  int16_t words[kPageMaxStaffEntries][18] = {};
  int32_t count = 0;
};

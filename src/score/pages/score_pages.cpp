// The page table, the current page's layout and data files, the page index, emptying the
// document with its pages, and page-start time signatures and bar counting.
#include "score/pages/score_pages.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/null_events.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "score/files/score_file.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/walk/score_walk.h"

// Maintains the page structure of the score and derives musical counts from it. IndexPageBreaksOf
// scans the streams for page marks and records where each page starts in each stream;
// FindPageStartTimeSignature, CountBarsTo and MoveScratchPageIntoStaves use those offsets, so they
// depend on an index that matches the streams. The current page's layout is a separate record that
// is cleared, filled and then marked as loaded. Counting goes through WalkObjects, which visits
// objects in stream order up to a limit.
PageLayout g_PageLayout;
PageTimeSignature g_PageTimeSignature;

bool IndexPageBreaksOf(ScoreDocument& doc, const char** errorKey) {
  doc.pageCount = 1;
  for (int i = 0; i < kScoreStreamCount; ++i) {
    doc.pageStarts[0].offsets[i] = 0;
    const StaffStream& s = doc.staves[i];
    const size_t length = static_cast<size_t>(s.length);
    int page = 0;
    ForEachScoreObject(s.bytes, length, doc.streamVersion, 0, [&](size_t at, const uint8_t* object, int n) {
      const size_t next = at + static_cast<size_t>(n);
      // The page starts behind its mark: a one-byte mark at 40 gives offset 41. A page mark
      // directly before the staff end closes the last page and opens no new one.
      if (object[0] == LayoutMarkPageStart && !(next < length && s.bytes[next] == LayoutMarkStaffEnd)) {
        ++page;
        // Returning false ends just this stream's walk, so the limit is tested again below to fail
        // the whole call. By then the document's index is partly rewritten.
        if (page > kScorePageBreakLimit) return false;
        doc.pageStarts[page].offsets[i] = static_cast<int32_t>(next);
        // The stream with the most breaks sets the page count.
        doc.pageCount = std::max(doc.pageCount, page + 1);
      }
      return true;
    });
    if (page > kScorePageBreakLimit) {
      if (errorKey != nullptr) *errorKey = "ER_pgovld";
      return false;
    }
  }
  return true;
}

bool IndexPageBreaks() {
  const char* key = nullptr;
  if (IndexPageBreaksOf(g_ScoreDocument, &key)) return true;
  ReportScoreMessage(key);
  return false;
}

void ClearCurrentPageLayout() {
  // With both counts at zero the old boxes and entries are out of use, so they need not be wiped.
  g_PageLayout.itemCount = 0;
  g_PageLayout.staffEntryCount = 0;
  g_PageLayout.loaded = false;
  g_PageLayout.offsetX = 0;
  g_PageLayout.offsetY = 0;
}

void TakeBuiltPageLayout(const PageLayout& work, int32_t staffEntryCount, int32_t resolution) {
  const int32_t boxes = work.itemCount;
  // Copies just the entries in use. Both counts are taken as given, so the caller must keep them
  // within the tables.
  std::memcpy(g_PageLayout.objectBoxes, work.objectBoxes, sizeof g_PageLayout.objectBoxes[0] * boxes);
  std::memcpy(g_PageLayout.itemValues, work.itemValues, sizeof g_PageLayout.itemValues[0] * boxes);
  g_PageLayout.itemCount = static_cast<int16_t>(boxes);
  g_PageLayout.staffEntryCount = staffEntryCount;
  for (int32_t i = 0; i < staffEntryCount; ++i) g_PageLayout.staffEntries[i] = work.staffEntries[i];
  g_PageLayout.resolution = resolution;
  // The page size comes from the document, not from the working layout.
  g_PageLayout.pageWidth = g_ScoreDocument.pageWidth;
  g_PageLayout.pageHeight = g_ScoreDocument.pageHeight;
  g_PageLayout.loaded = true;
}

void SetScoreResolution(int32_t resolution) {
  // The layout and the document each hold the resolution; setting them together keeps them equal.
  g_PageLayout.resolution = resolution;
  g_ScoreDocument.resolution = resolution;
}

void SetPageStreamCount(int32_t count) { g_PageLayout.streamCount = count; }

void StopPlayingScore() {
  // Its follow display would otherwise turn the pages of whatever score comes next.
  if (g_Hooks.isScorePlaying(true)) g_Hooks.stopScorePlayback();
}

void EmptyScoreDocument() {
  // Playback stops before the streams it may be reading are freed.
  StopPlayingScore();
  g_ScoreEditLocked = true;
  for (int i = 0; i < kScoreStreamCount; ++i) {
    FreeStaffStream(i);
    g_ScoreDocument.staves[i].length = 0;
  }
  std::fill(std::begin(g_ScorePageIds), std::end(g_ScorePageIds), -1);
  g_StaffCount = 0;
  g_ScoreCurrentPage = 0;
  g_ScorePageCount = 0;
  g_ScoreDocument.pageWidth = 0;
  g_ScoreDocument.pageHeight = 0;
  g_ScoreDocument.staffHeight = 1;
  g_ScoreDocument.widestStaff = 1;
  ClearCurrentPageLayout();
  g_Hooks.requestScoreRelayout();
  CleanWorkFolders();
  SetScoreSavedState(1);
  // With the staff count already at zero this just resets the page's time signature.
  FindPageStartTimeSignature();
}

// ---- Ids ------------------------------------------------------------------------------------------

int32_t MakeTimeStampId() {
  const auto seconds = static_cast<uint32_t>(std::time(nullptr));
  const auto ticks = static_cast<uint32_t>(static_cast<double>(std::clock()) * 64.0 / CLOCKS_PER_SEC);
  // The low six bits hold 64ths of a second, the rest the seconds: 1000 seconds and 130 ticks give
  // 64000 + 2 = 64002.
  return static_cast<int32_t>((seconds << 6) | (ticks % 64));
}

int32_t NewUniquePageId() {
  // Two requests within one tick get the same id, so the loop repeats until time has moved on to a
  // free one.
  for (;;) {
    const int32_t id = MakeTimeStampId();
    bool used = false;
    for (int p = 0; p < kScoreMaxPages && !used; ++p) {
      used = g_ScorePageIds[p] == id || g_ScorePageImages[p].uniqueId == id || g_ScorePageSourceIds[p] == id;
    }
    if (!used) return id;
  }
}

bool WritePageIndexFile() {
  // The page list is empty in this system: the header and no records.
  const uint8_t bytes[] = {0xFE, 0xFF, 0xFF, 0x0F, 6, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  TCHAR path[kFolderPathUnits];
  File_SharedPath(path, u"!Index");
  return WriteFileReplacing(path, bytes, sizeof bytes);
}

// ---- Counting -------------------------------------------------------------------------------------

namespace {

// Calls `visit(offset, first byte, length)` for each object of `stream` from `from` while the
// object starts at or before `last` (and lies inside the stream); stops when `visit` says false.
template <typename Visit>
void WalkObjects(const StaffStream& s, int32_t from, int32_t last, Visit visit) {
  ForEachScoreObject(s.bytes, static_cast<size_t>(s.length), g_ScoreStreamVersion,
                     static_cast<size_t>(std::max(from, 0)), [&](size_t at, const uint8_t* object, int) {
                       // `last` is inclusive and compared as signed 64-bit: -1 visits nothing,
                       // where an unsigned comparison would visit everything. INT32_MAX means up
                       // to the stream's end.
                       return static_cast<int64_t>(at) <= last && visit(at, object);
                     });
}

}  // namespace

void FindPageStartTimeSignature() {
  g_PageTimeSignature = PageTimeSignature();
  // The first page has nothing before it, and the search below starts at slot 1, so it needs at
  // least two staves.
  if (g_StaffCount < 2 || g_ScoreCurrentPage < 2) return;
  int bestSystem = -1;
  int bestPosition = -1;
  for (int i = 1; i < g_StaffCount && i < kScoreStreamCount; ++i) {
    const int32_t pageStart = g_ScorePageStarts[g_ScoreCurrentPage - 1].offsets[i];
    int system = 0;
    int position = 0;
    WalkObjects(g_ScoreDocument.staves[i], 0, pageStart - 1, [&](size_t, const uint8_t* o) {
      const ScoreObjectKind kind = ScoreObjectKindOf(o[0]);
      if (o[0] == LayoutMarkSystemEnd) {
        ++system;
        position = 0;
      } else if (kind == ScoreObjectKind::kBarLine && (o[0] & 0x50) == 0) {
        ++position;
      } else if (kind == ScoreObjectKind::kTimeSignature && (o[1] & 0x80) == 0) {
        // Staves are compared by system, then by bar lines passed within it. A signature in system
        // 3 beats one after five bar lines in system 2; on a tie the one found later wins.
        if (system > bestSystem || (system == bestSystem && position >= bestPosition)) {
          bestSystem = system;
          bestPosition = position;
          g_PageTimeSignature.numerator = o[0] >> 3;
          g_PageTimeSignature.denominatorCode = o[1] & 7;
        }
      }
      return true;
    });
  }
}

// Bars restart at each system end, so the result is the number of full systems and the bars in the
// last, unfinished one. A rest of 4 bars adds 3 and the bar line behind it the fourth.
void CountBarsTo(int pageIndex, int stream, int32_t endOffset, int32_t* bars, int32_t* systems) {
  *bars = 0;
  *systems = 0;
  if (stream < 0 || stream >= kScoreStreamCount || pageIndex < 0 || pageIndex >= kScoreMaxPages) return;
  WalkObjects(g_ScoreDocument.staves[stream], g_ScorePageStarts[pageIndex].offsets[stream], endOffset - 1,
              [&](size_t, const uint8_t* o) {
                if (o[0] == LayoutMarkSystemEnd) {
                  ++*systems;
                  *bars = 0;
                } else if (IsBarLineObject(o[0])) {
                  ++*bars;
                } else if (ScoreObjectKindOf(o[0]) == ScoreObjectKind::kRest && IsBarRest(o)) {
                  *bars += BarRestCount(o) - 1;
                }
                return true;
              });
}

namespace {

// The bar-counting state of one system of one staff.
struct SystemBars {
  // Starts afresh at each system end, while the running bar total is kept outside it. `pickup`
  // holds from a flagged time signature to the next bar line; `seenNote` is set by rests as well
  // as chords.
  int32_t barLines = 0;
  bool passedBar = false;
  bool seenNote = false;
  bool pickup = false;
};

// Rules for bar lines, pickups and notes. A pickup bar is left out of the numbering; with
// `pickups` it is counted all the same.
void CountObject(const uint8_t* o, SystemBars& system, int32_t& bars, bool pickups) {
  const ScoreObjectKind kind = ScoreObjectKindOf(o[0]);
  if (kind == ScoreObjectKind::kBarLine) {
    if (IsBarLineObject(o[0])) {
      if ((!system.pickup || pickups) && o[0] != kBarCodaGap) {
        const bool startRepeat = o[0] == kBarStartRepeat;
        // A start repeat at the head of a system, before any note or bar line, ends no bar. Start
        // repeat, note, bar line, note, bar line therefore counts 2.
        if (!startRepeat || system.passedBar || system.seenNote) ++bars;
      }
      ++system.barLines;
      system.passedBar = true;
    }
    // The pickup ends at any object of the bar line kind, including those that are not counted as
    // bar lines.
    system.pickup = false;
  } else if (kind == ScoreObjectKind::kTimeSignature) {
    // A pickup is accepted only before the first counted bar and before any bar line of the
    // system. With a pickup and one full bar, the count is 1 without `pickups` and 2 with it.
    if ((o[1] & 0x88) == 0x08 && bars == 0 && system.barLines == 0) system.pickup = true;
  } else if (kind == ScoreObjectKind::kChord || kind == ScoreObjectKind::kRest) {
    system.seenNote = true;
    if (kind == ScoreObjectKind::kRest && IsBarRest(o)) bars += BarRestCount(o) - 1;
  }
}

// The bars of `stream` that end before `endOffset`.
int32_t CountBars(int stream, int32_t endOffset, bool pickups) {
  int32_t bars = 0;
  SystemBars system;
  // The limit is inclusive: an object starting at `endOffset` is visited too, whereas CountBarsTo
  // passes `endOffset - 1`.
  WalkObjects(g_ScoreDocument.staves[stream], 0, endOffset, [&](size_t at, const uint8_t* o) {
    if (o[0] == LayoutMarkSystemEnd) {
      int other = 0;
      int32_t copyStart = 0;
      // A staff without bar lines in this system borrows them from another staff, using a separate
      // state so that staff's notes and pickup do not mix with its own. This happens at the system
      // end, so a system cut off by `endOffset` borrows nothing.
      if (!system.passedBar &&
          FindBarOnOtherStaff(g_ScoreDocument, stream, static_cast<int32_t>(at), &other, &copyStart)) {
        SystemBars copy;
        WalkObjects(g_ScoreDocument.staves[other], copyStart, INT32_MAX, [&](size_t, const uint8_t* c) {
          if (c[0] == LayoutMarkSystemEnd) return false;
          CountObject(c, copy, bars, pickups);
          return true;
        });
      }
      system = SystemBars();
      return true;
    }
    CountObject(o, system, bars, pickups);
    return true;
  });
  return bars;
}

}  // namespace

int32_t CountBarNumber(int stream, int32_t endOffset) {
  if (stream < 0 || stream >= kScoreStreamCount) return 1;
  // Four bars ended gives bar number 5. A pickup is left out, so the first full bar after it is
  // still number 1.
  return CountBars(stream, endOffset, false) + 1;
}

int32_t CountScoreBars(int stream) {
  if (stream < 0 || stream >= kScoreStreamCount || g_ScoreDocument.staves[stream].length <= 0) return 0;
  // Unlike the bar number, the total includes a pickup bar. The last byte's offset is the limit,
  // so the whole stream is walked.
  return CountBars(stream, g_ScoreDocument.staves[stream].length - 1, true);
}

// ---- Score creation's page streams (score_document.h) ----------------------------------------

void OpenStaffStreamEnd(int slot) {
  StaffStream& stream = g_ScoreDocument.staves[slot];
  // Drops the end mark by shortening the stream, so that a page can be added behind the existing
  // ones; MoveScratchPageIntoStaves writes a new mark.
  if (stream.length > 0 && stream.bytes[stream.length - 1] == LayoutMarkStaffEnd) --stream.length;
}

bool MoveScratchPageIntoStaves() {
  for (int k = 0; k < kScoreStreamCount; ++k) {
    StaffStream& s = g_ScoreDocument.scratch[k];
    // Closes the page in every scratch stream first, so the mark is part of the length copied
    // below. Each scratch buffer needs one free byte.
    s.bytes[s.length++] = LayoutMarkPageStart;
  }
  for (int k = 0; k < kScoreStreamCount; ++k) {
    StaffStream& scratch = g_ScoreDocument.scratch[k];
    StaffStream& stream = g_ScoreDocument.staves[k];
    const int32_t n = scratch.length;
    // The page goes in at the start of the last indexed page, so at least one page must exist. The
    // page starts are not updated here.
    const int32_t p = std::min(g_ScorePageStarts[g_ScorePageCount - 1].offsets[k], stream.length);
    // The extra 128 bytes also cover the end mark. If growing fails, the slots before `k` already
    // hold the new page.
    if (!GrowStaffStream(k, n + 128)) {
      Msg_Report(0, "ER_memrdst", k);
      return false;
    }
    // Pages are added at the end during creation, so nothing behind the page moves.
    std::memmove(stream.bytes + p + n, stream.bytes + p, static_cast<size_t>(stream.length - p));
    std::memcpy(stream.bytes + p, scratch.bytes, static_cast<size_t>(n));
    // A stream of 500 bytes taking a page of 60 becomes 560, then 561 with the end mark.
    stream.length += n;
    stream.bytes[stream.length++] = LayoutMarkStaffEnd;
  }
  return true;
}

// The page table, page switching, page deletion, the page index and page-start time signatures.
#include "score/score_pages.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/engine_hooks.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/null_events.h"
#include "platform/platform_globals.h"
#include "platform/tasks.h"
#include "platform/text.h"
#include "score/score_backup.h"
#include "score/score_file.h"
#include "score/score_object.h"
#include "score/score_walk.h"

// Finds where each page begins in the staff streams, and switches, deletes and counts by those
// offsets. `IndexPageBreaksOf` rebuilds the offsets from the page marks, so it must run again
// after bytes move, as it does in `DeleteCurrentPage`. A page switch clears the page layout, loads
// the page's data, looks up the time signature in force at its start and has the view laid out
// again; a fast switch leaves the loading to a null-event handler. Bar counts are not stored: each
// is found by walking a stream from a page start or from its beginning.
PageLayout g_PageLayout;
PageTimeSignature g_PageTimeSignature;
int32_t g_ScoreKeyRepeatSetting = 0;

// The page count is the largest found in the streams, and at least 1. Too many page marks give
// false, with the message key in `errorKey` unless that is null; the offsets written up to then
// stay changed.
bool IndexPageBreaksOf(ScoreDocument& doc, const char** errorKey) {
  doc.pageCount = 1;
  for (int i = 0; i < kScoreStreamCount; ++i) {
    doc.pageStarts[0].offsets[i] = 0;
    const StaffStream& s = doc.staves[i];
    const size_t length = static_cast<size_t>(s.length);
    int page = 0;
    ForEachScoreObject(s.bytes, length, doc.streamVersion, 0, [&](size_t at, const uint8_t* object, int n) {
      const size_t next = at + static_cast<size_t>(n);
      // A page mark directly before the 0x90 end mark opens no page. `DeleteCurrentPage` relies on
      // this when it removes the last page and leaves the mark before it standing.
      if (object[0] == LayoutMarkPageStart && !(next < length && s.bytes[next] == LayoutMarkStaffEnd)) {
        ++page;
        // The limit is tested before the write, so `page` stays a valid index for `pageStarts`.
        // Returning false only ends this walk; the test after it reports the error.
        if (page > kScorePageBreakLimit) return false;
        doc.pageStarts[page].offsets[i] = static_cast<int32_t>(next);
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

// Only the counts are reset, not the entries behind them. `loaded` must become false, because
// `DeferredPageSwitch` loads the page only then.
void ClearCurrentPageLayout() {
  g_PageLayout.itemCount = 0;
  g_PageLayout.staffEntryCount = 0;
  g_PageLayout.loaded = false;
  g_PageLayout.offsetX = 0;
  g_PageLayout.offsetY = 0;
}

namespace {

int32_t g_FastSwitchTime = 0;
bool g_DeferredSwitchRegistered = false;

// The rest of a fast page switch, once the page keys have rested for a while: the page's data
// and the view of it.
bool DeferredPageSwitch(NullEventBlock*, int64_t) {
  // A higher setting shortens the wait: 0 gives 15 centiseconds, 20 gives 10, and from 40 on it
  // stays at 5.
  const int32_t restCentiseconds = std::max(5, 15 - g_ScoreKeyRepeatSetting / 4);
  if (Time_Centiseconds() - g_FastSwitchTime < restCentiseconds) return true;
  Event_DeregisterHandler(kNullEventKind, g_NullEventWildcardWindow, g_NullEventWildcardIcon,
                          DeferredPageSwitch);
  g_DeferredSwitchRegistered = false;
  // The page may have been loaded by another path while the handler waited, so it is not loaded
  // twice.
  if (!g_PageLayout.loaded) LoadScorePageData(nullptr);
  FindPageStartTimeSignature();
  g_EngineHooks.relayoutScoreView(0, true);
  return true;
}

}  // namespace

// Pages count from 1 here, while the page tables count from 0. False means that nothing changed:
// there is no score, or the clamped page is already the current one.
bool GoToScorePage(int page, bool skipPageData, bool resetView, bool fast) {
  (void)resetView;
  if (g_ScorePageCount == 0) return false;
  page = std::clamp(page, 1, static_cast<int>(g_ScorePageCount));
  if (page == g_ScoreCurrentPage) return false;
  if (fast) {
    // Page keys held down: only the page number changes now; the page is loaded once they rest.
    g_ScoreCurrentPage = page;
    ClearCurrentPageLayout();
    g_EngineHooks.requestScoreRelayout();
    // Holding a page key down calls this repeatedly, but one registration is enough; the later
    // calls only restart the waiting time below.
    if (!g_DeferredSwitchRegistered) {
      g_DeferredSwitchRegistered = Event_RegisterHandler(kNullEventKind, g_NullEventWildcardWindow,
                                                         g_NullEventWildcardIcon, DeferredPageSwitch);
    }
    g_FastSwitchTime = Time_Centiseconds();
    return true;
  }
  // The pending save has to run before the page number and layout change, while both still
  // describe the page being left.
  if (g_ScoreBackupPending != 0) AutoSaveScore(true, skipPageData);
  g_ScoreCurrentPage = page;
  ClearCurrentPageLayout();
  LoadScorePageData(nullptr);
  g_EngineHooks.requestScoreRelayout();
  FindPageStartTimeSignature();
  g_EngineHooks.relayoutScoreView(0, true);
  return true;
}

void ResetScorePagesForTests() {
  if (g_DeferredSwitchRegistered) {
    Event_DeregisterHandler(kNullEventKind, g_NullEventWildcardWindow, g_NullEventWildcardIcon,
                            DeferredPageSwitch);
  }
  g_DeferredSwitchRegistered = false;
  g_FastSwitchTime = 0;
  g_ScoreKeyRepeatSetting = 0;
  ClearCurrentPageLayout();
  g_PageTimeSignature = PageTimeSignature();
}

// ---- Ids ------------------------------------------------------------------------------------------

int32_t MakeTimeStampId() {
  // The low 6 bits hold 1/64 seconds of `clock` time, the rest the seconds: 100 seconds and a
  // clock of 1.5 s (96 ticks, 32 after the remainder) give 6400 + 32 = 6432. The top 6 bits of the
  // seconds are shifted out, so values can recur after 2^26 seconds.
  const auto seconds = static_cast<uint32_t>(std::time(nullptr));
  const auto ticks = static_cast<uint32_t>(static_cast<double>(std::clock()) * 64.0 / CLOCKS_PER_SEC);
  return static_cast<int32_t>((seconds << 6) | (ticks % 64));
}

// Tries again until the time stamp differs from every id in the three tables, so a second call
// within the same tick spins until the clock moves on. All slots are compared, not just those
// below the page count.
int32_t NewUniquePageId() {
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

// ---- Deleting a page ----------------------------------------------------------------------------

void DeleteCurrentPage(bool forced) {
  if (g_ScorePageCount == 0 || g_ScoreCurrentPage < 1) return;
  // Without `forced` the only page is not cut out; the whole score goes through `DiscardScore`.
  // With more pages, any answer but 1 leaves everything as it was.
  if (!forced) {
    if (g_ScorePageCount == 1) {
      DiscardScore(nullptr, true, true);
      return;
    }
    if (AskQuestionByKey("MGS_delpage") != 1) return;
  }
  const int page = g_ScoreCurrentPage - 1;
  const ScorePageImage image = g_ScorePageImages[page];
  if (image.dataFile >= 0) {
    TCHAR path[kFolderPathUnits];
    PageDataFilePath(path, image.dataFile, true, false);
    if (File_Exists(path)) File_Delete(path);
    const size_t n = Str_Length(path);
    // The 5 units are the four characters of the suffix and its terminating zero.
    if (n + 5 < kFolderPathUnits) {
      static constexpr TCHAR kTif[] = u".tif";
      std::copy(kTif, kTif + 5, path + n);
      if (File_Exists(path)) File_Delete(path);
    }
  }
  if (g_ScorePageCount == 1) {
    // Forced deletion of the only page: the score is emptied.
    EmptyScoreDocument();
    return;
  }
  const bool last = page == g_ScorePageCount - 1;
  for (int i = 0; i < kScoreStreamCount; ++i) {
    StaffStream& s = g_ScoreDocument.staves[i];
    const int32_t start = std::min(g_ScorePageStarts[page].offsets[i], s.length);
    int32_t end = last ? s.length : std::min(g_ScorePageStarts[page + 1].offsets[i], s.length);
    if (end < start) end = start;
    // For an inner page the cut runs up to the next page's start, so the mark that closed the
    // deleted page goes with it.
    std::memmove(s.bytes + start, s.bytes + end, static_cast<size_t>(s.length - end));
    int32_t removed = end - start;
    s.length -= removed;
    // The cut took the end mark too, so it is written again. With length 100 and the last page at
    // 60, 40 bytes go, 0x90 lands at 60, the length becomes 61 and the net removal is 39.
    if (last) {
      // The stream ends directly after the page mark that closed the page before.
      s.bytes[s.length] = LayoutMarkStaffEnd;
      ++s.length;
      --removed;
    }
    if (removed > 0) GrowStaffStream(i, -removed);
  }
  // The id and image tables move down while the page count is still the old one; `IndexPageBreaks`
  // recounts only afterwards.
  for (int p = page; p + 1 < g_ScorePageCount; ++p) {
    g_ScorePageIds[p] = g_ScorePageIds[p + 1];
    g_ScorePageSourceIds[p] = g_ScorePageSourceIds[p + 1];
    g_ScorePageImages[p] = g_ScorePageImages[p + 1];
  }
  g_ScorePageIds[g_ScorePageCount - 1] = -1;
  g_ScorePageSourceIds[g_ScorePageCount - 1] = -1;
  g_ScorePageImages[g_ScorePageCount - 1] = ScorePageImage();
  IndexPageBreaks();
  if (g_ScoreCurrentPage > g_ScorePageCount) g_ScoreCurrentPage = g_ScorePageCount;
  ClearCurrentPageLayout();
  LoadScorePageData(nullptr);
  g_EngineHooks.requestScoreRelayout();
  g_EngineHooks.relayoutScoreView(0, true);
  SetScoreSavedState(0);
  FindPageStartTimeSignature();
}

// ---- Counting -------------------------------------------------------------------------------------

namespace {

// Calls `visit(offset, first byte, length)` for each object of `stream` from `from` while the
// object starts at or before `last` (and lies inside the stream); stops when `visit` says false.
template <typename Visit>
void WalkObjects(const StaffStream& s, int32_t from, int32_t last, Visit visit) {
  ForEachScoreObject(s.bytes, static_cast<size_t>(s.length), g_ScoreStreamVersion,
                     static_cast<size_t>(std::max(from, 0)), [&](size_t at, const uint8_t* object, int) {
                       // `last` is inclusive, so a caller that wants to stop before an offset
                       // passes it less 1. The signed 64-bit comparison makes a `last` of -1 visit
                       // nothing; compared as unsigned, it would let everything through.
                       return static_cast<int64_t>(at) <= last && visit(at, object);
                     });
}

}  // namespace

// Looks through the staves from 1 on for the latest time signature before the current page. Places
// are compared as system, then position within it, since byte offsets of different staves do not
// correspond. On page 1, or without such a signature, the default value stays.
void FindPageStartTimeSignature() {
  g_PageTimeSignature = PageTimeSignature();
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
        // With `>=`, a later signature at the same position replaces the earlier one, and a higher
        // staff wins a tie.
        if (system > bestSystem || (system == bestSystem && position >= bestPosition)) {
          bestSystem = system;
          bestPosition = position;
          // A first byte of 0x23 gives the numerator 4, its low three bits being the kind.
          g_PageTimeSignature.numerator = o[0] >> 3;
          g_PageTimeSignature.denominatorCode = o[1] & 7;
        }
      }
      return true;
    });
  }
}

// Counts from the page's start up to `endOffset`. `bars` starts again at each system end, so it
// covers only the last system reached. A multi-bar rest adds one less than its count because the
// bar line after it adds the last: 8 bars give 7 + 1. Bad indexes leave both results 0.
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
  int32_t barLines = 0;
  bool passedBar = false;
  // Set by rests as well as chords.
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
        // A start repeat at the very beginning of a system closes no bar, so it counts only after
        // a note, rest or bar line.
        if (!startRepeat || system.passedBar || system.seenNote) ++bars;
      }
      ++system.barLines;
      system.passedBar = true;
    }
    // Layout marks end the pickup state too, though they add no bar.
    system.pickup = false;
  } else if (kind == ScoreObjectKind::kTimeSignature) {
    // Bit 3 of byte 1 marks a pickup, but it is heeded only before the first counted bar and the
    // system's first bar line.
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
  WalkObjects(g_ScoreDocument.staves[stream], 0, endOffset, [&](size_t at, const uint8_t* o) {
    if (o[0] == LayoutMarkSystemEnd) {
      int other = 0;
      int32_t copyStart = 0;
      // A staff without a bar line in this system borrows the count from another staff. The copy
      // is walked with its own state but adds to the same `bars`, and stops at its own system end.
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

// The number is one more than the bars counted. After a pickup bar the count is still 0, so the
// first full bar is number 1.
int32_t CountBarNumber(int stream, int32_t endOffset) {
  if (stream < 0 || stream >= kScoreStreamCount) return 1;
  return CountBars(stream, endOffset, false) + 1;
}

int32_t CountScoreBars(int stream) {
  if (stream < 0 || stream >= kScoreStreamCount || g_ScoreDocument.staves[stream].length <= 0) return 0;
  // The last byte is the 0x90 end mark, which adds no bar. Pickups are included here, unlike in
  // `CountBarNumber`.
  return CountBars(stream, g_ScoreDocument.staves[stream].length - 1, true);
}

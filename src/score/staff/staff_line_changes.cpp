// Staff line changes: system sections, moving them, the staff order of a system kept while a
// row changes staff, and the empty-staff test.
#include "score/staff/staff_line_changes.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/platform_globals.h"
#include "platform/windows/windows.h"
#include "score/pages/page_items.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/score_edit_state.h"
#include "score/view/score_view.h"

namespace {

// Moves the music of one staff row into another staff by cutting and pasting bytes of the staff
// streams. ChangeLineStaff finds enough free staves and calls SwapLineStaves from the far end
// inwards; that either exchanges whole stream tails on page 1 or moves one system's section,
// pushing neighbouring rows on. The steps share the page's row list, the current line and the page
// starts, so after bytes have moved, row slots and page starts must be corrected before the next
// step looks anything up.
constexpr int kMaxExchangeRounds = 200;

StaffStream& Stream(int s) { return g_ScoreDocument.staves[s]; }

bool ValidStaff(int s) { return s >= 0 && s < kScoreStreamCount && Stream(s).bytes != nullptr; }

int RowCount() { return std::min(g_ScoreStaffRows.count, kMaxStaffRowsOnPage); }
ScoreStaffRow& Row(int r) { return g_ScoreStaffRows.rows[r]; }
bool ValidRow(int r) { return r >= 0 && r < RowCount(); }

int CurrentSystem() {
  return ValidRow(g_ScoreEditor.currentLine) ? Row(g_ScoreEditor.currentLine).system : -1;
}

// Opens `n` bytes at `at` of stream `s` (the room made) and copies `bytes` there.
void OpenBytes(int s, int32_t at, const uint8_t* bytes, int32_t n) {
  StaffStream& st = Stream(s);
  // The tail moves up before the copy, which would otherwise overwrite it. With `at` 10, `n` 4 and
  // length 30, bytes 10 to 29 go to 14 to 33.
  std::memmove(st.bytes + at + n, st.bytes + at, static_cast<size_t>(st.length - at));
  std::memcpy(st.bytes + at, bytes, static_cast<size_t>(n));
  st.length += n;
}

void CloseBytes(int s, int32_t at, int32_t n) {
  StaffStream& st = Stream(s);
  std::memmove(st.bytes + at, st.bytes + at + n, static_cast<size_t>(st.length - at - n));
  st.length -= n;
}

// Room for `n` more bytes behind the used length of stream `s`, within the editor's limit.
bool RoomFor(int s, int32_t n, const char* failureKey) {
  if (n <= 0) return true;
  if (Stream(s).length > kStaffStreamMaxBytes - n) {
    ReportScoreMessage("ER_stafflong");
    return false;
  }
  if (!GrowStaffStream(s, n)) {
    ReportScoreMessage(failureKey);
    return false;
  }
  return true;
}

// Descriptors and page starts keep their index here: MoveLine swaps the descriptors itself, and
// both callers rebuild the page starts afterwards.
void SwapStreamsAndNames(int a, int b) {
  std::swap(g_ScoreDocument.staves[a], g_ScoreDocument.staves[b]);
  std::swap(g_ScoreDocument.staffNames[a], g_ScoreDocument.staffNames[b]);
}

// One round of the first page's exchange: the tails of `a` and `b` from `system` on change
// places, then the streams and names change index. False when a stream could not grow.
bool ExchangeTails(int a, int b, int system) {
  const int page = g_ScoreCurrentPage;
  const SectionRange sa = FindSystemSection(page, system, a), sb = FindSystemSection(page, system, b);
  // A tail runs to the end of the stream, later pages included. With A 100 bytes long and starting
  // at 40, B 90 long and starting at 50, the tails are 60 and 40, so B grows by 20 and A shrinks.
  const int32_t tailA = Stream(a).length - sa.start, tailB = Stream(b).length - sb.start;
  const int scratchIndex = std::clamp(g_StaffCount, 0, kScoreStreamCount - 1);
  StaffStream& scratch = g_ScoreDocument.scratch[scratchIndex];
  scratch.length = 0;
  if (!GrowScratchStaffStream(scratchIndex, tailB + 15)) {
    ReportScoreMessage("ER_memss");
    return false;
  }
  if (!RoomFor(b, tailA - tailB + 16, "ER_memts") || !RoomFor(a, tailB - tailA + 16, "ER_memts"))
    return false;
  // B's tail is saved first because the next copy overwrites it. In the example B ends up 50 + 60
  // = 110 bytes long and A 40 + 40 = 80.
  std::memcpy(scratch.bytes, Stream(b).bytes + sb.start, static_cast<size_t>(tailB));
  std::memcpy(Stream(b).bytes + sb.start, Stream(a).bytes + sa.start, static_cast<size_t>(tailA));
  Stream(b).length = sb.start + tailA;
  std::memcpy(Stream(a).bytes + sa.start, scratch.bytes, static_cast<size_t>(tailB));
  Stream(a).length = sa.start + tailB;
  SwapStreamsAndNames(a, b);
  // Once the streams have changed index, staff `a` ends in its own tail again but begins with the
  // other staff's head. So rows of earlier systems take the other slot and rows from `system` on
  // keep theirs.
  for (int r = 0; r < RowCount(); ++r) {
    if (Row(r).system >= system) continue;
    if (Row(r).slot == a) {
      Row(r).slot = b;
    } else if (Row(r).slot == b) {
      Row(r).slot = a;
    }
  }
  RebuildStaffPageStarts(a);
  RebuildStaffPageStarts(b);
  return true;
}

// The first row (page order) whose staff is not above the staff of the row before it in the
// same system; -1 when the order holds.
int FirstRowOutOfOrder() {
  for (int r = 1; r < RowCount(); ++r) {
    if (Row(r).system == Row(r - 1).system && Row(r).slot <= Row(r - 1).slot) return r;
  }
  return -1;
}

// Renumbers the rows `first` .. `last` (offsets 1.. from the current line, in `direction`) to
// the staves `b` + k x direction, the farthest row first.
void RenumberRows(int current, int last, int b, int direction, int system) {
  // Starting at the far end vacates a slot before the nearer row needs it. With `b` 5, direction 1
  // and two rows to push, the second goes to 7, then the first to 6, leaving 5 free.
  for (int r = last; r != current; r -= direction) {
    const int k = (r - current) * direction;
    const int target = b + k * direction;
    if (target < 1 || target >= g_StaffCount || Row(r).slot == target) continue;
    MoveSystemSection(Row(r).slot, target,
                      system);  // a failure is reported; the next layout sees the streams
    Row(r).slot = target;
  }
}

// The general move of `SwapLineStaves`; false when it stopped without moving.
bool MoveLine(int a, int b, int system) {
  const int current = g_ScoreEditor.currentLine;
  const int direction = b > a ? 1 : -1;
  if (IsStaffEmpty(b)) g_ScoreDocument.descriptors[b] = g_ScoreDocument.descriptors[a];
  const int neighbour = current + direction;
  const bool crowded = ValidRow(neighbour) && Row(neighbour).system == system &&
                       (direction > 0 ? Row(neighbour).slot <= b : Row(neighbour).slot >= b);
  if (crowded) {
    // Free staves: those between each row's staff and the staff of the row before it (for the
    // neighbour: a), and past the system's last row the staves up to the last (first) staff.
    const int d = (b - a) * direction;
    // Example upwards: `a` 2, `b` 4, rows on staves 2, 3, 4 and 7, so two free staves are needed.
    // Staves 3 and 4 add none, 7 adds 7 - 4 - 1 = 2; `last` is then the row on 4, and 3 and 4 go
    // to 5 and 6.
    int freeStaves = 0, previous = a, r = neighbour, last = -1;
    for (; ValidRow(r) && Row(r).system == system; r += direction) {
      freeStaves += (Row(r).slot - previous) * direction - 1;
      previous = Row(r).slot;
      if (freeStaves >= d) {
        last = r - direction;
        break;
      }
    }
    if (last < 0) {
      // The rows ran out, so `r` stands one past the system's last row. Upwards from staff 4 with
      // g_StaffCount 9, 9 - 1 - 4 = 4 staves remain; downwards staff 1 is the limit.
      freeStaves += direction > 0 ? g_StaffCount - 1 - previous : previous - 1;
      if (freeStaves >= d) last = r - direction;
    }
    if (last >= 0) {
      RenumberRows(current, last, b, direction, system);
    } else {
      // Without enough free staves the neighbour can give way only if its row is empty on this
      // page; otherwise the move is refused before a stream has changed.
      if (!IsStaffEmptyOnPage(neighbour)) {
        ReportScoreMessage(direction > 0 ? "ER_noinstf" : "ER_noinstp");
        return false;
      }
      const int c = a + direction;
      SwapStreamsAndNames(b, c);
      std::swap(g_ScoreDocument.descriptors[b], g_ScoreDocument.descriptors[c]);
      RebuildStaffPageStarts(b);
      RebuildStaffPageStarts(c);
      Row(neighbour).slot += direction;
      RefreshStaffNameLabels();
      SelectLineOfStaff(system, a);
      SwapLineStaves(a, c, true);
      g_ScoreEditor.currentLine = current;
      Window_Invalidate(g_OutputWindow);
      return true;
    }
  }
  RefreshStaffNameLabels();
  MoveSystemSection(a, b, system);
  if (ValidRow(current)) Row(current).slot = b;
  SetScoreSavedState(0);
  return true;
}

}  // namespace

SectionRange FindSystemSection(int page, int system, int staff) {
  SectionRange range;
  if (!ValidStaff(staff)) return range;
  const StaffStream& st = Stream(staff);
  int32_t at = page >= 1 && page <= g_ScorePageCount
                   ? std::clamp(g_ScorePageStarts[page - 1].offsets[staff], 0, st.length)
                   : 0;
  for (int passed = 0; passed < system && at < st.length;) {
    const int n =
        ScoreObjectLengthIn(st.bytes + at, static_cast<size_t>(st.length - at), g_ScoreStreamVersion);
    // A page mark met before enough system ends were counted means the page is too short; jumping
    // to the end selects the fallback range below.
    if (n < 1 || st.bytes[at] == LayoutMarkPageStart) {
      at = st.length;  // the page has no such system
      break;
    }
    if (st.bytes[at] == LayoutMarkSystemEnd) ++passed;
    at += n;
  }
  if (at >= st.length) return {std::max(0, st.length - 1), st.length};
  range.start = at;
  range.end = st.length;
  ForEachScoreObject(st.bytes, static_cast<size_t>(st.length), g_ScoreStreamVersion, static_cast<size_t>(at),
                     [&](size_t offset, const uint8_t* object, int) {
                       // A page mark ends the page's last system when no system end precedes it.
                       if (object[0] != LayoutMarkSystemEnd && object[0] != LayoutMarkPageStart) return true;
                       range.end = static_cast<int32_t>(offset);
                       return false;
                     });
  return range;
}

void RebuildStaffPageStarts(int staff) {
  if (!ValidStaff(staff)) return;
  const StaffStream& st = Stream(staff);
  int page = 0;
  g_ScorePageStarts[0].offsets[staff] = 0;
  ForEachScoreObject(st.bytes, static_cast<size_t>(st.length), g_ScoreStreamVersion, 0,
                     [&](size_t at, const uint8_t* object, int length) {
                       if (object[0] != LayoutMarkPageStart) return true;
                       const size_t next = at + static_cast<size_t>(length);
                       if (next < static_cast<size_t>(st.length) && st.bytes[next] == LayoutMarkStaffEnd)
                         return true;
                       // `page` counts up before the store, so the first mark fills index 1, the
                       // start of page 2. Entries behind the last page found keep their old
                       // values.
                       if (++page >= kScoreMaxPages) return false;
                       g_ScorePageStarts[page].offsets[staff] = static_cast<int32_t>(next);
                       return true;
                     });
}

bool MoveSystemSection(int from, int to, int system) {
  if (!ValidStaff(from) || !ValidStaff(to) || from == to) return false;
  const int page = g_ScoreCurrentPage;
  const SectionRange source = FindSystemSection(page, system, from);
  const int32_t n = source.end - source.start;
  if (n <= 0) return true;
  // Room is settled before anything is written. The section is then copied before it is cut,
  // because the copy reads straight from `from`, and both staves' page starts are corrected by
  // `n`.
  if (!RoomFor(to, n + 16, "ER_memts")) return false;
  const int32_t target = FindSystemSection(page, system, to).start;
  OpenBytes(to, target, Stream(from).bytes + source.start, n);
  ShiftLaterPageStarts(to, n);
  CloseBytes(from, source.start, n);
  ShiftLaterPageStarts(from, -n);
  return true;
}

bool IsStaffEmpty(int staff) {
  if (staff < 1 || staff >= g_StaffCount || !ValidStaff(staff)) return false;
  const StaffStream& st = Stream(staff);
  // Tested byte by byte, without parsing objects: a single byte other than the three marks makes
  // the staff count as used, and a stream of length 0 counts as empty.
  return std::all_of(st.bytes, st.bytes + st.length, [](uint8_t b) {
    return b == LayoutMarkSystemEnd || b == LayoutMarkPageStart || b == LayoutMarkStaffEnd;
  });
}

void RefreshStaffNameLabels() {
  if (Window_IsVisible(g_OutputWindow)) Window_Invalidate(g_OutputWindow);
}

bool IsStaffShownLater(int staff) {
  const int system = CurrentSystem();
  for (int r = g_ScoreEditor.currentLine + 1; ValidRow(r) && system >= 0; ++r) {
    if (Row(r).system == system && Row(r).slot == staff) return true;
  }
  return false;
}

bool IsStaffShownEarlier(int staff) {
  const int system = CurrentSystem();
  for (int r = g_ScoreEditor.currentLine - 1; ValidRow(r) && system >= 0; --r) {
    if (Row(r).system == system && Row(r).slot == staff) return true;
  }
  return false;
}

void SelectLineOfStaff(int system, int staff) {
  for (int r = 0; r < RowCount(); ++r) {
    if (Row(r).system == system && Row(r).slot == staff) {
      g_ScoreEditor.currentLine = r;
      return;
    }
  }
}

void SwapLineStaves(int a, int b, bool repeat) {
  if (a == b || b < 1 || b >= g_StaffCount || !ValidRow(g_ScoreEditor.currentLine)) return;
  const int current = g_ScoreEditor.currentLine;
  const int system = Row(current).system;
  int showing = -1;
  for (int r = 0; r < RowCount(); ++r) {
    if (Row(r).system == system && Row(r).slot == b) showing = r;
  }
  // The exchange needs `b` on show in this system and one of the two rows empty. On page 1 the
  // earlier systems are all on the current page, so their rows can follow the exchanged streams.
  if (g_ScoreCurrentPage == 1 && showing >= 0 &&
      (IsStaffEmptyOnPage(current) || IsStaffEmptyOnPage(showing))) {
    int ra = a, rb = b;
    for (int round = 1;; ++round) {
      if (!ExchangeTails(ra, rb, system)) break;
      // An exchange can upset the order in an earlier system. With slots 1, 4, 3 the row on 3 is
      // out of order, so the next round exchanges 3 with 4 + 1 = 5, or with 4 when 5 is not in
      // use.
      const int k = FirstRowOutOfOrder();
      if (k < 0) break;
      if (round >= kMaxExchangeRounds) {
        ReportScoreMessage("ER_badshft");
        break;
      }
      ra = Row(k).slot;
      rb = Row(k - 1).slot + 1 < g_StaffCount ? Row(k - 1).slot + 1 : Row(k - 1).slot;
    }
    SetScoreSavedState(0);
  } else if (!MoveLine(a, b, system)) {
    return;
  }
  if (repeat) g_ScoreStaffRows.count = 0;
  if (Window_IsVisible(g_OutputWindow)) Window_Invalidate(g_OutputWindow);
}

void ChangeLineStaff(int from, int to) {
  if (from != to && from >= 1 && to >= 1 && from < g_StaffCount && to < g_StaffCount &&
      ValidRow(g_ScoreEditor.currentLine)) {
    const int direction = to > from ? 1 : -1;
    const int system = CurrentSystem();
    const int current = g_ScoreEditor.currentLine;
    auto shown = [&](int staff) {
      return direction > 0 ? IsStaffShownLater(staff) : IsStaffShownEarlier(staff);
    };
    // Counts staves not shown until there are enough to absorb the shift. From 2 to 4 with 3 and 5
    // shown later, 4 and 6 are free, so `farthest` is 6. With too few it stays -1 and no row
    // moves.
    int farthest = -1, count = 0;
    for (int staff = from + direction; staff >= 1 && staff < g_StaffCount; staff += direction) {
      if (shown(staff)) continue;
      if (++count == (to - from) * direction) {
        farthest = staff;
        break;
      }
    }
    for (int j = farthest; farthest >= 0 && j != from; j -= direction) {
      if (shown(j)) continue;
      // `l` walks back to the nearest row that has to move into `j`. In the example 5 goes to 6, 3
      // to 5 and lastly 2 to 4, so a row enters a staff already vacated.
      int l = j - direction;
      while (l != from && !shown(l)) l -= direction;
      SelectLineOfStaff(system, l);
      SwapLineStaves(l, j, false);
      // SelectLineOfStaff moved the current line, and `shown` searches from it, so it is put back
      // before the next step.
      g_ScoreEditor.currentLine = current;
      if (l == from) break;
    }
  }
  g_ScoreStaffRows.count = 0;
  SetHoveredStaffRow(-1);
  RebuildObjectBoxes();
  WritePageData(false, nullptr);
  Window_Invalidate(g_OutputWindow);
}

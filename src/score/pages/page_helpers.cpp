// Page helpers that drawing and editing ask of the current page: whether a staff appears for the
// first time on it, the item of an object, the y of a staff line from the line tables, the
// working copy of the page's staff entries and the page-list image flag.
#include <algorithm>
#include <cmath>

#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "score/pages/score_page_switch.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/view/score_view.h"

// Answers questions about the current page from shared records: staff rows, page starts and stream
// bytes decide whether a staff is new, and the layout's staff entries give line positions. Not
// every call is a plain read: FindItemOnPage may switch and measure the page, and
// RefreshPageGeometryCopy overwrites `g_PageGeometryCopy`.
PageGeometryCopy g_PageGeometryCopy;

namespace {

int RowSlot(int n) {
  if (n < 0 || n >= g_ScoreStaffRows.count) return -1;
  return g_ScoreStaffRows.rows[n].slot;
}

}  // namespace

bool IsStaffEmptyOnPage(int n) {
  const int slot = RowSlot(n);
  if (slot < 0 || slot >= kScoreStreamCount) return false;
  // Rows can share a slot; the topmost of them stands for the stream, so a lower one is not new.
  for (int k = 0; k < n; ++k) {
    if (RowSlot(k) == slot) return false;
  }
  const int page = g_ScoreCurrentPage;
  if (page < 1 || page > g_ScorePageCount) return false;
  const StaffStream& stream = g_ScoreDocument.staves[slot];
  const int32_t start = std::clamp(g_ScorePageStarts[page - 1].offsets[slot], 0, stream.length);
  // Layout marks before the page do not count as an appearance. With a start offset of 0 nothing
  // is tested and the staff is new.
  for (int32_t at = 0; at < start; ++at) {
    if (!IsLayoutMark(stream.bytes[at])) return false;
  }
  return true;
}

bool IsStaffGroupNewOnPage(int n, const PageLayout*) {
  if (!IsStaffEmptyOnPage(n)) return false;
  // Rows joined to this one above and below are tested too: one that appeared earlier makes the
  // whole group old.
  for (int k = n - 1; k >= 0 && g_Hooks.isMultiStaffInstrument(k); --k) {
    if (!IsStaffEmptyOnPage(k)) return false;
  }
  for (int k = n + 1; k < g_ScoreStaffRows.count && g_Hooks.isMultiStaffInstrument(k); ++k) {
    if (!IsStaffEmptyOnPage(k)) return false;
  }
  return true;
}

int FindItemOnPage(int page, int stream, int32_t offset, const PageLayout* layout) {
  if (page < 1 || page > g_ScorePageCount) return -1;
  // For the live layout another page is made current and measured first, because the item table
  // describes the current page.
  if ((layout == nullptr || layout == &g_PageLayout) && page != g_ScoreCurrentPage) {
    GoToScorePage(page, false, false, false);
    g_Hooks.measureScorePage();
  }
  if (page != g_ScoreCurrentPage) return -1;
  for (int i = 0; i < g_ScorePageBoxes.count; ++i) {
    const ObjectBox& box = g_ScorePageBoxes.boxes[i];
    if (box.staffSlot == stream && box.offset == offset) return i;
  }
  return -1;
}

int StaffLineY(int entry, int line, int x) {
  if (entry < 0 || entry >= std::min(g_PageLayout.staffEntryCount, kPageMaxStaffEntries)) return 0;
  const PageStaffEntry& e = g_PageLayout.staffEntries[entry];
  const int left = e.words[0], top = e.words[1], right = e.words[2], bottom = e.words[3];
  const int lines = e.words[6];
  if (e.hasLineTables && line >= 0 && line < std::min(lines, kLineTableLines) && right > left) {
    const double step = (right - left) / static_cast<double>(kLineTablePoints);
    // Rounds to the nearest table point; an x outside the staff takes the first or last one. Table
    // values are relative to the staff's top.
    const int index = std::clamp(static_cast<int>((x - left) / step + 0.5), 0, kLineTablePoints - 1);
    return e.lineTables[line][index] + top;
  }
  if (lines <= 0) return top;
  return top + static_cast<int>(std::lround(static_cast<double>(bottom - top) / lines * line));
}

int StaffLineYAt(int entry, int x) { return StaffLineY(entry, 0, x); }

void RefreshPageGeometryCopy(bool noOffset) {
  const int count = std::clamp(g_PageLayout.staffEntryCount, 0, kPageMaxStaffEntries);
  g_PageGeometryCopy.count = count;
  for (int i = 0; i < count; ++i) {
    int16_t* w = g_PageGeometryCopy.words[i];
    std::copy(g_PageLayout.staffEntries[i].words, g_PageLayout.staffEntries[i].words + 18, w);
    if (noOffset) continue;
    // AutoPageMargins subtracts its shift from these words and adds it to the offset, so adding
    // the offset here undoes that shift.
    for (int k : {0, 2, 8}) w[k] = static_cast<int16_t>(w[k] + g_PageLayout.offsetX);
    for (int k : {1, 3, 9}) w[k] = static_cast<int16_t>(w[k] + g_PageLayout.offsetY);
  }
}

double PageImageScale(const PageLayout& layout) {
  const double r = layout.resolution > 0 ? layout.resolution : 300;
  const double staffPixels = g_ScoreDocument.staffHeight * r / 254;
  if (layout.staffEntryCount <= 0 || staffPixels < 1) return 100;
  // A staff 24 pixels high gives 100. With staffHeight 70 at resolution 300 the staff has 82.7
  // pixels and the result is about 29.
  return 2400 / staffPixels;
}

bool PageHasImage(int) { return false; }

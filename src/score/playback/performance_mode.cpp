// Performance mode: entering and leaving full-screen presentation, the screens of whole systems
// of the current page and stepping through them.
#include "score/playback/performance_mode.h"

#include <algorithm>

#include "platform/drawing/shapes.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/windows/windows.h"
#include "score/pages/score_page_switch.h"
#include "score/pages/score_pages.h"
#include "score/pointer/score_hover.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"
#include "score/view/score_window_state.h"
#include "score/view/score_zoom_state.h"

// Splits the current page's staff rows into screens of whole systems, then zooms and scrolls the
// score window to one of them. Entering saves the page, the zoom and the hidden windows; the fit
// then picks a zoom from the page width and the tallest system, the screen table is built from the
// rows and item boxes, and the chosen screen is centred. The zoom has to be set before the table
// is built, because the window height is converted to document units there. Stepping only moves
// the index, a page change repeats the fit, and leaving restores what was saved.
PerfScreen g_PerfScreens[kMaxPerfScreens];
// Starts at 1 so that index 0 names an entry before the first build; that default entry covers row
// 0 alone.
int32_t g_PerfScreenCount = 1;
int32_t g_PerfScreenIndex = 0;

namespace {

// Half the height of a five-line staff in document units (a reference staff is 24 high).
constexpr int32_t kStaffHalfHeight = 12;
// The largest zoom of a screen.
constexpr double kMaxPerformanceZoom = 1.5;

// What entering saved, and the windows it hid (to be shown again when leaving).
struct PerformanceSaved {
  int32_t page = 0;
  double zoom = 1;
  HWND hidden[6] = {};
};
PerformanceSaved g_Saved;

int StaffCount() { return g_ScoreStaffRows.count; }
int SystemOf(int k) { return g_ScoreStaffRows.rows[k].system; }

// The content size of the score window in window units.
void ContentSize(int32_t* width, int32_t* height) {
  *width = g_ScoreViewFacts.windowContentWidth;
  *height = g_ScoreViewFacts.windowContentHeight;
  if ((*width <= 0 || *height <= 0) && Window_IsReal(g_OutputWindow)) {
    IntRect rect;
    Window_GetContentRect(g_OutputWindow, &rect);
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
  }
}

// The drawn band of page staff k in document units with y downwards.
int32_t DrawnTop(int k) { return -(g_ScoreStaffRows.rows[k].middleY + kStaffHalfHeight); }
// Row y values count upwards, so the sign is turned: middleY -100 gives a band from 88 to 112.
int32_t DrawnBottom(int k) { return -(g_ScoreStaffRows.rows[k].middleY - kStaffHalfHeight); }

// Rebuilds the screen table.
void BuildScreens(int32_t height) {
  const int n = StaffCount();
  int count = 0, a = 0, b = 1;
  const int32_t reach = static_cast<int32_t>(ScreenToDocLength(height));
  while (true) {
    const int32_t top = PageStaffTop(a) - 20;
    const int32_t limit = top + reach;
    // Ends as the first row whose widened bottom plus 20 units of margin no longer fits below the
    // top of row a, or n when all rows fit.
    int i = n;
    for (int k = 0; k < n; ++k) {
      if (PageStaffBottom(k) + 20 >= limit) {
        i = k;
        break;
      }
    }
    // The split is chosen once, from the first screen: the smallest number of parts whose share of
    // rows fits. With 12 rows and i = 5, halves need 6 rows and fail, thirds need 4, so b = 3.
    if (a == 0) {
      b = 8;
      if (i >= n) {
        b = 1;
      } else {
        for (int parts = 2; parts <= 7; ++parts) {
          if (i >= n / parts) {
            b = parts;
            break;
          }
        }
      }
    }
    // Aims at an equal share, moves on while inside a system, then steps back to a system's end.
    // With 12 rows in systems of 3, b = 3 and i = 5, j goes from 4 to 5 and the screen ends at row
    // 2.
    int j = a + n / b;
    while (j < i && j < n && SystemOf(j) == SystemOf(j - 1)) ++j;
    int c = a;
    if (j <= a) {
      c = a;
    } else if (j >= n) {
      c = n - 1;
    } else {
      for (int m = j - 1; m >= a; --m) {
        if (SystemOf(m) != SystemOf(m + 1)) {
          c = m;
          break;
        }
      }
    }
    // With no system end found, the whole system of row a is taken even if it is taller than the
    // window. c is never below a, so each round advances and the loop ends.
    if (c == a) {
      while (c + 1 < n && SystemOf(c + 1) == SystemOf(a)) ++c;
    }
    g_PerfScreens[count] = {a, c, top};
    ++count;
    if (count >= kMaxPerfScreens || c + 1 >= n) break;
    a = c + 1;
  }
  g_PerfScreenCount = count;
}

// Scrolls the window so that the current screen's staves are centred.
void ShowCurrentScreen(int32_t width, int32_t height) {
  const PerfScreen& screen = g_PerfScreens[g_PerfScreenIndex];
  int32_t left = 65536, right = -65536;
  for (int k = screen.firstStaff; k <= screen.lastStaff && k < StaffCount(); ++k) {
    left = std::min(left, g_ScoreStaffRows.rows[k].leftX);
    right = std::max(right, g_ScoreStaffRows.rows[k].rightX);
  }
  const int32_t top = DrawnTop(screen.firstStaff);
  const int32_t bottom = DrawnBottom(screen.lastStaff);
  const auto s = [](double n) { return ScaleToScreen(n); };
  const int32_t h = static_cast<int32_t>(s(left) - (width - s(right - left)) / 2);
  // The band counts as 40 units taller at the bottom, so the staves sit 20 document units above
  // the exact centre.
  const int32_t v = static_cast<int32_t>(s(top) - (height - s(bottom + 40 - top)) / 2);
  g_Hooks.setScoreScrollOffsets(h, v);
  Window_Invalidate(g_OutputWindow);
}

}  // namespace

bool IsRowOnPerformanceScreen(int32_t row) {
  const int32_t count = std::min(g_PerfScreenCount, kMaxPerfScreens);
  if (count < 1) return true;
  const PerfScreen& screen = g_PerfScreens[std::clamp(g_PerfScreenIndex, 0, count - 1)];
  return row >= screen.firstStaff && row <= screen.lastStaff;
}

int32_t PageStaffTop(int32_t k) {
  if (k < 0 || k >= StaffCount()) return 0;
  int32_t top = DrawnTop(k);
  for (int i = 0; i < g_ScorePageBoxes.count; ++i) {
    const ObjectBox& b = g_ScorePageBoxes.boxes[i];
    // Boxes with a negative staffRow belong to no single row and widen the band of every row.
    if (b.staffRow == k || b.staffRow < 0) top = std::min<int32_t>(top, b.top);
  }
  return top;
}

int32_t PageStaffBottom(int32_t k) {
  if (k < 0 || k >= StaffCount()) return 0;
  int32_t bottom = DrawnBottom(k);
  for (int i = 0; i < g_ScorePageBoxes.count; ++i) {
    const ObjectBox& b = g_ScorePageBoxes.boxes[i];
    if (b.staffSlot != 0 && (b.staffRow == k || b.staffRow < 0)) bottom = std::max<int32_t>(bottom, b.bottom);
  }
  return bottom;
}

bool ShowPerformanceScreen(int32_t request) {
  const int n = StaffCount();
  // A page without rows gets one placeholder screen and no scrolling; a step request then reports
  // that there is no further screen.
  if (n <= 0) {
    g_PerfScreens[0] = {0, 0, 0};
    g_PerfScreenCount = 1;
    g_PerfScreenIndex = 0;
    return request == 1 || request == -1;
  }
  int32_t width = 0, height = 0;
  ContentSize(&width, &height);
  if (request == 1 || request == -1) {
    BuildScreens(height);
    g_PerfScreenIndex = request == 1 ? 0 : g_PerfScreenCount - 1;
  } else if (request == 2) {
    if (g_PerfScreenIndex >= g_PerfScreenCount - 1) return false;
    ++g_PerfScreenIndex;
  } else if (request == -2) {
    if (g_PerfScreenIndex <= 0) return false;
    --g_PerfScreenIndex;
  }
  ShowCurrentScreen(width, height);
  return true;
}

int FitPerformanceScreen(int32_t direction) {
  UpdateScoreHover(1, 1);
  int32_t width = 0, height = 0;
  ContentSize(&width, &height);
  // Document units per tenth of a millimetre: a reference staff is 24 units high.
  const double d = 24.0 / std::max<int32_t>(1, g_ScoreDocument.staffHeight);
  int32_t tallest = 0;
  for (int k = 0, first = 0; k < StaffCount(); ++k) {
    if (k > 0 && SystemOf(k) != SystemOf(k - 1)) first = k;
    tallest = std::max(tallest, DrawnBottom(k) - DrawnTop(first));
  }
  double zoom = width / (g_ScoreDocument.pageWidth * d + 1);
  // The tighter of width and height wins, with 10 mm of room added to the tallest system. For
  // staffHeight 80, d is 0.3: a page 2100 wide in a window of 1262 allows 1262 / 631 = 2, a system
  // of 720 in a height of 900 allows 900 / 750 = 1.2, so 1.2 is used.
  if (100 * d + tallest != 0) zoom = std::min(zoom, height / (100 * d + tallest));
  zoom = std::min(kMaxPerformanceZoom, zoom);
  if (zoom > 0 && g_Hooks.setScoreZoom) g_Hooks.setScoreZoom(zoom);
  g_Hooks.setScoreScrollOffsets(0, 0);
  SetViewOrigin(0, 0);
  g_Hooks.relayoutScoreView(1, false);
  ShowPerformanceScreen(direction);
  // The offsets are read back after the screen has been scrolled into place; the view origin is
  // their negative.
  int32_t h = 0, v = 0;
  g_Hooks.getScoreScrollOffsets(&h, &v);
  SetViewOrigin(-h, -v);
  return Window_RedrawIfVisible(g_OutputWindow);
}

void PerformancePageChange(int32_t direction) {
  ResetScoreViewState();
  g_Hooks.requestScoreRelayout();
  FindPageStartTimeSignature();
  FitPerformanceScreen(direction);
}

void EnterPerformanceMode() {
  // A second entry would overwrite the saved zoom with the fitted one and lose the list of hidden
  // windows.
  if (g_ScoreViewFacts.performanceMode) return;
  g_ScoreViewFacts.performanceMode = true;
  g_Saved = PerformanceSaved();
  g_Saved.page = g_ScoreCurrentPage;
  SetHoveredStaffRow(-1);
  g_ScoreHover.item = -1;
  g_ScoreCaretState.selectionCount = 0;
  g_ScoreCaretState.caret = -1;
  const HWND windows[] = {g_KeypadWindow, g_ToolWindow1, g_ToolWindow2, g_PageImageWindow, g_ViewPagesWindow};
  int hidden = 0;
  for (HWND window : windows) {
    // The sidebar's lists may live in the main window that holds the score view: it stays.
    if (window == 0 || window == g_WaveWindow || window == g_OutputWindow || !Window_IsVisible(window))
      continue;
    Window_Hide(window);
    g_Saved.hidden[hidden++] = window;
  }
  g_Hooks.setPresentation(true);
  g_Saved.zoom = GetScreenZoom();
  FitPerformanceScreen(1);
}

void LeavePerformanceMode() {
  if (!g_ScoreViewFacts.performanceMode) return;
  g_ScoreViewFacts.performanceMode = false;
  g_Hooks.setPresentation(false);
  for (HWND window : g_Saved.hidden) {
    if (window != 0) Window_Show(window);
  }
  // When the saved page is outside the present page count, the current page stays and only its
  // view is refreshed.
  if (g_ScoreCurrentPage != g_Saved.page && g_Saved.page >= 1 && g_Saved.page <= g_ScorePageCount) {
    GoToScorePage(g_Saved.page, false, true, false);
  } else {
    ResetScoreViewState();
    g_Hooks.requestScoreRelayout();
    FindPageStartTimeSignature();
  }
  SetViewOrigin(0, 0);
  g_Hooks.setScoreScrollOffsets(0, 0);
  if (g_Hooks.setScoreZoom) g_Hooks.setScoreZoom(g_Saved.zoom);
  g_Hooks.relayoutScoreView(1, false);
  Window_Invalidate(g_OutputWindow);
}

void ResetPerformanceModeForTests() {
  for (PerfScreen& screen : g_PerfScreens) screen = PerfScreen();
  g_PerfScreenCount = 1;
  g_PerfScreenIndex = 0;
  // Forgets the hidden windows without showing them again.
  g_Saved = PerformanceSaved();
}

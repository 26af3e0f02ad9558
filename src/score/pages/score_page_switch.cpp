// Switching the current page, at once or once the page keys rest.
#include "score/pages/score_page_switch.h"

#include <algorithm>

#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/tasks/null_events.h"
#include "platform/tasks/tasks.h"
#include "platform/windows/windows.h"
#include "score/files/score_backup.h"
#include "score/files/score_file.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_window_state.h"

int32_t g_ScoreKeyRepeatSetting = 0;

namespace {

int32_t g_FastSwitchTime = 0;
bool g_DeferredSwitchRegistered = false;

// The rest of a fast page switch, once the page keys have rested for a while: the page's data
// and the view of it.
bool DeferredPageSwitch(NullEventBlock*, int64_t) {
  const int32_t restCentiseconds = std::max(5, 15 - g_ScoreKeyRepeatSetting / 4);
  if (Time_Centiseconds() - g_FastSwitchTime < restCentiseconds) return true;
  Event_DeregisterHandler(kNullEventKind, g_NullEventWildcardWindow, g_NullEventWildcardIcon,
                          DeferredPageSwitch);
  g_DeferredSwitchRegistered = false;
  if (!g_PageLayout.loaded) LoadScorePageData(nullptr);
  FindPageStartTimeSignature();
  g_Hooks.relayoutScoreView(0, true);
  UpdatePageNumberDisplay();
  Window_Invalidate(g_OutputWindow);
  return true;
}

}  // namespace

bool GoToScorePage(int page, bool skipPageData, bool resetView, bool fast) {
  if (g_ScorePageCount == 0) return false;
  if (resetView) ResetScoreWindowView(true);
  page = std::clamp(page, 1, static_cast<int>(g_ScorePageCount));
  if (page == g_ScoreCurrentPage) return false;
  if (fast) {
    // Page keys held down: only the page number changes now; the page is loaded once they rest.
    g_ScoreCurrentPage = page;
    ClearCurrentPageLayout();
    // The caret and the selection are items of the page that was shown.
    ResetScoreViewState();
    g_Hooks.requestScoreRelayout();
    if (!g_DeferredSwitchRegistered) {
      g_DeferredSwitchRegistered = Event_RegisterHandler(kNullEventKind, g_NullEventWildcardWindow,
                                                         g_NullEventWildcardIcon, DeferredPageSwitch);
    }
    g_FastSwitchTime = Time_Centiseconds();
    return true;
  }
  if (g_ScoreBackupPending != 0) AutoSaveScore(true, skipPageData);
  g_ScoreCurrentPage = page;
  ClearCurrentPageLayout();
  LoadScorePageData(nullptr);
  ResetScoreViewState();
  g_Hooks.requestScoreRelayout();
  FindPageStartTimeSignature();
  g_Hooks.relayoutScoreView(0, true);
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
  // The whole layout record, not only what ClearCurrentPageLayout forgets (its boxes, values,
  // resolution and page size stay there).
  g_PageLayout = PageLayout();
  g_PageTimeSignature = PageTimeSignature();
  g_PageGeometryCopy = PageGeometryCopy();
}

// The score window's state: its title, the zoom fraction, the page picker's texts, the page size
// at the zoom and the work area it gives the window, the saved mark and the page image placeholder.
#include "score/view/score_window_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_support.h"
#include "host/main_loop.h"
#include "platform/hooks.h"
#include "platform/input/drag_state.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "score/files/score_undo_slot.h"
#include "score/pointer/score_hover.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"
#include "score/view/score_zoom_state.h"

namespace {

class ScoreWindowState : public ::testing::Test {
 protected:
  void SetUp() override { melo_test::ResetEngine(); }
  void TearDown() override {
    host::MainLoop_PumpPending();
    melo_test::ResetEngine();
  }
  // A score window record in the score window's slot.
  static HWND MakeScoreWindow() {
    g_OutputWindow = Window_Create(WindowSpec{});
    return g_OutputWindow;
  }
  static std::string Title() { return Str_Utf16ToUtf8(Window_Find(g_OutputWindow)->title); }
};

TEST_F(ScoreWindowState, TitleShowsTheLeafTheWholePercentAndTheUnsavedMark) {
  struct Case {
    const char16_t* name;
    double zoom;
    bool saved;
    const char* title;
  };
  const Case cases[] = {
      {u"/home/me/Scores/little-score", 1.0, true, "Score - little-score - at 100%"},
      {u"little-score", 2.0, false, "Score - little-score - at 200% *"},
      {u"a/b", 0.999, true, "Score - b - at 99%"},  // truncated, never rounded up
      {u"", 0.5, true, "Score -  - at 50%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Str_Utf16ToUtf8(FormatScoreWindowTitle(c.name, c.zoom, c.saved)), c.title) << c.title;
  }
}

TEST_F(ScoreWindowState, ZoomFractionIsTheViewScaleOver133) {
  for (const auto& [scale, fraction] : {std::pair{1.33, 1.0}, {2.66, 2.0}, {0.665, 0.5}}) {
    g_ScoreZoom.screenZoom = scale;
    EXPECT_DOUBLE_EQ(GetZoomFraction(), fraction) << scale;
  }
}

TEST_F(ScoreWindowState, SavingRemovesTheUnsavedMarkFromTheTitle) {
  MakeScoreWindow();
  Str_CopyPadded(g_ScoreDocument.name, u"Sonata", kScoreNameUnits);
  g_ScoreZoom.screenZoom = 1.33;
  SetScoreSavedState(0);
  EXPECT_EQ(Title(), "Score - Sonata - at 100% *");
  SetScoreSavedState(1);
  EXPECT_EQ(Title(), "Score - Sonata - at 100%");
}

TEST_F(ScoreWindowState, PagePickerTextsAreDecimalOrTheBlankAndZeroTexts) {
  struct Case {
    int current, count;
    const char* page;
    const char* of;
  };
  const Case cases[] = {
      {1, 3, "1", "3"}, {12, 12, "12", "12"}, {0, 3, "-", "0"},  // no current page: never the page text "0"
      {2, 0, "-", "0"}, {0, 0, "-", "0"},
  };
  for (const Case& c : cases) {
    std::u16string page, of;
    ScorePageNumberTexts(c.current, c.count, &page, &of);
    EXPECT_EQ(Str_Utf16ToUtf8(page), c.page) << c.current << "/" << c.count;
    EXPECT_EQ(Str_Utf16ToUtf8(of), c.of) << c.current << "/" << c.count;
  }
}

std::u16string g_shownPage, g_shownCount;

TEST_F(ScoreWindowState, PageNumberDisplayReachesThePagePicker) {
  g_Hooks.setScorePageNumber = [](const TCHAR* page, const TCHAR* count) {
    g_shownPage = page;
    g_shownCount = count;
  };
  UpdatePageNumberDisplay();  // no score
  EXPECT_EQ(g_shownPage, u"-");
  EXPECT_EQ(g_shownCount, u"0");
}

TEST_F(ScoreWindowState, PageSizeAtTheZoom) {
  struct Case {
    double scale;
    int32_t staffHeight, width, height;
    PageSizeInWindow size;
  };
  const Case cases[] = {
      {1.0, 60, 2100, 2970, {840, 1188}},    // A4 with a 6 mm staff: d = 0.4
      {1.33, 60, 2100, 2970, {1117, 1580}},  // 100 %: truncated
      {2.0, 80, 2159, 2794, {1295, 1676}},   // Letter with an 8 mm staff
      {1.0, 0, 10, 10, {240, 240}},          // a staff height of 0 counts as 1
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScorePageSizeAtZoom(c.scale, c.staffHeight, c.width, c.height), c.size)
        << c.scale << " " << c.staffHeight;
}

TEST_F(ScoreWindowState, PageMetricsGiveTheWindowItsWorkAreaAndKeepTheFirstHeight) {
  MakeScoreWindow();
  g_ScoreDocument.staffHeight = 60;
  g_ScoreDocument.pageWidth = 2100;
  g_ScoreDocument.pageHeight = 2970;
  g_ScoreZoom.screenZoom = 1.0;
  UpdateScorePageMetrics(0, 0);
  EXPECT_EQ(g_OutputExtent.right, 840 + 102 + 2);
  EXPECT_EQ(g_OutputExtent.bottom, 1188 + 1);
  // A smaller zoom narrows the page but keeps the height first computed.
  g_ScoreZoom.screenZoom = 0.5;
  UpdateScorePageMetrics(0, 0);
  EXPECT_EQ(g_OutputExtent.right, 420 + 102 + 2);
  EXPECT_EQ(g_OutputExtent.bottom, 1188 + 1);
  // With no extent asked for, the work area stays.
  g_ScoreZoom.screenZoom = 2.0;
  UpdateScorePageMetrics(0, 1);
  EXPECT_EQ(g_OutputExtent.right, 420 + 102 + 2);
  // Fit mode adds the window's content instead of the margin.
  g_ScoreZoom.zoomToFit = true;
  g_ScoreZoom.screenZoom = 1.0;
  g_ScoreViewFacts.windowContentWidth = 600;
  g_ScoreViewFacts.windowContentHeight = 500;
  UpdateScorePageMetrics(0, 0);
  EXPECT_EQ(g_OutputExtent.right, 840 + 600 + 2);
  EXPECT_EQ(g_OutputExtent.bottom, 1188 + 500 + 1);
}

TEST_F(ScoreWindowState, NoPageImageShowsThePlaceholderAndForgetsTheViewState) {
  Str_CopyPadded(g_ScorePageImageName, u"page1", kScorePageImageNameUnits);
  g_ScoreCaretState.caret = 4;
  g_ScoreCaretState.selectionCount = 2;
  SetHoveredStaffRow(3);
  EXPECT_FALSE(ScorePageImageIsPlaceholder());
  ShowNoPageImage();
  EXPECT_TRUE(ScorePageImageIsPlaceholder());
  EXPECT_EQ(g_ScoreCaretState.caret, -1);
  EXPECT_EQ(g_ScoreCaretState.selectionCount, 0);
  EXPECT_EQ(GetHoveredStaffRow(), -1);
}

ObjectBox Box(int16_t left, int16_t right, int16_t top, int16_t bottom, int32_t slot = 1) {
  return ObjectBox{left, right, top, bottom, slot, 0, 0};
}

TEST_F(ScoreWindowState, TheHoveredItemIsTheNearestBoxCentreOffTheBaseStaff) {
  struct Case {
    const char* what;
    std::vector<ObjectBox> boxes;
    double x, y;
    int32_t item;
  };
  const Case cases[] = {
      // Boxes and points with y downwards, as the page drawing stores the item boxes.
      {"outside every box", {Box(0, 10, 0, 10)}, 20, 5, -1},
      {"overlapping: the nearer centre", {Box(0, 40, 0, 40), Box(8, 16, 2, 10)}, 10, 6, 1},
      {"overlapping: the first of equals", {Box(0, 20, 0, 20), Box(0, 20, 0, 20)}, 5, 5, 0},
      {"the base staff's box is skipped", {Box(8, 12, 4, 8, 0), Box(0, 40, 0, 40)}, 10, 6, 1},
      {"on the edge counts", {Box(0, 10, 0, 10)}, 10, 10, 0},
      {"below the box", {Box(0, 10, 0, 10)}, 5, 11, -1},
  };
  for (const Case& c : cases) {
    ScorePageBoxes boxes;
    for (const ObjectBox& b : c.boxes) boxes.boxes[boxes.count++] = b;
    EXPECT_EQ(FindHoveredItem(boxes, c.x, c.y), c.item) << c.what;
  }
}

TEST_F(ScoreWindowState, TheHoveredStaffRowIsTheNearestWithinReach) {
  ScoreStaffRows rows;
  for (const int middle : {-50, -100, -150}) rows.rows[rows.count++].middleY = middle;
  struct Case {
    double y;
    int remembered, strip, row;
  };
  const Case cases[] = {
      {-98, -1, kNoImageStrip, 1},
      {-75, -1, kNoImageStrip, -1},  // between rows: none within 12
      {-75, -1, 40, 0},              // a strip lets every row compete
      {-106, 2, 100, 1},             // the remembered row holds, a row within 8 units beats it
      {-130, 2, 100, 2},             // nothing within 8 of the pointer but the remembered row
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindHoveredStaffRow(rows, c.y, c.remembered, c.strip), c.row) << c.y << " " << c.remembered;
}

TEST_F(ScoreWindowState, HoverWaitsForADragUnlessForced) {
  MakeScoreWindow();
  g_ScoreZoom.screenZoom = 1;
  SetViewOrigin(1, 1);  // document units are window units
  g_ScorePageBoxes.boxes[0] = Box(0, 40, 10, 50);
  g_ScorePageBoxes.count = 1;
  Mouse_StorePosition(20, 20);
  Mouse_SetPointerWindow(g_OutputWindow);
  g_ScoreDragInProgress = true;
  UpdateScoreHover(0, 0);
  EXPECT_EQ(HoveredScoreItem(), -1);
  UpdateScoreHover(1, 0);
  EXPECT_EQ(HoveredScoreItem(), 0);
  g_ScoreDragInProgress = false;
}

}  // namespace

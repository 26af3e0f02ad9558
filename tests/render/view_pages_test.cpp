// The view-pages sidebar's lists of rips: row kinds and progress by status, the rows of each list,
// names fitted to their room, and the pointer over and clicks on the rows.
#include "render/view_pages.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "common/test_support.h"
#include "host/ui.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "platform/windows/windows.h"
#include "song/rip_list.h"
#include "song/song_globals.h"

namespace {

TEST(ViewPagesRows, KindAndProgressFollowTheStatus) {
  struct Case {
    int status;
    int kind;
    int progress;
  } const kCases[] = {
      {255, 1, 0},                 // queued: upper list, an empty bar
      {0, 1, 0},                   // ripping has begun
      {42, 1, 42},                 // ripping: its percentage
      {99, 1, 99},  {100, 3, -1},  // finished without note tracks: lower list, "Performance"
      {101, 4, -1},                // finished with note tracks: "Notes"
      {102, 3, -1},                // any other status counts as finished
      {254, 3, -1},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ViewPagesRowKind(static_cast<std::uint8_t>(c.status)), c.kind) << "status " << c.status;
    EXPECT_EQ(ViewPagesRowProgress(static_cast<std::uint8_t>(c.status)), c.progress) << "status " << c.status;
  }
}

// One unit per character.
int Characters(const std::u16string& text) { return static_cast<int>(text.size()); }

TEST(ViewPagesRows, NamesAreFittedKeepingTheirNumbers) {
  struct Case {
    std::u16string name;
    int room;
    std::u16string fitted;
  } const kCases[] = {
      {u"Take 1.wav", 10, u"Take 1.wav"},               // fits as it is
      {u"Take 1.wav", 9, u"Take 1"},                    // the extension goes first
      {u"Take   .wav", 6, u"Take"},                     // then trailing spaces
      {u"Morning session 12", 10, u"Morning\u202612"},  // then the text before the number
      {u"Morning session 12.aiff", 10, u"Morning\u202612"},
      {u"Song", 2, u"S\u2026"},
      {u"123456", 3, u"\u2026123456"},  // the number is always kept
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FitRipName(c.name, c.room, Characters), c.fitted)
        << Str_Utf16ToUtf8(c.name) << " in " << c.room;
  }
}

class ViewPagesLists : public ::testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    File_InitFolderPaths();
    File_CreateSharedFolders(false);
  }
  void TearDown() override { melo_test::ResetEngine(); }

  // A rip of `status` named `name`, with a project path when `project` is not empty.
  static void AddRip(const std::u16string& name, std::uint8_t status, const std::u16string& project = u"") {
    const int32_t rip = TLAddRip(name.c_str(), false, true);
    ASSERT_GE(rip, 0);
    g_TLRips[rip].state = status;
    Str_CopyPadded(g_TLRips[rip].projectPath, project.c_str(), kTLRipPathUnits);
  }
  static bool Selected(int rip) { return (g_TLRips[rip].flags & kTLRipFlagSelected) != 0; }
  // The y of row `index` of a list (its middle), below the header.
  static int RowY(int index) { return kViewPagesHeaderHeight + index * kViewPagesRowHeight + 8; }
};

TEST_F(ViewPagesLists, EachListHoldsItsRipsInListOrder) {
  AddRip(u"done", kTLRipRead, u"/rips/done.qtl");
  AddRip(u"waiting", kTLRipQueued);
  AddRip(u"half", 50);
  AddRip(u"plain", kTLRipUnread);
  // Each add sorted the list: the rips already queued or ripping went first.
  ASSERT_EQ(std::u16string(g_TLRips[2].name), u"done");
  g_CurrentProjectRipId = g_TLRips[2].id;
  const std::vector<ViewPagesRow> upper = ViewPagesRows(1), lower = ViewPagesRows(2);
  ASSERT_EQ(upper.size(), 2u);
  ASSERT_EQ(lower.size(), 2u);
  EXPECT_EQ(upper[0].name, u"waiting");
  EXPECT_EQ(upper[1].progress, 50);
  EXPECT_EQ(lower[0].rip, 2);
  EXPECT_TRUE(lower[0].currentProject);
  EXPECT_TRUE(lower[0].hasProject);
  EXPECT_EQ(lower[1].kind, 3);
  EXPECT_FALSE(lower[1].hasProject);
  LayoutViewPagesLists(300, 100, 200);
  EXPECT_EQ(g_ViewPagesState.contentHeight[1], 2 * kViewPagesRowHeight);
  EXPECT_EQ(ViewPagesDumpText(),
            "list Ripping: 2 rips\n"
            "  row 1: waiting: queued\n"
            "  row 2: half: 50 % ripped\n"
            "list Ripped: 2 rips\n"
            "  row 1: done: finished, notes, project, current\n"
            "  row 2: plain: finished\n");
}

TEST_F(ViewPagesLists, ClicksOnRowBodiesSelect) {
  for (const char16_t* name : {u"a", u"b", u"c", u"d"}) AddRip(name, kTLRipUnread);
  LayoutViewPagesLists(300, 100, 200);
  struct Step {
    int row;
    bool command, shift;
    std::array<bool, 4> selected;
  } const kSteps[] = {
      {1, false, false, {false, true, false, false}},  // a plain click selects the row
      {2, false, false, {false, false, true, false}},  // ... and only it
      {0, false, true, {true, true, true, false}},     // shift extends from the selection
      {1, false, true, {true, true, false, false}},    // ... or shrinks back to a row inside it
      {3, true, false, {true, true, false, true}},     // command toggles one row
      {3, true, false, {true, true, false, false}},
      {2, false, false, {false, false, true, false}},  // a plain click with several selected
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(testing::Message() << "row " << step.row);
    // The pointer comes in from outside: the row it clicked last is open over the rows below it.
    ViewPagesMouseMoved(-1, -1, 2);
    EXPECT_TRUE(ViewPagesMouseClick(20, RowY(step.row), kViewPagesSingleClick, 2, step.command, step.shift));
    for (int rip = 0; rip < 4; ++rip) EXPECT_EQ(Selected(rip), step.selected[rip]) << "rip " << rip;
    // The row's body stays pressed, and the hover with it, until the button goes up.
    EXPECT_EQ(PageListPressedState, 1 + static_cast<int>(RipRowPart::Body));
    EXPECT_FALSE(ViewPagesMouseMoved(-1, -1, 2));
    PageList_ReleasePress();
  }
  // Other click kinds, the header and the empty space below the rows take nothing; nor does a
  // click in the opened row's lower part, over the next row.
  ViewPagesMouseMoved(-1, -1, 2);
  EXPECT_TRUE(ViewPagesMouseMoved(20, RowY(0), 2));
  EXPECT_TRUE(ViewPagesMouseClick(250, RowY(1), kViewPagesSingleClick, 2, false, false));
  EXPECT_FALSE(Selected(1));
  EXPECT_FALSE(ViewPagesMouseClick(20, RowY(0), 16, 2, false, false));
  EXPECT_FALSE(ViewPagesMouseClick(20, 5, kViewPagesSingleClick, 2, false, false));
  EXPECT_FALSE(ViewPagesMouseClick(20, RowY(9), kViewPagesSingleClick, 2, false, false));
}

TEST_F(ViewPagesLists, TheRowUnderThePointerOpensWithAProjectButton) {
  const std::filesystem::path gone = melo_test::TestHome() / "gone.qtl";
  AddRip(u"first", kTLRipRead, Str_Utf8ToUtf16(gone.string()));
  AddRip(u"second", kTLRipUnread);
  AddRip(u"waiting", kTLRipQueued);
  LayoutViewPagesLists(300, 100, 200);

  // Over the first finished row: it opens, and its project button lies below its name line.
  EXPECT_TRUE(ViewPagesMouseMoved(20, RowY(0), 2));
  EXPECT_EQ(g_ViewPagesState.hoverRow, 0);
  const ViewPagesRect button = g_ViewPagesState.projectButton;
  ASSERT_GT(button.width, 0);
  EXPECT_GE(button.y, RowY(0) + 8);
  EXPECT_EQ(g_ViewPagesState.scoreButton.width, 0);  // no score path
  // Moving down onto the button stays on the opened row, now on its button.
  EXPECT_TRUE(ViewPagesMouseMoved(button.x + 4, button.y + 4, 2));
  EXPECT_EQ(g_ViewPagesState.hoverRow, 0);
  EXPECT_EQ(g_ViewPagesState.hoverPart, RipRowPart::ProjectButton);
  // A click there opens the project; the file is gone, so the rip forgets its path.
  EXPECT_TRUE(ViewPagesMouseClick(button.x + 4, button.y + 4, kViewPagesSingleClick, 2, false, false));
  EXPECT_EQ(g_TLRips[0].projectPath[0], 0);
  EXPECT_FALSE(Selected(0));
  EXPECT_EQ(PageListPressedState, 1 + static_cast<int>(RipRowPart::ProjectButton));
  PageList_ReleasePress();

  // The queued row's cancel icon: in the upper list, at the row's right end.
  EXPECT_TRUE(ViewPagesMouseMoved(20, RowY(0), 1));
  const ViewPagesRect cancel = g_ViewPagesState.cancelIcon;
  EXPECT_GT(cancel.x, 200);
  EXPECT_TRUE(ViewPagesMouseMoved(cancel.x + 2, cancel.y + 2, 1));
  EXPECT_EQ(g_ViewPagesState.hoverPart, RipRowPart::CancelIcon);
}

TEST_F(ViewPagesLists, TheDeleteIconOfASelectedRowRemovesItWhenTheUserAgrees) {
  AddRip(u"keep", kTLRipUnread);
  AddRip(u"drop", kTLRipUnread);  // sorted before "keep"
  LayoutViewPagesLists(300, 100, 200);
  ASSERT_TRUE(ViewPagesMouseClick(20, RowY(0), kViewPagesSingleClick, 2, false, false));
  ASSERT_TRUE(Selected(0));
  // The delete area reaches from its hint to the row's right end.
  const ViewPagesRect area = g_ViewPagesState.deleteIcon;
  ASSERT_GT(area.width, 0);
  EXPECT_EQ(area.x + area.width, 300);
  for (const bool agree : {false, true}) {
    host::ui::Headless_QueueAnswer(agree ? 0 : 1);
    EXPECT_TRUE(ViewPagesMouseClick(area.x + 2, area.y + 4, kViewPagesSingleClick, 2, false, false));
    EXPECT_EQ(g_TLRipCount, agree ? 1 : 2);
  }
  EXPECT_EQ(std::u16string(g_TLRips[0].name), u"keep");
}

// The lists' scrolling: page steps, the scroller's knob and the wheel.
TEST_F(ViewPagesLists, ScrollingKeepsWithinTheRows) {
  for (int i = 0; i < 20; ++i) AddRip(u"finished " + Str_Utf8ToUtf16(std::to_string(i)), kTLRipUnread);
  for (int i = 0; i < 19; ++i) AddRip(u"queued " + Str_Utf8ToUtf16(std::to_string(i)), kTLRipQueued);
  struct Case {
    const char* what;
    int upper, lower;  // view heights
    int list;
    int start;  // offset before
    std::function<void(int list)> scroll;
    int offset;  // after
  } const kCases[] = {
      {"page down, upper list 100 high", 100, 200, 1, 0, [](int l) { ScrollViewPagesPage(l, true); }, 40},
      {"page down, lower list 100 high", 300, 100, 2, 0, [](int l) { ScrollViewPagesPage(l, true); }, 75},
      {"page up", 300, 100, 2, 100, [](int l) { ScrollViewPagesPage(l, false); }, 25},
      {"page in a view lower than 60", 50, 200, 1, 16, [](int l) { ScrollViewPagesPage(l, true); }, 16},
      {"knob at the middle", 100, 200, 1, 0, [](int l) { SetViewPagesScroll(l, 0.5); }, 152},
      {"knob beyond the end", 100, 200, 1, 0, [](int l) { SetViewPagesScroll(l, 3); }, 304},
      {"knob NaN", 100, 200, 1, 32, [](int l) { SetViewPagesScroll(l, std::nan("")); }, 32},
      {"wheel towards the top", 100, 200, 2, 160, [](int l) { ScrollViewPagesWheel(l, 1.0); }, 144},
      {"wheel at the top", 100, 200, 2, 0, [](int l) { ScrollViewPagesWheel(l, 1.0); }, 0},
      {"wheel towards the end", 100, 200, 2, 160, [](int l) { ScrollViewPagesWheel(l, -2.0); }, 192},
      {"no wheel movement", 100, 200, 2, 160, [](int l) { ScrollViewPagesWheel(l, 0); }, 160},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    LayoutViewPagesLists(300, c.upper, c.lower);
    SetViewPagesScroll(c.list, static_cast<double>(c.start) / g_ViewPagesState.contentHeight[c.list]);
    ASSERT_EQ(g_ViewPagesState.scroll[c.list], c.start);
    c.scroll(c.list);
    EXPECT_EQ(g_ViewPagesState.scroll[c.list], c.offset);
  }
  EXPECT_EQ(g_ViewPagesState.contentHeight[1], 19 * kViewPagesRowHeight);
  // Scrolled, the rows move up under the header: the row at the top is the one scrolled to.
  LayoutViewPagesLists(300, 100, 200);
  SetViewPagesScroll(2, 32.0 / g_ViewPagesState.contentHeight[2]);
  ViewPagesMouseMoved(-1, -1, 2);
  ASSERT_TRUE(ViewPagesMouseClick(20, RowY(0), kViewPagesSingleClick, 2, false, false));
  // The adds sorted the queued rips before the finished ones: the row is found by its name.
  int32_t second = -1;
  for (int32_t i = 0; i < g_TLRipCount; ++i) {
    if (std::u16string(g_TLRips[i].name) == u"finished 2") second = i;
  }
  ASSERT_GE(second, 0);
  EXPECT_TRUE(Selected(second));

  // An empty list does not scroll.
  melo_test::ResetEngine();
  LayoutViewPagesLists(300, 100, 200);
  ScrollViewPagesPage(1, true);
  ScrollViewPagesWheel(1, -1);
  SetViewPagesScroll(1, 1);
  EXPECT_EQ(g_ViewPagesState.scroll[1], 0);
}

// The relayout sets both scrollers: the value from the offset kept within the rows, the knob from
// the visible height beside the range.
TEST_F(ViewPagesLists, TheRelayoutSetsBothScrollersValuesAndKnobs) {
  for (int i = 0; i < 10; ++i) AddRip(u"queued " + Str_Utf8ToUtf16(std::to_string(i)), kTLRipQueued);
  for (int i = 0; i < 4; ++i) AddRip(u"finished " + Str_Utf8ToUtf16(std::to_string(i)), kTLRipUnread);
  LayoutViewPagesLists(300, 100, 200);
  SetViewPagesScroll(1, 0.5);
  ASSERT_EQ(g_ViewPagesState.scroll[1], 80);
  struct Expected {
    int offset, range;
    double value, knob;
  };
  const auto check = [](int list, const Expected& e) {
    SCOPED_TRACE(testing::Message() << "list " << list);
    const ViewPagesScroller* scroller = GetViewPagesScroller(list);
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(g_ViewPagesState.scroll[list], e.offset);
    EXPECT_EQ(g_ViewPagesState.contentHeight[list], e.range);
    EXPECT_DOUBLE_EQ(scroller->value, e.value);
    EXPECT_DOUBLE_EQ(scroller->knobProportion, e.knob);
  };
  PageList_Relayout();
  check(1, {80, 160, 0.5, 80.0 / 240});  // 80 visible below the header, 160 of rows
  check(2, {0, 64, 0, 180.0 / 244});
  // Six queued rips gone: the offset comes back within the shorter list, its scroller at the end.
  for (int i = 0; i < 6; ++i) TLRemoveRip(0, false);
  PageList_Relayout();
  check(1, {64, 64, 1, 80.0 / 144});
  // An empty list: the scroller at the top, the knob the whole slot.
  while (g_TLRipCount > 0) TLRemoveRip(0, false);
  PageList_Relayout();
  check(1, {0, 0, 0, 1});
  check(2, {0, 0, 0, 1});
}

// The scrollers' actions by the part a person worked: page steps by the view's height less 60 or
// 25, clamped to the rows; the knob and the slot to where the scroller's value went; no part and a
// NaN value nothing; a line step is an internal error that changes nothing.
TEST_F(ViewPagesLists, ScrollerActionsMoveByPartWithinTheRows) {
  for (int i = 0; i < 19; ++i) AddRip(u"queued " + Str_Utf8ToUtf16(std::to_string(i)), kTLRipQueued);
  for (int i = 0; i < 20; ++i) AddRip(u"finished " + Str_Utf8ToUtf16(std::to_string(i)), kTLRipUnread);
  using Part = ViewPagesScrollerPart;
  struct Case {
    const char* what;
    int list;
    int start;  // offset before
    Part part;
    double value;
    int offset;  // after
    bool internalError;
  } const kCases[] = {
      {"page down, upper list", 1, 0, Part::IncrementPage, 0, 40, false},
      {"page up, lower list", 2, 100, Part::DecrementPage, 0, 25, false},
      {"page up past the top", 2, 30, Part::DecrementPage, 0, 0, false},
      {"page down past the end", 2, 300, Part::IncrementPage, 0, 320, false},
      {"knob dragged to the middle", 2, 0, Part::Knob, 0.5, 160, false},
      {"slot clicked a quarter down", 1, 0, Part::KnobSlot, 0.25, 76, false},
      {"knob beyond the end", 1, 16, Part::Knob, 7, 304, false},
      {"knob NaN", 1, 32, Part::Knob, std::nan(""), 32, false},
      {"no part", 2, 48, Part::None, 0.9, 48, false},
      {"line up", 2, 48, Part::DecrementLine, 0, 48, true},
      {"line down", 1, 48, Part::IncrementLine, 0, 48, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    LayoutViewPagesLists(300, 100, 100);
    SetViewPagesScroll(c.list, static_cast<double>(c.start) / g_ViewPagesState.contentHeight[c.list]);
    ASSERT_EQ(g_ViewPagesState.scroll[c.list], c.start);
    const int assertions = Window_AssertionCount();
    ViewPagesScrollerAction(c.list, c.part, c.value);
    EXPECT_EQ(g_ViewPagesState.scroll[c.list], c.offset);
    EXPECT_EQ(Window_AssertionCount() - assertions, c.internalError ? 1 : 0);
    if (c.internalError) {
      EXPECT_EQ(Window_LastAssertion(), "ViewPagesScrollerAction: Unhandled scroller part");
    }
    // The relayout shows the offset reached on the scroller.
    PageList_Relayout();
    EXPECT_DOUBLE_EQ(g_ViewPagesState.scroller[c.list].value,
                     static_cast<double>(c.offset) / g_ViewPagesState.contentHeight[c.list]);
  }
}

// Only the two lists have scrollers: any other is refused as an internal error and changes
// nothing; NaN fractions and proportions are ignored.
TEST_F(ViewPagesLists, AnUnsupportedScrollerIsRefusedAndNaNIsIgnored) {
  for (int i = 0; i < 8; ++i) AddRip(u"finished " + Str_Utf8ToUtf16(std::to_string(i)), kTLRipUnread);
  LayoutViewPagesLists(300, 100, 100);
  SetViewPagesScroll(2, 0.25);
  const ViewPagesState before = g_ViewPagesState;
  const std::function<void()> kCalls[] = {
      [] { EXPECT_EQ(GetViewPagesScroller(0), nullptr); },
      [] { EXPECT_EQ(GetViewPagesScroller(3), nullptr); },
      [] { SetViewPagesScroll(0, 0.5); },
      [] { SetViewPagesKnobProportion(3, 0.5); },
      [] { ScrollViewPagesSectionTo(-1, 0.5); },
      [] { ScrollViewPagesSectionBy(3, 0.1); },
      [] { ViewPagesScrollerAction(0, ViewPagesScrollerPart::IncrementPage, 0); },
  };
  for (const auto& call : kCalls) {
    const int assertions = Window_AssertionCount();
    call();
    EXPECT_EQ(Window_AssertionCount() - assertions, 1);
    EXPECT_NE(Window_LastAssertion().find(": Unsupported scroller"), std::string::npos)
        << Window_LastAssertion();
  }
  SetViewPagesScroll(2, std::nan(""));
  SetViewPagesKnobProportion(2, std::nan(""));
  ScrollViewPagesSectionTo(2, std::nan(""));
  for (int list = 1; list <= 2; ++list) {
    EXPECT_EQ(g_ViewPagesState.scroll[list], before.scroll[list]);
    EXPECT_EQ(g_ViewPagesState.scroller[list].value, before.scroller[list].value);
    EXPECT_EQ(g_ViewPagesState.scroller[list].knobProportion, before.scroller[list].knobProportion);
  }
  EXPECT_EQ(g_ViewPagesState.scroll[2], 32);
}

}  // namespace

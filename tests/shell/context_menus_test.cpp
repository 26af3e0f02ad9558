// The context menus: placeholders shown as separators, the staff instrument menu built from the
// score's slots (titles, check mark, the slots a staff of a group cannot move to), the choice of
// its items, and a menu click in a window that is or is not shown.
#include "shell/context_menus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/call_log.h"
#include "common/test_support.h"
#include "host/dialog_forms.h"
#include "host/ui.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "platform/windows/window_table.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_zoom_state.h"

namespace {

class ContextMenus : public ::testing::Test {
 protected:
  void SetUp() override { melo_test::ResetEngine(); }
  void TearDown() override { melo_test::ResetEngine(); }
};

// The menu as the user reads it: "-" for a separator, "[x]" checked, "(title)" disabled.
std::vector<std::string> Shown(const ContextMenu& menu) {
  std::vector<std::string> lines;
  for (const ContextMenuItem& item : menu.items) {
    if (item.separator) {
      lines.push_back("-");
      continue;
    }
    std::string line = Str_Utf16ToUtf8(item.title);
    if (!item.enabled) line = "(" + line + ")";
    if (item.checked) line = "[x] " + line;
    lines.push_back(line);
  }
  return lines;
}

ContextMenuItem Titled(const char16_t* title) {
  ContextMenuItem item;
  item.title = title;
  item.action = "cut:";
  return item;
}

TEST_F(ContextMenus, PlaceholdersBecomeSeparatorsInTheirPlace) {
  ContextMenu menu;
  for (const char16_t* title : {u"A", u"---", u"B", u"---2", u"C", u"--"})
    menu.items.push_back(Titled(title));
  SeparatorMenuDelegate_menuNeedsUpdate(menu);
  EXPECT_EQ(Shown(menu), (std::vector<std::string>{"A", "-", "B", "-", "C", "--"}));
  EXPECT_TRUE(menu.items[1].action.empty());
}

// Every window controller's menu opens without a placeholder left and with no action missing.
TEST_F(ContextMenus, EveryTableOpensWithSeparatorsAndActions) {
  for (const ContextMenuKind kind :
       {ContextMenuKind::ScoreCreate, ContextMenuKind::ScoreBarline, ContextMenuKind::ScoreKeySig,
        ContextMenuKind::ScoreLine, ContextMenuKind::WaveNotes, ContextMenuKind::WaveProject,
        ContextMenuKind::WaveKeySignature}) {
    ContextMenu menu = ContextMenu_FromTable(kind);
    SeparatorMenuDelegate_menuNeedsUpdate(menu);
    ASSERT_FALSE(menu.items.empty());
    int separators = 0;
    for (const ContextMenuItem& item : menu.items) {
      if (item.separator) {
        ++separators;
        continue;
      }
      EXPECT_NE(item.title, u"---");
      EXPECT_NE(item.title, u"---2");
      EXPECT_TRUE(item.action.ends_with(':')) << Str_Utf16ToUtf8(item.title);
    }
    EXPECT_GT(separators, 0) << Str_Utf16ToUtf8(menu.title);
  }
}

TEST_F(ContextMenus, InstrumentMenuOfSlotsGroupsAndCurrentStaff) {
  struct Case {
    const char* what;
    InstrumentMenuSource source;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"the upper of two staves of one group (a = 0, b = 1): the last slot leaves no room below",
       {{u"", u"Flute", u"Violin", u"Viola", u"Cello"}, 2, {{1, 0}, {2, 1}, {3, 1}, {4, 2}}},
       {"Flute", "[x] Violin", "Viola", "(Cello)", "-", "Instruments..."}},
      {"the lower of two (a = 1, b = 0): the first slot leaves no room above",
       {{u"", u"Flute", u"Violin", u"Viola", u"Cello"}, 3, {{1, 0}, {2, 1}, {3, 1}, {4, 2}}},
       {"(Flute)", "Violin", "[x] Viola", "Cello", "-", "Instruments..."}},
      {"a staff of its own and an empty name",
       {{u"", u"Piano", u""}, 1, {{1, 0}, {2, 1}}},
       {"[x] Piano", "Staff 2", "-", "Instruments..."}},
      {"a current staff not shown on the page: nothing disabled",
       {{u"", u"Piano", u"Bass"}, 2, {{1, 0}}},
       {"Piano", "[x] Bass", "-", "Instruments..."}},
      {"no instrument slot", {{u""}, 0, {}}, {"-", "Instruments..."}},
      {"no slot at all", {{}, 0, {}}, {"-", "Instruments..."}},
  };
  for (const Case& c : cases) {
    const ContextMenu menu = BuildInstrumentMenu(c.source);
    EXPECT_EQ(menu.title, u"Instrument Menu");
    EXPECT_EQ(Shown(menu), c.shown) << c.what;
    for (const ContextMenuItem& item : menu.items) {
      EXPECT_EQ(item.action, item.separator ? "" : "instrument:");
    }
  }
}

// A score of three staves (streams 1 to 3), the first two grouped, the second current.
void MakeThreeStaffScore() {
  g_StaffCount = 4;
  Str_CopyPadded(g_ScoreDocument.staffNames[1], u"Violin I", kStaffNameUnits);
  Str_CopyPadded(g_ScoreDocument.staffNames[2], u"Violin II", kStaffNameUnits);
  g_ScoreDocument.staffNames[3][0] = 0;
  g_ScoreZoom.rowCount = 3;
  g_ScoreZoom.groupedWithPrevious[1] = true;
  SetCurrentStaff(1, 2);
}

TEST_F(ContextMenus, InstrumentMenuFromTheScoreAndItsChoices) {
  MakeThreeStaffScore();
  PopUpInstrumentMenu(WimpMouseClickBlock{0, 40, -70, 2, g_OutputWindow, 0});
  const ShownContextMenu& shown = ContextMenu_Shown();
  ASSERT_TRUE(shown.shown);
  EXPECT_EQ(shown.x, 40);
  EXPECT_EQ(shown.y, 70);
  // The lower of two grouped staves cannot take the first slot.
  EXPECT_EQ(Shown(shown.menu),
            (std::vector<std::string>{"(Violin I)", "[x] Violin II", "Staff 3", "-", "Instruments..."}));

  EXPECT_FALSE(ContextMenu_ChooseItem("Violin I"));  // disabled: nothing happens, the menu stays
  EXPECT_TRUE(ContextMenu_Shown().shown);
  EXPECT_TRUE(ContextMenu_ChooseItem("Staff 3"));
  EXPECT_FALSE(ContextMenu_Shown().shown);
  PopUpInstrumentMenu(WimpMouseClickBlock{});
  EXPECT_TRUE(ContextMenu_ChooseItem("Instruments..."));
  // "Staff 3" asked the score to move the current line to slot 3; without a laid-out page there is
  // no current line, so nothing moved and no snapshot was taken.
  EXPECT_EQ(g_ScoreUndoCount, 0);
  EXPECT_TRUE(TestCallLogCopy().empty());
  const auto dialogs = host::ui::Headless_Dialogs();
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs.back().form.name, "InstSetupDialog");
}

// Another item's action goes to the main menu's performer with its tag; one it does not perform
// is said to have failed.
TEST_F(ContextMenus, OtherItemsGoToTheMenuActionPerformer) {
  static std::vector<std::pair<std::string, int>> performed;
  performed.clear();
  ContextMenu_SetActionPerformer([](const std::string& action, int tag) {
    performed.emplace_back(action, tag);
    return action != "copy:";
  });
  WimpMouseClickBlock click;
  PopUpWaveKeySignatureMenu(click);
  EXPECT_TRUE(ContextMenu_ChooseItem("2 sharps"));
  PopUpWaveNotesMenu(click);
  EXPECT_FALSE(ContextMenu_ChooseItem("Copy"));
  EXPECT_FALSE(ContextMenu_Shown().shown);
  EXPECT_EQ(performed,
            (std::vector<std::pair<std::string, int>>{{"menuCreateKeySigByNumber:", 2}, {"copy:", 0}}));
}

TEST_F(ContextMenus, AClickInAWindowNotShownIsRefused) {
  // No score window exists (its handle is symbolic); the waveform window is made but hidden.
  EXPECT_EQ(ContextMenu_ClickAndChoose("score", 10, 10, "Title"), "the score window is not shown");
  g_WaveWindow = Window_Create(WindowSpec{});
  EXPECT_EQ(ContextMenu_ClickAndChoose("waveview", 10, 10, "Cut"), "the waveview window is not shown");
  EXPECT_FALSE(ContextMenu_Shown().shown);
  EXPECT_EQ(ContextMenu_ClickAndChoose("keypad", 10, 10, "Cut"), "no context menu in the window keypad");

  Window_SetVisible(g_WaveWindow, true);
  ContextMenu_SetActionPerformer([](const std::string& action, int) { return action == "cut:"; });
  EXPECT_EQ(ContextMenu_ClickAndChoose("waveview", 10, 10, "Cut"), "");
  EXPECT_EQ(ContextMenu_ClickAndChoose("waveview", 10, 10, "Nothing"),
            "the context menu has no enabled item Nothing");
  EXPECT_EQ(ContextMenu_ClickAndChoose("waveview", 10, 10, "Copy"),
            "the item's action was not performed: Copy");
  EXPECT_FALSE(ContextMenu_Shown().shown);
}

}  // namespace

namespace {

// A windowed backend as the context menus see it: what popped up and how often it was closed.
class PopUpRecorder final : public host::ui::Backend {
 public:
  int RunAlert(const host::ui::Alert&) override { return 0; }
  void PopUpMenu(std::intptr_t window, const host::ui::PopUpMenu& menu, int x, int y) override {
    shown.push_back({window, menu, x, y});
  }
  void ClosePopUpMenu() override { ++closed; }
  struct Shown {
    std::intptr_t window;
    host::ui::PopUpMenu menu;
    int x, y;
  };
  static inline std::vector<Shown> shown;
  static inline int closed = 0;
};

// A menu pops up in the window as its model holds it; the window's choice (by index) runs the
// item's action and closes the menu; separators and disabled items cannot be chosen.
TEST_F(ContextMenus, TheWindowShowsTheMenuAndTellsTheChoiceByIndex) {
  PopUpRecorder::shown.clear();
  PopUpRecorder::closed = 0;
  host::ui::SetBackend(std::make_unique<PopUpRecorder>());
  static std::vector<std::string> performed;
  performed.clear();
  ContextMenu_SetActionPerformer([](const std::string& action, int) {
    performed.push_back(action);
    return true;
  });
  WimpMouseClickBlock click;
  click.window = 42;
  click.x = 30;
  click.y = -40;
  PopUpWaveNotesMenu(click);
  ASSERT_EQ(PopUpRecorder::shown.size(), 1u);
  const ContextMenu& model = ContextMenu_Shown().menu;
  const host::ui::PopUpMenu& menu = PopUpRecorder::shown[0].menu;
  ASSERT_EQ(menu.items.size(), model.items.size());
  int separator = -1;
  int copy = -1;
  for (std::size_t i = 0; i < model.items.size(); ++i) {
    EXPECT_EQ(menu.items[i].separator, model.items[i].separator) << i;
    EXPECT_EQ(menu.items[i].title, Str_Utf16ToUtf8(model.items[i].title)) << i;
    if (model.items[i].separator && separator < 0) separator = static_cast<int>(i);
    if (model.items[i].action == "copy:") copy = static_cast<int>(i);
  }
  ASSERT_GE(separator, 0);
  ASSERT_GE(copy, 0);
  EXPECT_EQ(PopUpRecorder::shown[0].window, ContextMenu_Shown().window);

  EXPECT_FALSE(ContextMenu_ChooseItemAt(separator));
  EXPECT_FALSE(ContextMenu_ChooseItemAt(static_cast<int>(model.items.size())));
  EXPECT_TRUE(ContextMenu_Shown().shown);
  host::ui::PopUpMenuChoiceHandler()(copy);
  EXPECT_FALSE(ContextMenu_Shown().shown);
  EXPECT_EQ(performed, std::vector<std::string>{"copy:"});
  EXPECT_EQ(PopUpRecorder::closed, 1);

  // Another pop-up over a shown one closes it first; dismissing closes the new one.
  PopUpWaveNotesMenu(click);
  PopUpWaveProjectMenu(click);
  EXPECT_EQ(PopUpRecorder::closed, 2);
  ContextMenu_Dismiss();
  EXPECT_EQ(PopUpRecorder::closed, 3);
  EXPECT_EQ(PopUpRecorder::shown.size(), 3u);
  host::ui::SetBackend(nullptr);
}

}  // namespace

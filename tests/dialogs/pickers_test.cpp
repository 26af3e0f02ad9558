// The clef and symbol pickers: the row each opens on, the clef or sign OK or a double click
// writes at the caret, the rewrite-notes box remembered, and no row selected keeping the sheet open.
#include "dialogs/clef_dialog.h"
#include "dialogs/symbol_dialog.h"
#include "score/commands/score_create_commands.h"
#include "score/score_globals.h"
#include "score_dialog_fixture.h"

namespace {

using namespace dialogs_test;  // NOLINT(google-build-using-namespace)
using PickersTest = ScoreEditorDialogTest;

// The fixture score's clef and a quarter of its second bar.
constexpr int kClefItem = 0;
constexpr int kNoteItem = 8;

TEST_F(PickersTest, ClefRowsBuildTheirClefObjects) {
  // The table's bytes: kind 1 in bits 0-2, the clef type in bits 3-6, the octave code apart.
  const std::vector<std::pair<int, int>> types = {{1, 0}, {4, 0}, {5, 0}, {7, 0}, {1, 4}, {1, 2},
                                                  {1, 1}, {0, 0}, {2, 0}, {3, 0}, {5, 1}, {7, 2},
                                                  {7, 1}, {6, 0}, {9, 0}, {8, 0}, {10, 0}};
  ASSERT_EQ(types.size(), kClefPickerRows.size());
  for (std::size_t r = 0; r < kClefPickerRows.size(); ++r) {
    EXPECT_EQ(kClefPickerRows[r].first, 1 | types[r].first << 3) << r;
    EXPECT_EQ(kClefPickerRows[r].second, types[r].second) << r;
  }
}

TEST_F(PickersTest, ClefOkHandsTheRowAndRemembersItAndTheBox) {
  g_RewriteNotes = true;  // as at start
  Answer({"cancel"});
  OpenClefDialog();
  EXPECT_EQ(Shown("tableView"), "0");  // treble after start
  EXPECT_EQ(Shown("rewriteNotes"), "1");
  struct Case {
    std::string answer;
    int caret;
    int32_t row;  // the clef row written over the caret clef (-1: none)
    int32_t lastRow;
    bool rewrite;
  };
  const std::vector<Case> cases = {
      {"tableView=12 ok", kClefItem, 12, 12, true},
      {"tableView=\"French violin\" rewriteNotes=0 ok", kClefItem, 7, 7, false},
      // On a note the picker opens on the row used last; Cancel keeps it.
      {"tableView=3 rewriteNotes=1 cancel", kNoteItem, -1, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // The Create command's clef of the row over the caret clef...
    PutFixtureScore(c.caret);
    const auto before = Staves();
    const bool rewrite = g_RewriteNotes;
    g_RewriteNotes = c.rewrite;  // the notes under the new clef rewritten as the box says
    if (c.row >= 0) CreateClef(c.row);
    g_RewriteNotes = rewrite;
    const auto expected = Staves();
    // ...is what the picker's OK writes; Cancel writes nothing.
    PutFixtureScore(c.caret);
    Answer({c.answer, "cancel"});
    OpenClefDialog();
    EXPECT_EQ(Staves(), expected);
    EXPECT_EQ(Staves() != before, c.row >= 0);
    EXPECT_EQ(ClefLastRow, c.lastRow);
    EXPECT_EQ(g_RewriteNotes, c.rewrite);
    host::ui::Headless_ResetDialogAnswers();
  }
  PutFixtureScore(kNoteItem);
  Answer({"cancel"});
  OpenClefDialog();
  EXPECT_EQ(Shown("tableView"), "7");
  EXPECT_EQ(Shown("rewriteNotes"), "0");
}

// With no row selected (the list's value -1) OK is refused and nothing is handed on.
TEST_F(PickersTest, NoRowSelectedKeepsEitherPickerOpen) {
  ClefDialogModel clef;
  clef.Load();
  clef.Take(host::ui::DialogField_Make("tableView", host::ui::DialogFieldKind::List, "", "-1"));
  EXPECT_FALSE(clef.Validate());
  SymbolDialogModel symbol;
  symbol.Load();
  symbol.Take(host::ui::DialogField_Make("tableView", host::ui::DialogFieldKind::List, "", "-1"));
  EXPECT_FALSE(symbol.Validate());
  symbol.Take(host::ui::DialogField_Make("tableView", host::ui::DialogFieldKind::List, "", "8"));
  EXPECT_TRUE(symbol.Validate());
}

TEST_F(PickersTest, SymbolRowsHandTheirCodesAndTheSheetOpensOnTheFirst) {
  const std::vector<int> codes = {225, 224, 211, 212, 213, 214, 215, 208, 209};
  // Each row attaches its sign to the caret note as the Create command for its code does.
  auto madeBy = [](int code) {
    PutFixtureScore(kNoteItem);
    ApplySymbolDialog(code);
    return Staves();
  };
  for (std::size_t r = 0; r < codes.size(); ++r) {
    SCOPED_TRACE(r);
    const auto expected = madeBy(codes[r]);
    PutFixtureScore(kNoteItem);
    const auto before = Staves();
    Answer({"tableView=" + std::to_string(r) + " ok"});
    OpenSymbolDialog();
    EXPECT_NE(Staves(), before);
    EXPECT_EQ(Staves(), expected);
  }
  const auto segno = madeBy(225);
  PutFixtureScore(kNoteItem);
  Answer({"ok"});
  OpenSymbolDialog();
  EXPECT_EQ(Staves(), segno);
}

}  // namespace

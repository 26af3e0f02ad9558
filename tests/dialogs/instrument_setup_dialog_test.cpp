// The instrument set-up sheet: its rows and which buttons apply, moving a staff name (only the
// names change places, the current row follows its staff), deleting an empty staff (the later
// staves move up), and renaming and adding staves through the instrument chooser.
#include "dialogs/instrument_setup_dialog.h"

#include <vector>

#include "common/score_fixture.h"
#include "dialogs/dialogs_globals.h"
#include "dialogs/instrument_chooser.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score_dialog_fixture.h"

namespace {

using namespace dialogs_test;  // NOLINT(google-build-using-namespace)

class InstSetupTest : public ScoreDialogTest {
 protected:
  void SetUp() override {
    ScoreDialogTest::SetUp();
    // The chooser runs for real, as the shell installs it.
    g_Hooks.runInstrumentChooser = [](int32_t mode) {
      InstDialogMode = mode;
      return OpenInstDialog();
    };
  }
  static void ThreeStaves() {
    score_test::ScoreFixture()
        .Staff(u"Flute", "clef:treble q:10 |")
        .Staff(u"", "/ //")  // layout marks only: empty
        .Staff(u"Cello", "clef:bass q:4 |")
        .Apply();
  }
  static std::vector<std::u16string> Names() {
    std::vector<std::u16string> names;
    for (int slot = 1; slot < g_StaffCount; ++slot) names.emplace_back(g_ScoreDocument.staffNames[slot]);
    return names;
  }
  static std::vector<uint8_t> Stream(int slot) {
    const StaffStream& stream = g_ScoreDocument.staves[slot];
    return {stream.bytes, stream.bytes + stream.length};
  }
  static std::vector<std::string> Enabled() {
    std::vector<std::string> enabled;
    for (const host::ui::DialogField& field : Last().form.fields)
      if (field.kind == host::ui::DialogFieldKind::Button && field.enabled) enabled.push_back(field.name);
    return enabled;
  }
};

TEST_F(InstSetupTest, RowsAndTheButtonsThatApply) {
  // No staves: an empty list, only a new staff can be made.
  score_test::ScoreFixture().Apply();
  Answer({"close"});
  OpenInstSetupDialog();
  EXPECT_TRUE(Last().form.Find("tableView")->rows.empty());
  EXPECT_EQ(Enabled(), std::vector<std::string>{"newInstrument"});

  ThreeStaves();
  struct Case {
    std::string answer;
    std::vector<std::string> enabled;
  };
  const std::vector<Case> cases = {
      {"close", {"rename", "newInstrument", "down", "downMore", "bottom"}},
      {"tableView=1 close",
       {"rename", "newInstrument", "deleteInstrument", "top", "upMore", "up", "down", "downMore", "bottom"}},
      {"tableView=2 close", {"rename", "newInstrument", "top", "upMore", "up"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Answer({c.answer});
    OpenInstSetupDialog();
    EXPECT_EQ(Last().form.Find("tableView")->rows, (std::vector<std::string>{"Flute", "Staff 2", "Cello"}));
    EXPECT_EQ(Enabled(), c.enabled);
  }
}

TEST_F(InstSetupTest, MovingANameLeavesTheStavesWhereTheyWere) {
  struct Case {
    int from, target;
    int result;
    std::vector<std::u16string> names;
  };
  const std::vector<Case> cases = {
      {0, 2, 1, {u"", u"Flute", u"Cello"}},   // down: before row 2
      {2, 0, 0, {u"Cello", u"Flute", u""}},   // top
      {0, 3, 2, {u"", u"Cello", u"Flute"}},   // bottom
      {1, 99, 2, {u"Flute", u"Cello", u""}},  // clamped to the row after the last
      {0, 1, -1, {u"Flute", u"", u"Cello"}},  // its own place: nothing moves
      {1, 1, -1, {u"Flute", u"", u"Cello"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.target));
    ThreeStaves();
    const std::vector<uint8_t> first = Stream(1);
    InstSetupCurrentRow = c.from;
    EXPECT_EQ(MoveInstrumentStaff(c.from, c.target), c.result);
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(Stream(1), first);
  }
  // Through the sheet: Top on the last row, then Down on the first, the selection following.
  ThreeStaves();
  Answer({"tableView=2 top=click down=click close"});
  OpenInstSetupDialog();
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Flute", u"Cello", u""}));
  EXPECT_EQ(Shown("tableView"), "1");
}

TEST_F(InstSetupTest, DeletingAnEmptyStaffMovesTheLaterStavesUp) {
  ThreeStaves();
  const std::vector<uint8_t> cello = Stream(3);
  // A staff with notes cannot be deleted (a disabled button refuses the answer).
  Answer({"tableView=0 deleteInstrument=click close"});
  OpenInstSetupDialog();
  EXPECT_EQ(g_StaffCount, 4);
  Answer({"tableView=1 deleteInstrument=click close"});
  OpenInstSetupDialog();
  EXPECT_EQ(g_StaffCount, 3);
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Flute", u"Cello"}));
  EXPECT_EQ(Stream(2), cello);
  EXPECT_EQ(Last().form.Find("tableView")->rows, (std::vector<std::string>{"Flute", "Cello"}));
}

TEST_F(InstSetupTest, RenameAndNewStaffThroughTheChooser) {
  ThreeStaves();
  g_RewriteNotes = false;
  Answer({"tableView=2 rename=click close", "sectionTableView=Brass instrumentTableView=Trumpet ok"});
  OpenInstSetupDialog();
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Flute", u"", u"Trumpet"}));
  EXPECT_EQ(Last().form.Find("tableView")->rows[2], "Trumpet");

  Answer({"newInstrument=click close", "sectionTableView=Brass instrumentTableView=Trumpet ok"});
  OpenInstSetupDialog();
  EXPECT_EQ(g_StaffCount, 5);
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Flute", u"", u"Trumpet", u"Trumpet"}));
  EXPECT_EQ(g_ScoreDocument.descriptors[4].lineCount, 5);

  // A cancelled chooser changes nothing.
  Answer({"tableView=0 rename=click close", "cancel"});
  OpenInstSetupDialog();
  EXPECT_EQ(Names()[0], u"Flute");
}

}  // namespace

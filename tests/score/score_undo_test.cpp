// The undo ring and the backup: snapshots, undo and redo with their view state, the ring's wrap,
// failed restores, the periodic backup and recovery after an unclean stop.
#include <gtest/gtest.h>

#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "score/files/score_closing.h"
#include "score/pages/score_page_switch.h"
#include "score/pointer/placement_mode.h"
#include "score/score_globals.h"
#include "score_test_base.h"
#include "shell/score_window.h"

namespace score_test {
namespace {

namespace fs = std::filesystem;

// A score whose text byte at offset 5 of staff 1 marks the state.
void MarkedScore() { ScoreFixture().Staff(u"A", "raw:07,04,00,00,00,41,00 q:16 | / // q:17 | / //").Apply(); }
uint8_t Mark() { return g_ScoreDocument.staves[1].bytes[5]; }
// An edit: snapshot first, then change the mark.
void Edit(uint8_t mark) {
  ASSERT_TRUE(SaveScoreUndoState());
  g_ScoreDocument.staves[1].bytes[5] = mark;
  g_ScoreUndoUpToDate = false;
}

fs::path UndoFile(int position) {
  TCHAR path[kFolderPathUnits];
  ScoreUndoFilePath(path, position);
  return Str_Utf16ToUtf8(path);
}

// The score window's scroll offsets reach undo through the engine's hooks, as the shell installs
// them at start-up (its stand-in keeps the offsets last set).
class ScoreUndoTest : public ScoreTest {
 protected:
  void SetUp() override {
    ScoreTest::SetUp();
    g_Hooks.getScoreScrollOffsets = GetScoreScrollOffsets;
    g_Hooks.setScoreScrollOffsets = SetScoreScrollOffsets;
  }
  void TearDown() override {
    Hooks_ResetForTests();
    ScoreTest::TearDown();
  }
};

TEST_F(ScoreUndoTest, UndoAndRedoWalkTheStoredStates) {
  MarkedScore();
  Edit(1);
  Edit(2);
  EXPECT_EQ(g_ScoreUndoCount, 2);
  EXPECT_TRUE(CanUndoScoreEdit());
  EXPECT_FALSE(CanRedoScoreEdit());

  ASSERT_TRUE(UndoScoreEdit());
  EXPECT_EQ(Mark(), 1);
  EXPECT_EQ(g_ScoreUndoCount, 3) << "the present state was stored first";
  ASSERT_TRUE(UndoScoreEdit());
  EXPECT_EQ(Mark(), 0x41);
  EXPECT_EQ(g_ScoreUndoCount, 3) << "stored once only";
  EXPECT_FALSE(UndoScoreEdit()) << "nothing older";
  ASSERT_TRUE(RedoScoreEdit());
  EXPECT_EQ(Mark(), 1);
  ASSERT_TRUE(RedoScoreEdit());
  EXPECT_EQ(Mark(), 2);
  EXPECT_FALSE(RedoScoreEdit());
  EXPECT_EQ(g_ScoreUndoPos, 2);
}

TEST_F(ScoreUndoTest, ANewEditCutsTheRedoChain) {
  MarkedScore();
  Edit(1);
  Edit(2);
  ASSERT_TRUE(UndoScoreEdit());
  ASSERT_TRUE(CanRedoScoreEdit());
  Edit(9);
  EXPECT_FALSE(CanRedoScoreEdit());
  EXPECT_FALSE(RedoScoreEdit());
  ASSERT_TRUE(UndoScoreEdit());
  EXPECT_EQ(Mark(), 1) << "the new edit's previous state";
}

TEST_F(ScoreUndoTest, TheRingHoldsAtMost101StatesAndWraps) {
  MarkedScore();
  for (int k = 0; k < 101; ++k) Edit(static_cast<uint8_t>(k));
  EXPECT_EQ(g_ScoreUndoCount, 101);
  EXPECT_EQ(g_ScoreUndoPos, 101);
  EXPECT_EQ(g_ScoreUndoStart, 0);
  Edit(101);
  EXPECT_EQ(g_ScoreUndoPos, 0);
  EXPECT_EQ(g_ScoreUndoStart, 1);
  EXPECT_EQ(g_ScoreUndoCount, 101);
  // Undo at position 0 goes on from position 101.
  ASSERT_TRUE(UndoScoreEdit());
  EXPECT_EQ(g_ScoreUndoPos, 101);
  EXPECT_EQ(Mark(), 100);
  int undos = 1;
  while (UndoScoreEdit()) ++undos;
  EXPECT_LE(undos, 101);
  EXPECT_EQ(g_ScoreUndoPos, g_ScoreUndoStart);
  EXPECT_LE(g_ScoreUndoCount, 101);
  // Redo past 101 wraps to 0.
  while (g_ScoreUndoPos != 101) ASSERT_TRUE(RedoScoreEdit());
  ASSERT_TRUE(RedoScoreEdit());
  EXPECT_EQ(g_ScoreUndoPos, 0);
}

TEST_F(ScoreUndoTest, AFailedRestoreKeepsTheScoreAndTheRing) {
  MarkedScore();
  Edit(1);
  Edit(2);
  fs::remove(UndoFile(1));
  g_ScoreDiagnostics = ScoreDiagnostics();
  EXPECT_FALSE(UndoScoreEdit());
  EXPECT_STREQ(g_ScoreDiagnostics.lastKey, "ER_scoreundo");
  EXPECT_EQ(g_ScoreUndoPos, 2);
  EXPECT_EQ(Mark(), 2);
  EXPECT_EQ(g_ScorePageCount, 2);

  // A damaged undo file is refused the same way.
  WriteBytes(UndoFile(1), {'B', 'a', 'c', 'k', 'u', 'p', 0, 1, 2});
  EXPECT_FALSE(UndoScoreEdit());
  EXPECT_STREQ(g_ScoreDiagnostics.lastKey, "ER_badopt");
  EXPECT_EQ(g_ScoreUndoPos, 2);
  EXPECT_EQ(Mark(), 2);
}

TEST_F(ScoreUndoTest, ViewStateComesBackWithTheScore) {
  MarkedScore();
  ASSERT_TRUE(GoToScorePage(2, false, false, false));
  g_ScoreCaretState.caret = 3;
  g_ScoreCaretState.selectionCount = 2;
  g_ScoreCaretState.selection[0] = 4;
  g_ScoreCaretState.selection[1] = 5;
  g_HeadFlags[30] = 1;
  SetScoreScrollOffsets(12, -40);
  ASSERT_TRUE(SaveScoreUndoState());
  // The edit deletes page 2 and moves the view.
  DeleteCurrentPage(true);
  g_ScoreUndoUpToDate = false;
  g_ScoreCaretState = ScoreCaretState();
  g_HeadFlags[30] = 0;
  SetScoreScrollOffsets(0, 0);
  ASSERT_EQ(g_ScorePageCount, 1);

  ASSERT_TRUE(UndoScoreEdit());
  EXPECT_EQ(g_ScorePageCount, 2);
  EXPECT_EQ(g_ScoreCurrentPage, 2);
  EXPECT_EQ(g_ScoreCaretState.caret, 3);
  EXPECT_EQ(g_ScoreCaretState.selectionCount, 2);
  EXPECT_EQ(g_ScoreCaretState.selection[1], 5);
  EXPECT_EQ(g_HeadFlags[30], 1);
  int32_t h = 0;
  int32_t v = 0;
  GetScoreScrollOffsets(&h, &v);
  EXPECT_EQ(h, 12);
  EXPECT_EQ(v, -40);

  // Redo shows the page the edit was made on: the last page when that page is gone.
  ASSERT_TRUE(RedoScoreEdit());
  EXPECT_EQ(g_ScorePageCount, 1);
  EXPECT_EQ(g_ScoreCurrentPage, 1);
}

TEST_F(ScoreUndoTest, AScoreWithoutPagesEmptiesTheRing) {
  MarkedScore();
  Edit(1);
  ASSERT_TRUE(fs::exists(UndoFile(0)));
  ResetScoreDocumentForTests();
  EXPECT_FALSE(SaveScoreUndoState());
  EXPECT_EQ(g_ScoreUndoCount, 0);
  EXPECT_FALSE(fs::exists(UndoFile(0)));
  EXPECT_FALSE(UndoScoreEdit());
}

TEST_F(ScoreUndoTest, BackupIsWrittenWhenDueAndRecoveredAfterAnUncleanStop) {
  TCHAR backupPath[kFolderPathUnits];
  File_BackupFilePath(backupPath);
  const fs::path backup = Str_Utf16ToUtf8(backupPath);

  EXPECT_FALSE(AutoSaveScore(true, false)) << "no score, no backup";
  EXPECT_FALSE(fs::exists(backup));

  MarkedScore();
  g_ScoreLastBackupTime = Time_Centiseconds();
  EXPECT_FALSE(AutoSaveScore(false, false)) << "the period has not passed";
  host::Clock_Advance(5LL * 60 * 1'000'000);
  g_ScoreDragInProgress = true;
  EXPECT_FALSE(AutoSaveScore(false, false)) << "not while dragging";
  g_ScoreDragInProgress = false;
  g_PlacementMode = true;
  EXPECT_FALSE(AutoSaveScore(false, false)) << "not while an object waits to be placed";
  g_PlacementMode = false;
  g_Hooks.isScorePlaying = [](bool) { return true; };
  EXPECT_FALSE(AutoSaveScore(false, false)) << "not while the score plays";
  g_Hooks.isScorePlaying = [](bool) { return false; };
  EXPECT_TRUE(AutoSaveScore(false, false));
  EXPECT_TRUE(fs::exists(backup));
  g_ScoreAutosaveMinutes = 0;
  host::Clock_Advance(59LL * 1'000'000);
  EXPECT_FALSE(AutoSaveScore(false, false));
  host::Clock_Advance(1'000'000);
  EXPECT_TRUE(AutoSaveScore(false, false)) << "a period of 0 counts as one minute";

  // The program stopped without cleaning up: the crash marker was found at start-up.
  const std::vector<uint8_t> kept = StreamBytes(1);
  ResetScoreDocumentForTests();
  g_FileCrashMarkerFound = true;
  host::ui::Headless_QueueAnswerByTitle(u"Yes");
  ASSERT_TRUE(OfferScoreBackupRecovery());
  EXPECT_EQ(StreamBytes(1), kept);
  EXPECT_EQ(std::u16string(g_ScoreDocument.name), u"Backup");
  EXPECT_EQ(g_ScoreSaved, 0);
  EXPECT_EQ(g_ScoreDocument.path[0], 0) << "a backup is no document path";

  // Declined: the backup is deleted.
  host::ui::Headless_QueueAnswerByTitle(u"No");
  EXPECT_FALSE(OfferScoreBackupRecovery());
  EXPECT_FALSE(fs::exists(backup));
  g_FileCrashMarkerFound = false;
}

}  // namespace
}  // namespace score_test

// The one table of upward calls: with nothing installed every entry of the engine's groups can be
// called and does nothing while the window layer's and the drop model's are empty, an installed
// entry is the one called, and the tests' reset takes it out again.
#include "platform/hooks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/platform_globals.h"

namespace {

std::string g_calls;

void RecordBusyBegin() { g_calls += "busy+ "; }
void RecordBusyEnd() { g_calls += "busy- "; }
int32_t RecordProgressBegin(const TCHAR* title) {
  g_calls += "bar(";
  for (const TCHAR* at = title; *at != 0; ++at) g_calls += static_cast<char>(*at);
  g_calls += ") ";
  return 7;
}
void RecordProgressSet(int32_t percent) { g_calls += std::to_string(percent) + "% "; }
void RecordProgressEnd() { g_calls += "bar- "; }
void RecordAutoSave(int32_t forced) { g_calls += "autosave(" + std::to_string(forced) + ") "; }

void CallEveryEntry(int32_t* barHandle) {
  g_Hooks.busyBegin();
  *barHandle = g_Hooks.progressBegin(u"Saving");
  g_Hooks.progressSet(40);
  g_Hooks.progressEnd();
  g_Hooks.busyEnd();
  g_Hooks.autoSaveProject(1);
  g_Hooks.openWaveviewWindows();
  g_Hooks.requestWaveviewRedraw();
  g_Hooks.refreshWaveviewIf(1);
  g_Hooks.updateWaveviewExtent();
  g_Hooks.updateWaveviewScrollbars(1, 0, 1);
  g_Hooks.updateWaveviewTitle();
  g_Hooks.setWaveviewScaleMode(32, 0);
  g_Hooks.hideInputMeter();
  g_Hooks.endWaveviewDrag();
  g_Hooks.showScorePreviewPane();
  g_Hooks.scrollFrequencyToNoteAt(3, 0);
  g_Hooks.setTimeSelectionFromNotes(0);
  g_Hooks.stopPlayback();
  g_Hooks.reportNoteSwapToPlayback(3);
  g_Hooks.requestScoreRelayout();
  if (g_Hooks.relayoutScoreView(0, true) != 0) g_calls += "relayout ";
  if (g_Hooks.saveByDocumentType(25205)) g_calls += "saved ";
  if (g_Hooks.runScoreSavePanel(25205)) g_calls += "panel ";
  int32_t horizontal = 5;
  int32_t vertical = 6;
  g_Hooks.getScoreScrollOffsets(&horizontal, &vertical);
  if (horizontal != 0 || vertical != 0) g_calls += "scrolled ";
  g_Hooks.setScoreScrollOffsets(1, 2);
}

class HooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Hooks_ResetForTests();
    g_calls.clear();
  }
  void TearDown() override { Hooks_ResetForTests(); }
};

TEST_F(HooksTest, WithNothingInstalledEveryEntryIsCallableAndDoesNothing) {
  // The table is all function pointers: the engine's entries are set, the window layer's and the
  // drop model's (from createScoreWindows on) empty.
  const Hooks defaults = Hooks_Defaults();
  void (*entries[sizeof defaults / sizeof(void (*)())])();
  std::memcpy(entries, &defaults, sizeof defaults);
  const std::size_t firstEmpty = offsetof(Hooks, createScoreWindows) / sizeof(void (*)());
  for (std::size_t i = 0; i < std::size(entries); ++i) {
    if (i < firstEmpty) {
      EXPECT_NE(entries[i], nullptr) << "entry " << i;
    } else {
      EXPECT_EQ(entries[i], nullptr) << "entry " << i;
    }
  }

  int32_t barHandle = -1;
  CallEveryEntry(&barHandle);
  EXPECT_EQ(barHandle, 0);  // no bar shown
  EXPECT_EQ(g_calls, "");
  // Nothing plays: the song's edits and project opens go on as they do without playback.
  bool playingTrack = true;
  NoteSelection* selection = reinterpret_cast<NoteSelection*>(&playingTrack);
  EXPECT_FALSE(g_Hooks.isWavePlaying(true, &playingTrack, &selection));
  EXPECT_TRUE(playingTrack);  // the outputs are left alone
  EXPECT_NE(selection, nullptr);
  EXPECT_FALSE(g_Hooks.playbackNoteIndexExists());
  EXPECT_EQ(g_Hooks.notifyWaveChanged(), 0);
  EXPECT_EQ(g_Hooks.ripOptionsDeclined(), 0);  // the rip options in force are taken
}

// The entries that answer a question start with the answer the view gives before it exists: no
// pointer time, no time selection shown, no time axis.
TEST_F(HooksTest, TheQuestionsStartWithTheAnswersOfAViewThatDoesNotExist) {
  EXPECT_EQ(g_Hooks.waveviewPointerTime(), -1.0);
  EXPECT_FALSE(g_Hooks.isTimeSelectionShown());
  // Without a view's time axis a time stays on its own bars.
  EXPECT_EQ(g_Hooks.viewTimeToBarPosition(3.5), 1.75f);  // bars of 2 s
  EXPECT_EQ(g_Hooks.mapTimeToCurrentTrack(2, 3.5f), 3.5f);
  EXPECT_EQ(g_Hooks.mapTimeBetweenTracks(1, 2, 3.5f), 3.5f);
}

TEST_F(HooksTest, InstalledEntriesAreCalledAndTheResetTakesThemOut) {
  g_Hooks.busyBegin = RecordBusyBegin;
  g_Hooks.busyEnd = RecordBusyEnd;
  g_Hooks.progressBegin = RecordProgressBegin;
  g_Hooks.progressSet = RecordProgressSet;
  g_Hooks.progressEnd = RecordProgressEnd;
  g_Hooks.autoSaveProject = RecordAutoSave;
  int32_t barHandle = -1;
  CallEveryEntry(&barHandle);
  EXPECT_EQ(barHandle, 7);
  EXPECT_EQ(g_calls, "busy+ bar(Saving) 40% bar- busy- autosave(1) ");

  // The platform's reset of every record (each test's start) takes them out too.
  Platform_ResetGlobals();
  g_calls.clear();
  CallEveryEntry(&barHandle);
  EXPECT_EQ(barHandle, 0);
  EXPECT_EQ(g_calls, "");
}

}  // namespace

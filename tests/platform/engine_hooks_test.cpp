// The engine's table of upward calls: with nothing installed every entry can be called and does
// nothing, an installed entry is the one called, and the tests' reset takes it out again.
#include "platform/engine_hooks.h"

#include <gtest/gtest.h>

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
  g_EngineHooks.busyBegin();
  *barHandle = g_EngineHooks.progressBegin(u"Saving");
  g_EngineHooks.progressSet(40);
  g_EngineHooks.progressEnd();
  g_EngineHooks.busyEnd();
  g_EngineHooks.autoSaveProject(1);
  g_EngineHooks.openWaveviewWindows();
  g_EngineHooks.requestWaveviewRedraw();
  g_EngineHooks.refreshWaveviewIf(1);
  g_EngineHooks.updateWaveviewExtent();
  g_EngineHooks.updateWaveviewScrollbars(1, 0, 1);
  g_EngineHooks.updateWaveviewTitle();
  g_EngineHooks.setWaveviewScaleMode(32, 0);
  g_EngineHooks.hideInputMeter();
  g_EngineHooks.endWaveviewDrag();
  g_EngineHooks.showScorePreviewPane();
  g_EngineHooks.scrollFrequencyToNoteAt(3, 0);
  g_EngineHooks.setTimeSelectionFromNotes(0);
  g_EngineHooks.stopPlayback();
  g_EngineHooks.reportNoteSwapToPlayback(3);
  g_EngineHooks.requestScoreRelayout();
  if (g_EngineHooks.relayoutScoreView(0, true) != 0) g_calls += "relayout ";
  if (g_EngineHooks.saveByDocumentType(25205)) g_calls += "saved ";
  if (g_EngineHooks.runScoreSavePanel(25205)) g_calls += "panel ";
  int32_t horizontal = 5;
  int32_t vertical = 6;
  g_EngineHooks.getScoreScrollOffsets(&horizontal, &vertical);
  if (horizontal != 0 || vertical != 0) g_calls += "scrolled ";
  g_EngineHooks.setScoreScrollOffsets(1, 2);
}

class EngineHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineHooks_ResetForTests();
    g_calls.clear();
  }
  void TearDown() override { EngineHooks_ResetForTests(); }
};

TEST_F(EngineHooksTest, WithNothingInstalledEveryEntryIsCallableAndDoesNothing) {
  // Every entry is set: the table is all function pointers.
  const EngineHooks defaults = EngineHooks_Defaults();
  void (*entries[sizeof defaults / sizeof(void (*)())])();
  std::memcpy(entries, &defaults, sizeof defaults);
  for (auto entry : entries) EXPECT_NE(entry, nullptr);

  int32_t barHandle = -1;
  CallEveryEntry(&barHandle);
  EXPECT_EQ(barHandle, 0);  // no bar shown
  EXPECT_EQ(g_calls, "");
  // Nothing plays: the song's edits and project opens go on as they do without playback.
  bool playingTrack = true;
  NoteSelection* selection = reinterpret_cast<NoteSelection*>(&playingTrack);
  EXPECT_FALSE(g_EngineHooks.isWavePlaying(true, &playingTrack, &selection));
  EXPECT_TRUE(playingTrack);  // the outputs are left alone
  EXPECT_NE(selection, nullptr);
  EXPECT_FALSE(g_EngineHooks.playbackNoteIndexExists());
  EXPECT_EQ(g_EngineHooks.notifyWaveChanged(), 0);
  EXPECT_EQ(g_EngineHooks.ripOptionsDeclined(), 0);  // the rip options in force are taken
}

// The entries that answer a question start with the answer the view gives before it exists: no
// pointer time, no time selection shown, no time axis.
TEST_F(EngineHooksTest, TheQuestionsStartWithTheAnswersOfAViewThatDoesNotExist) {
  EXPECT_EQ(g_EngineHooks.waveviewPointerTime(), -1.0);
  EXPECT_FALSE(g_EngineHooks.isTimeSelectionShown());
  // Without a view's time axis a time stays on its own bars.
  EXPECT_EQ(g_EngineHooks.viewTimeToBarPosition(3.5), 1.75f);  // bars of 2 s
  EXPECT_EQ(g_EngineHooks.mapTimeToCurrentTrack(2, 3.5f), 3.5f);
  EXPECT_EQ(g_EngineHooks.mapTimeBetweenTracks(1, 2, 3.5f), 3.5f);
}

TEST_F(EngineHooksTest, InstalledEntriesAreCalledAndTheResetTakesThemOut) {
  g_EngineHooks.busyBegin = RecordBusyBegin;
  g_EngineHooks.busyEnd = RecordBusyEnd;
  g_EngineHooks.progressBegin = RecordProgressBegin;
  g_EngineHooks.progressSet = RecordProgressSet;
  g_EngineHooks.progressEnd = RecordProgressEnd;
  g_EngineHooks.autoSaveProject = RecordAutoSave;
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

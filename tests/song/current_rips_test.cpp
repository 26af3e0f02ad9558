// The rip the loaded project came from: finding, adding and renaming it, its read state, and the
// pruning when the song is cleared.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/test_support.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "song/rip_list.h"
#include "song/song_globals.h"
#include "song/track_types.h"

namespace {

std::u16string ZurivaFile(const std::u16string& name) {
  TCHAR path[kFolderPathUnits];
  File_ZurivaPath(path, name.c_str());
  return path;
}

class CurrentRipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    File_InitFolderPaths();
    File_CreateSharedFolders(false);
    std::filesystem::remove_all(Str_ToNarrow(ZurivaFile(u"").c_str()));
    std::filesystem::create_directories(Str_ToNarrow(ZurivaFile(u"").c_str()));
  }
  void TearDown() override { melo_test::ResetEngine(); }

  // A rip added by path; its index.
  static int32_t Add(const std::u16string& path, bool fromQueue = false) {
    return TLAddRip(path.c_str(), fromQueue, true);
  }
  // The index of the rip whose id is `id`, or -1: the list is kept sorted, so rips move.
  static int32_t IndexOf(int32_t id) {
    for (int32_t i = 0; i < g_TLRipCount; ++i) {
      if (g_TLRips[i].id == id) return i;
    }
    return -1;
  }
};

TEST_F(CurrentRipTest, TheReadStateFollowsTheSongsTracks) {
  struct Case {
    uint32_t tracks;
    uint8_t firstFlags;
    uint8_t before;
    uint8_t after;
  } const cases[] = {
      {0, 0, kTLRipRead, kTLRipUnread},                     // no track: unread
      {1, kTLTrackFlagSequence, kTLRipRead, kTLRipUnread},  // one track that is not a note track
      {1, 0, kTLRipUnread, kTLRipRead},                     // one note track
      {2, kTLTrackFlagSequence, kTLRipUnread, kTLRipRead},  // two tracks, whatever their kind
      {2, 0, kTLRipQueued, kTLRipQueued},                   // a queued rip is not finished
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tracks << " tracks, flags " << int(c.firstFlags));
    melo_test::ResetEngine();
    ASSERT_EQ(Add(u"take"), 0);  // no folder: a finished rip without files
    g_TLRips[0].state = c.before;
    g_CurrentProjectRipId = g_TLRips[0].id;
    g_TLTrackCount = c.tracks;
    g_TLTracks[0].flags = c.firstFlags;
    UpdateCurrentRipReadState();
    EXPECT_EQ(g_TLRips[0].state, c.after);
    g_TLTrackCount = 0;
  }
  // Without a current project rip nothing changes.
  g_CurrentProjectRipId = 0;
  g_TLRips[0].state = kTLRipUnread;
  g_TLTrackCount = 1;
  UpdateCurrentRipReadState();
  EXPECT_EQ(g_TLRips[0].state, kTLRipUnread);
  g_TLTrackCount = 0;
}

TEST_F(CurrentRipTest, AnOpenedProjectIsFoundOrAddedAndASaveRenamesIt) {
  const std::u16string first = ZurivaFile(u"First.qtl");
  const std::u16string other = ZurivaFile(u"Other.qtl");
  ASSERT_EQ(Add(u"queued", true), 0);
  ASSERT_EQ(Add(other), 0);  // "queued" has no folder: a finished rip, sorted after "Other"
  const int32_t otherId = g_TLRips[0].id;

  // No current project rip: nothing to rename.
  EXPECT_FALSE(StoreCurrentProjectPath(first.c_str()));

  // Found by its path, without regard to case.
  std::u16string upper = other;
  for (char16_t& c : upper) c = c >= u'a' && c <= u'z' ? c - 32 : c;
  FindProjectRipByPath(upper.c_str());
  EXPECT_EQ(g_CurrentProjectRipId, otherId);

  // A path that no rip has is added (sorted first) and becomes current; opening it again finds the
  // same rip.
  SetCurrentProjectRip(first.c_str());
  ASSERT_EQ(g_TLRipCount, 3);
  const int32_t added = IndexOf(g_CurrentProjectRipId);
  ASSERT_EQ(added, 0);
  EXPECT_EQ(std::u16string(g_TLRips[added].projectPath), first);
  EXPECT_NE(g_CurrentProjectRipId, otherId);
  const int32_t firstId = g_CurrentProjectRipId;
  SetCurrentProjectRip(first.c_str());
  EXPECT_EQ(g_TLRipCount, 3);
  EXPECT_EQ(g_CurrentProjectRipId, firstId);

  // Saved under another name: the rip follows, and the saved list says so.
  const std::u16string saved = ZurivaFile(u"Renamed take.qtl");
  std::ofstream(Str_ToNarrow(saved.c_str())) << "x";
  EXPECT_TRUE(StoreCurrentProjectPath(saved.c_str()));
  EXPECT_EQ(std::u16string(g_TLRips[added].projectPath), saved);
  EXPECT_EQ(std::u16string(g_TLRips[added].name), u"Renamed take");
  TLResetRipListForTests();
  TLLoadRipList(nullptr);
  bool found = false;
  for (int32_t i = 0; i < g_TLRipCount; ++i) {
    found = found || (std::u16string(g_TLRips[i].projectPath) == saved &&
                      std::u16string(g_TLRips[i].name) == u"Renamed take");
  }
  EXPECT_TRUE(found);
}

TEST_F(CurrentRipTest, ClearingTheSongForgetsTheRipAndDropsFinishedRipsWithoutFiles) {
  const std::u16string project = ZurivaFile(u"Kept.qtl");
  std::ofstream(Str_ToNarrow(project.c_str())) << "x";
  // Each add answers where the sorted list put its rip: the queued one first, the finished ones by
  // name.
  ASSERT_EQ(Add(u"recording"), 0);  // finished, no files: goes
  const int32_t recordingId = g_TLRips[0].id;
  ASSERT_EQ(Add(project), 0);                       // keeps its project
  ASSERT_EQ(Add(ZurivaFile(u"Job.qtl"), true), 0);  // queued
  g_TLRips[0].state = 40;                           // ripping
  ASSERT_EQ(Add(u"another"), 1);                    // finished, no files: goes
  ASSERT_EQ(IndexOf(recordingId), 3);
  g_CurrentProjectRipId = recordingId;
  g_TLCurrentTrack = 0;

  PruneRipList();
  EXPECT_EQ(g_CurrentProjectRipId, 0);
  ASSERT_EQ(g_TLRipCount, 2);
  EXPECT_EQ(g_TLRips[0].state, 40);
  EXPECT_EQ(std::u16string(g_TLRips[1].projectPath), project);
  EXPECT_EQ(g_TLCurrentTrack, 0);

  // When every rip goes, the list empties but the song keeps its current track.
  melo_test::ResetEngine();
  ASSERT_EQ(Add(u"only"), 0);
  g_TLCurrentTrack = 0;
  PruneRipList();
  EXPECT_EQ(g_TLRipCount, 0);
  EXPECT_EQ(g_TLCurrentTrack, 0);
}

// The loaded score's rip: found by its score path or added for the file, given a saved score's
// path, taken over from the project it was created from, and forgotten when the score is
// discarded.
TEST_F(CurrentRipTest, TheScoreHasItsOwnCurrentRipBesideTheProjects) {
  const std::u16string score = ZurivaFile(u"Evening.opt");
  ASSERT_EQ(Add(score), 0);  // a score of its own
  EXPECT_EQ(std::u16string(g_TLRips[0].scorePath), score);

  // No current score rip: a saved path has nowhere to go.
  EXPECT_FALSE(StoreCurrentScorePath(score.c_str()));

  // Found by its score path without regard to case; a path no rip has leaves it.
  std::u16string upper = score;
  for (char16_t& c : upper) c = c >= u'a' && c <= u'z' ? c - 32 : c;
  FindScoreRipByPath(upper.c_str());
  EXPECT_EQ(g_CurrentScoreRipId, g_TLRips[0].id);
  FindScoreRipByPath(ZurivaFile(u"Unknown.opt").c_str());
  EXPECT_EQ(g_CurrentScoreRipId, g_TLRips[0].id);
  EXPECT_TRUE(IsCurrentScoreRow(0));
  EXPECT_FALSE(IsCurrentScoreRow(7));  // not a row

  // Opening the same score again finds its rip; another score file gets a rip of its own.
  SetCurrentScoreRip(score.c_str());
  EXPECT_EQ(g_TLRipCount, 1);
  const std::u16string other = ZurivaFile(u"Other.opt");
  SetCurrentScoreRip(other.c_str());
  ASSERT_EQ(g_TLRipCount, 2);
  EXPECT_EQ(g_CurrentScoreRipId, g_TLRips[1].id);
  EXPECT_EQ(std::u16string(g_TLRips[1].name), u"Other");
  EXPECT_FALSE(IsCurrentScoreRow(0));

  // Without a project rip a created score keeps the score rip it had.
  ScoreRipFollowsProjectRip();
  EXPECT_EQ(g_CurrentScoreRipId, g_TLRips[1].id);
  // A score created from a recording's song belongs to the recording's rip; saving it keeps its
  // path there, the name unchanged.
  SetCurrentProjectRip(u"recording");
  ASSERT_EQ(g_TLRipCount, 3);
  EXPECT_TRUE(IsCurrentProjectRow(2));
  ScoreRipFollowsProjectRip();
  EXPECT_TRUE(IsCurrentScoreRow(2));
  const std::u16string saved = ZurivaFile(u"Recording score.opt");
  EXPECT_TRUE(StoreCurrentScorePath(saved.c_str()));
  EXPECT_EQ(std::u16string(g_TLRips[2].scorePath), saved);
  EXPECT_EQ(std::u16string(g_TLRips[2].name), u"recording");

  // Discarding the score forgets its rip; the rip keeps its score file and stays.
  DetachCurrentScoreRip();
  EXPECT_EQ(g_CurrentScoreRipId, 0);
  EXPECT_EQ(g_TLRipCount, 3);
  EXPECT_TRUE(IsCurrentProjectRow(2));
}

// A forgotten current rip that keeps no file goes, unless it is the other current rip.
TEST_F(CurrentRipTest, ForgettingOneCurrentRipKeepsTheOther) {
  SetCurrentProjectRip(u"score take");  // a recording, never saved
  ScoreRipFollowsProjectRip();          // a score created from it
  // The song is cleared while the score stays open: the rip stays for the score.
  PruneRipList();
  EXPECT_EQ(g_CurrentProjectRipId, 0);
  ASSERT_EQ(g_TLRipCount, 1);
  EXPECT_TRUE(IsCurrentScoreRow(0));
  // Another recording, then the score is discarded: the score's rip goes, the song's stays.
  SetCurrentProjectRip(u"project take");
  ASSERT_EQ(g_TLRipCount, 2);
  DetachCurrentScoreRip();
  ASSERT_EQ(g_TLRipCount, 1);
  EXPECT_EQ(std::u16string(g_TLRips[0].name), u"project take");
  EXPECT_TRUE(IsCurrentProjectRow(0));
}

}  // namespace

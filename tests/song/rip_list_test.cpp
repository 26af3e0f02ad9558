// The rip list: its file in every version, adding, removing and naming rips.
#include "song/rip_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "song/project_fixture.h"
#include "song/song_globals.h"

namespace {

using song_test::ByteWriter;

std::filesystem::path ListPath() {
  TCHAR path[kFolderPathUnits];
  File_RipListsPath(path, u"RipList.riplist");
  return Str_ToNarrow(path);
}

std::u16string ZurivaFile(const std::u16string& name) {
  TCHAR path[kFolderPathUnits];
  File_ZurivaPath(path, name.c_str());
  return path;
}

void Touch(const std::u16string& path) {
  std::filesystem::create_directories(std::filesystem::path(Str_ToNarrow(path.c_str())).parent_path());
  std::ofstream(Str_ToNarrow(path.c_str())) << "x";
}

void PutList(const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(ListPath().parent_path());
  std::ofstream out(ListPath(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One rip of `version` in the file's layout, with a score path and one cut.
void WriteRip(ByteWriter& file, uint16_t version, const std::u16string& name, const std::u16string& score,
              uint8_t state, uint16_t flags) {
  file.LineW(name).F32(-1.0f).LineW(u"").U16(flags).U8(7).U8(1).U8(1).F32(2.5f);
  file.U16(1).U16(2).U16(3).U16(4).U8(state);
  if (version >= 3) file.LineW(score).I32(40);
  if (version >= 4) file.LineW(u"/music/" + name + u".mp3");
  if (version >= 5) file.U32(44100).U16(2).U16(16);
  if (version >= 6) file.I32(-5).I32(6);
  if (version >= 7) file.F32(8.0f);
  file.LineW(u"cut").F32(1.0f).F32(3.0f).U16(9).U16(10);
  if (version >= 2) file.I32(11);
  if (version >= 6) file.I32(12).I32(13);
  if (version >= 7) file.F32(14.0f);
}

class RipListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    File_InitFolderPaths();
    File_CreateSharedFolders(false);
    std::filesystem::remove(ListPath());
    std::filesystem::remove_all(Str_ToNarrow(ZurivaFile(u"").c_str()));
    score_ = ZurivaFile(u"kept.opt");
    Touch(score_);
  }
  void TearDown() override { melo_test::ResetEngine(); }
  std::u16string score_;
};

// Every version reads its own fields; those it lacks keep their defaults. Written back, the list
// is version 7 and reads the same.
TEST_F(RipListTest, EveryVersionReadsItsFieldsAndRoundTripsAsVersion7) {
  for (uint16_t version = 1; version <= 8; ++version) {
    SCOPED_TRACE(version);
    ByteWriter file;
    file.U32(kTLRipListCommitMark).U16(version).U16(2).I32(1);
    WriteRip(file, version, u"one", score_, 101, 0x0C);
    WriteRip(file, version, u"two", score_, 30, 0x01);
    PutList(file.bytes);

    for (int pass = 0; pass < 2; ++pass) {  // the second pass reads the list as saved
      TLLoadRipList(nullptr);
      // Version 1 and 2 rips have no score path: finished and without files, the first is dropped.
      const bool scores = version >= 3;
      ASSERT_EQ(g_TLRipCount, scores ? 2 : 1);
      EXPECT_EQ(g_TLCurrentRip, scores ? 1 : 0);
      const TLRip& rip = g_TLRips[scores ? 1 : 0];
      EXPECT_EQ(std::u16string(rip.name), u"two");
      EXPECT_EQ(rip.state, 30);
      EXPECT_EQ(rip.flags, 0x01);
      EXPECT_EQ(rip.firstFloat, -1.0f);
      EXPECT_EQ(rip.thirdFloat, 2.5f);
      EXPECT_EQ(rip.extraWords[3], 4);
      EXPECT_NE(rip.id, 0);
      EXPECT_EQ(rip.id == 40, scores);
      EXPECT_EQ(rip.sampleRate, version >= 5 ? 44100u : 0u);
      EXPECT_EQ(rip.extraValues[0], version >= 6 ? -5 : 0);
      EXPECT_EQ(rip.secondFloat, version >= 7 ? 8.0f : 4.0f);
      EXPECT_EQ(std::u16string(rip.sourcePath), version >= 4 ? u"/music/two.mp3" : u"");
      ASSERT_EQ(rip.cutCount, 1);
      EXPECT_EQ(std::u16string(rip.cuts[0].name), u"cut");
      EXPECT_EQ(rip.cuts[0].values[0], version >= 2 ? 11 : 0);
      EXPECT_EQ(rip.cuts[0].values[2], version >= 6 ? 13 : 0);
      EXPECT_EQ(rip.cuts[0].secondFloat, version >= 7 ? 14.0f : 4.0f);
      if (scores) {
        EXPECT_EQ(g_TLRips[0].flags, 0x04);  // the selection bit is never restored
        EXPECT_EQ(std::u16string(g_TLRips[0].scorePath), score_);
      }
      ASSERT_TRUE(TLSaveRipList(nullptr, false));
      std::ifstream in(ListPath(), std::ios::binary);
      in.seekg(4);
      EXPECT_EQ(in.get(), 7);
    }
  }
}

// Names as long as a rip's name can be, with CRs and LFs, or forged to look like the fields of a
// further rip: each keeps its rip, and the list reads back whole after a restart.
TEST_F(RipListTest, LongAndLineBreakingNamesKeepEveryRip) {
  const std::vector<std::u16string> names = {std::u16string(127, u'n'), u"a\rb", u"two\r\nlines\n",
                                             u"forged\r\n\x4567\x0123\r\n", u"plain"};
  for (const std::u16string& name : names) {
    const std::u16string score = ZurivaFile(name + u".opt");
    Touch(score);
    ASSERT_GE(TLAddRip(score.c_str(), false, true), 0);
  }
  std::vector<std::u16string> before;
  for (int32_t i = 0; i < g_TLRipCount; ++i) before.emplace_back(g_TLRips[i].name);
  ASSERT_TRUE(TLSaveRipList(nullptr, false));
  TLLoadRipList(nullptr);
  ASSERT_EQ(g_TLRipCount, static_cast<int32_t>(names.size()));
  for (int32_t i = 0; i < g_TLRipCount; ++i) {
    EXPECT_EQ(std::u16string(g_TLRips[i].name), before[static_cast<size_t>(i)]);
    EXPECT_EQ(std::u16string(g_TLRips[i].scorePath), ZurivaFile(before[static_cast<size_t>(i)] + u".opt"));
  }
}

// A name longer than the format's 127 units (written by another program) is cut, and the rips
// after it are read in place.
TEST_F(RipListTest, ANameBeyondItsCapacityIsCutAndTheFieldsStayAligned) {
  ByteWriter file;
  file.U32(kTLRipListCommitMark).U16(7).U16(3).I32(2);
  WriteRip(file, 7, std::u16string(300, u'x'), score_, 101, 0);
  WriteRip(file, 7, u"middle", score_, 101, 0);
  WriteRip(file, 7, u"last", score_, 30, 0);
  PutList(file.bytes);
  TLLoadRipList(nullptr);
  ASSERT_EQ(g_TLRipCount, 3);
  EXPECT_EQ(std::u16string(g_TLRips[0].name), std::u16string(127, u'x'));
  EXPECT_EQ(std::u16string(g_TLRips[0].scorePath), score_);
  EXPECT_EQ(std::u16string(g_TLRips[1].name), u"middle");
  EXPECT_EQ(std::u16string(g_TLRips[2].name), u"last");
  EXPECT_EQ(g_TLRips[2].state, 30);
  EXPECT_EQ(g_TLRips[2].cuts[0].values[2], 13);
  EXPECT_EQ(g_TLCurrentRip, 2);
}

TEST_F(RipListTest, AShorterListKeepsTheFileLengthAndReadsOnlyItsCount) {
  for (int i = 0; i < 10; ++i) ASSERT_GE(TLAddRip(score_.c_str(), false, true), 0);
  ASSERT_EQ(g_TLRipCount, 10);
  const auto longLength = std::filesystem::file_size(ListPath());
  while (g_TLRipCount > 3) TLRemoveRip(0, false);
  ASSERT_TRUE(TLSaveRipList(nullptr, false));
  EXPECT_EQ(std::filesystem::file_size(ListPath()), longLength);
  TLLoadRipList(nullptr);
  EXPECT_EQ(g_TLRipCount, 3);
}

// An interrupted save (mark 0) and damaged counts: nothing beyond what the file holds is read.
TEST_F(RipListTest, UnsavedAndDamagedFilesGiveNoMoreThanTheyHold) {
  ByteWriter unsaved;
  unsaved.U32(0).U16(7).U16(1).I32(0);
  WriteRip(unsaved, 7, u"one", score_, 101, 0);
  PutList(unsaved.bytes);
  TLLoadRipList(nullptr);
  EXPECT_EQ(g_TLRipCount, 0);

  ByteWriter overCounted;
  overCounted.U32(kTLRipListCommitMark).U16(7).U16(60000).I32(59999);
  WriteRip(overCounted, 7, u"one", score_, 101, 0);
  PutList(overCounted.bytes);
  TLLoadRipList(nullptr);
  EXPECT_EQ(g_TLRipCount, 1);
  EXPECT_EQ(g_TLCurrentRip, -1);
}

TEST_F(RipListTest, AFinishedRipWithoutFilesIsDroppedAndTheCurrentRipFollows) {
  ByteWriter file;
  file.U32(kTLRipListCommitMark).U16(7).U16(3).I32(2);
  WriteRip(file, 7, u"kept", score_, 101, 0);
  WriteRip(file, 7, u"gone", ZurivaFile(u"missing.opt"), 100, 0);
  WriteRip(file, 7, u"last", score_, 100, 0);
  PutList(file.bytes);
  TLLoadRipList(nullptr);
  ASSERT_EQ(g_TLRipCount, 2);
  EXPECT_EQ(std::u16string(g_TLRips[1].name), u"last");
  EXPECT_EQ(g_TLCurrentRip, 1);
}

TEST_F(RipListTest, AddingFindsProjectsButNotScoresAndRemovingTheLastClearsTheTrack) {
  const std::u16string project = ZurivaFile(u"song.qtl");
  Touch(project);
  EXPECT_EQ(TLAddRip(project.c_str(), false, true), 0);
  EXPECT_EQ(TLAddRip(project.c_str(), false, true), 0);
  // Each add answers where the sorted list put its rip ("kept" before "song").
  EXPECT_EQ(TLAddRip(score_.c_str(), false, true), 0);
  EXPECT_EQ(TLAddRip(score_.c_str(), false, true), 1);
  EXPECT_EQ(g_TLRipCount, 3);
  EXPECT_EQ(std::u16string(g_TLRips[2].name), u"song");
  EXPECT_EQ(std::u16string(g_TLRips[1].scorePath), score_);
  EXPECT_EQ(TLAddRip(ZurivaFile(u"queued.qtl").c_str(), true, true), 0);
  EXPECT_EQ(g_TLRips[0].state, kTLRipQueued);

  g_TLCurrentTrack = 0;
  while (g_TLRipCount > 0) TLRemoveRip(0, false);
  EXPECT_EQ(g_TLRips, nullptr);
  EXPECT_EQ(g_TLCurrentTrack, -1);
}

// Queued and ripping rips head the list in the order they came; the finished ones follow by name
// in natural order: digit runs compare as numbers up to four digits ("Track 9" before "Track 10",
// "Album 999" before "Album 1000"), case aside, equal names in the order they came. Each add
// answers where its rip went, and the current rip read from the file follows its rip.
TEST_F(RipListTest, RipsAreOrderedRippingFirstThenByNaturalNameAndTheCurrentRipFollows) {
  ByteWriter file;
  file.U32(kTLRipListCommitMark).U16(7).U16(1).I32(0);
  WriteRip(file, 7, u"Track 10", score_, kTLRipRead, 0);
  PutList(file.bytes);
  TLLoadRipList(nullptr);
  ASSERT_EQ(g_TLRipCount, 1);
  ASSERT_EQ(g_TLCurrentRip, 0);

  struct Add {
    const char16_t* leaf;
    bool fromQueue;
    int32_t index;
  };
  const Add adds[] = {
      {u"Track 9.opt", false, 0}, {u"b.qtl", true, 0},          {u"a.qtl", true, 1},
      {u"track 2.opt", false, 2}, {u"Album 999.opt", false, 2}, {u"Album 1000.opt", false, 3},
      {u"Track 9.opt", false, 6},
  };
  for (const Add& add : adds) {
    SCOPED_TRACE(Str_Utf16ToUtf8(add.leaf));
    EXPECT_EQ(TLAddRip(ZurivaFile(add.leaf).c_str(), add.fromQueue, true), add.index);
  }
  std::vector<std::u16string> names;
  for (int32_t i = 0; i < g_TLRipCount; ++i) names.emplace_back(g_TLRips[i].name);
  const std::vector<std::u16string> expected = {u"b",       u"a",       u"Album 999", u"Album 1000",
                                                u"track 2", u"Track 9", u"Track 9",   u"Track 10"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(g_TLCurrentRip, 7);
}

TEST_F(RipListTest, OutputPathsAreUniqueInTheZurivaFolder) {
  std::vector<std::u16string> outputs;
  for (const char16_t* input : {u"/a/song.wav", u"/b/song.wav", u"/c/song.wav"}) {
    TCHAR out[kTLRipPathUnits];
    TLMakeRipOutputPath(input, out);
    outputs.emplace_back(out);
    ASSERT_GE(TLAddRip(out, true, true), 0);
  }
  EXPECT_EQ(outputs[0], ZurivaFile(u"song.qtl"));
  EXPECT_EQ(outputs[1], ZurivaFile(u"song 2.qtl"));
  EXPECT_EQ(outputs[2], ZurivaFile(u"song 3.qtl"));
  Touch(ZurivaFile(u"song 4.qtl"));  // a file of that name takes the name too
  TCHAR out[kTLRipPathUnits];
  TLMakeRipOutputPath(u"/d/song.mp3", out);
  EXPECT_EQ(std::u16string(out), ZurivaFile(u"song 5.qtl"));
  EXPECT_EQ(std::u16string(TLMakeUniqueRipPath(nullptr)), ZurivaFile(u"Rip 1.qtl"));
  EXPECT_EQ(std::u16string(TLMakeUniqueRipPath(u"/x/take.opt")), ZurivaFile(u"take.opt.qtl"));
}

}  // namespace

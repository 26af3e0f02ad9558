// The Standard MIDI File writer: quantities, events and chunks read back by the reader, and the
// safe write through a temporary file.
#include "audio/smf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/smf_reader.h"
#include "common/test_support.h"
#include "platform/text/text.h"

namespace {

namespace fs = std::filesystem;

TEST(SmfWriter, VariableLengthQuantities) {
  struct Case {
    uint32_t value;
    std::vector<uint8_t> bytes;
  };
  // Each quantity holds seven bits per byte, highest group first, with the top bit set on all but
  // the last byte. So 8192 = 64 x 128 gives the groups 64 and 0, written as 0xC0 0x00.
  const Case cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x81, 0x00}},
      {8192, {0xC0, 0x00}},
      {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
      {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},  // beyond four bytes: the largest quantity
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    WriteMidiVarLen(out, c.value);
    EXPECT_EQ(out, c.bytes) << c.value;
    size_t pos = 0;
    uint32_t back = 0;
    ASSERT_TRUE(TLReadMidiVarLen(out.data(), out.size(), &pos, &back));
    // A value above the limit is clamped, not cut to its low bits or refused: 0xFFFFFFFF reads
    // back as 0x0FFFFFFF.
    EXPECT_EQ(back, std::min(c.value, kSmfMaxVarLen));
  }
}

TEST(SmfWriter, FileReadsBackEventForEvent) {
  // The track writer takes absolute ticks and the file stores deltas, which the reader sums again.
  // After the event at tick 50 is moved to 100, the next delta counts from 100: the event at 300
  // gets 200, not 250, and still reads back at 300.
  SmfTrackWriter conductor;
  conductor.Meta(0, kSmfMetaTempo, {0x07, 0xA1, 0x20});
  conductor.End(0);
  SmfTrackWriter notes;
  // The bytes leave out the leading 0xF0 but include the closing 0xF7, which counts towards the
  // length of 5 checked below.
  notes.SysEx(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
  notes.Channel(0, 0xC2, 40);
  notes.Channel(100, 0x92, 60, 90);
  notes.Channel(100, 0x92, 64, 91);  // same tick: delta 0, no running status
  notes.Channel(50, 0x82, 60, 0);    // an earlier tick is written at delta 0
  notes.Channel(300, 0xE2, 0x00, 0x40);
  notes.End(301);
  const std::vector<uint8_t> bytes = SmfBuildFile(1, 256, {conductor, notes});
  // The chunk id and length fill bytes 0 to 7, then come three big-endian 16-bit fields, so 256 is
  // stored as 1, 0 at bytes 12 and 13.
  EXPECT_EQ(bytes[9], 1);   // format
  EXPECT_EQ(bytes[11], 2);  // tracks
  EXPECT_EQ(bytes[13], 0);  // division 256
  EXPECT_EQ(bytes[12], 1);

  SmfFile file;
  ASSERT_EQ(SmfParse(bytes, &file), SmfStatus::kOk);
  ASSERT_EQ(file.tracks.size(), 2u);
  const auto& e = file.tracks[1].events;
  ASSERT_EQ(e.size(), 7u);
  EXPECT_EQ(e[0].status, 0xF0);
  EXPECT_EQ(e[0].length, 5u);
  EXPECT_EQ(e[1].status, 0xC2);
  EXPECT_EQ(e[1].data1, 40);
  EXPECT_EQ(e[2].tick, 100u);
  EXPECT_EQ(e[3].tick, 100u);
  EXPECT_EQ(e[3].data1, 64);
  EXPECT_EQ(e[4].tick, 100u);
  EXPECT_EQ(e[5].tick, 300u);
  EXPECT_EQ(e[6].tick, 301u);
  EXPECT_EQ(e[6].data1, kSmfMetaEndOfTrack);
}

class SmfWriteFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing first removes what an interrupted run may have left, which could upset the checks
    // for absent files.
    folder_ = melo_test::TestHome() / "smf_write";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path folder_;
};

TEST_F(SmfWriteFile, ReplacesTheTargetAndLeavesNoTemporary) {
  const fs::path target = folder_ / "song.mid";
  // The unnamed stream closes at the end of this statement, so the old content is on file before
  // the write replaces it.
  std::ofstream(target) << "old";
  const std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd'};
  ASSERT_EQ(SmfWriteFileBytes(Str_Utf8ToUtf16(target.string()).c_str(), bytes), SmfWriteStatus::kOk);
  EXPECT_EQ(Read(target), "MThd");
  // This name must match the one the writer gives its temporary, or the check passes without
  // testing anything.
  EXPECT_FALSE(fs::exists(folder_ / "song.mid.tmp"));
}

TEST_F(SmfWriteFile, AFolderThatDoesNotExistGivesNoOpen) {
  const fs::path target = folder_ / "missing" / "song.mid";
  EXPECT_EQ(SmfWriteFileBytes(Str_Utf8ToUtf16(target.string()).c_str(), {1, 2, 3}), SmfWriteStatus::kNoOpen);
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

TEST_F(SmfWriteFile, ARenameThatFailsLeavesNothing) {
  // The target is a folder: the temporary is written, the rename fails, the temporary goes.
  const fs::path target = folder_ / "taken";
  // The inner folder keeps the target from being empty, so a plain remove could not clear it out
  // of the way either.
  fs::create_directories(target / "inside");
  EXPECT_EQ(SmfWriteFileBytes(Str_Utf8ToUtf16(target.string()).c_str(), {1, 2, 3}), SmfWriteStatus::kNoWrite);
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_FALSE(fs::exists(folder_ / "taken.tmp"));
}

}  // namespace

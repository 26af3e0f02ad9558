// The ripping queue file: layout and versions, the commit mark, the lock, and two processes
// sharing the queue.
#include "song/rip_queue_file.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "host/ui.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "song/project_fixture.h"
#include "song/song_globals.h"

namespace {

using song_test::ByteWriter;

std::string QueuePath() { return Str_ToNarrow(File_ZurivaFilesPath()); }

std::vector<uint8_t> QueueBytes() {
  std::ifstream in(QueuePath(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PutQueueBytes(const std::vector<uint8_t>& bytes) {
  std::ofstream out(QueuePath(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | bytes.at(offset + static_cast<size_t>(i));
  return value;
}

void SetPath(TCHAR* out, const std::u16string& text) {
  std::memset(out, 0, sizeof(TCHAR) * kZurivaPathUnits);
  ASSERT_LT(text.size(), static_cast<size_t>(kZurivaPathUnits));
  std::copy(text.begin(), text.end(), out);
}

// Appends a queued entry for `input` to the entry array.
void AppendEntry(const std::u16string& input, float start = -1.0f, float end = -1.0f) {
  ++g_ZurivaEntryCount;
  ASSERT_TRUE(TLResizeZurivaEntries());
  ZurivaEntry& entry = g_ZurivaEntries[g_ZurivaEntryCount - 1];
  std::memset(&entry, 0, sizeof entry);
  SetPath(entry.inputPath, input);
  SetPath(entry.outputPath, input + u".qtl");
  entry.status = kZurivaQueued;
  entry.options = kZurivaOptionFromApp | kZurivaOptionReduceThreads;
  entry.rangeStart = start;
  entry.rangeEnd = end;
}

class RipQueueFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    File_InitFolderPaths();
    File_CreateSharedFolders(false);
    std::filesystem::remove(QueuePath());
  }
  void TearDown() override { melo_test::ResetEngine(); }
};

TEST_F(RipQueueFileTest, WritesVersion3AndReadsItBackWithWholeSecondRanges) {
  // The longest path that survives: 1022 units (the output path adds ".qtl").
  const std::u16string longPath(1018, u'a');
  AppendEntry(u"/music/one.wav", 12.7f, -1.0f);
  AppendEntry(longPath, -1.0f, 61.9f);
  g_ZurivaEntries[1].status = 42;
  g_ZurivaEntries[1].processId = 4321;
  ASSERT_TRUE(TLWriteZurivaFiles(nullptr));

  const std::vector<uint8_t> bytes = QueueBytes();
  EXPECT_EQ(WordAt(bytes, 0), kZurivaCommitMark);
  EXPECT_EQ(bytes.at(4) | bytes.at(5) << 8, 3);
  EXPECT_EQ(bytes.at(12) | bytes.at(13) << 8, 2);

  TLResetZurivaFilesForTests();
  ASSERT_TRUE(TLReadZurivaFiles(nullptr));
  ASSERT_EQ(g_ZurivaEntryCount, 2);
  EXPECT_EQ(std::u16string(g_ZurivaEntries[0].inputPath), u"/music/one.wav");
  EXPECT_EQ(std::u16string(g_ZurivaEntries[0].outputPath), u"/music/one.wav.qtl");
  EXPECT_EQ(g_ZurivaEntries[0].rangeStart, 12.0f);
  EXPECT_EQ(g_ZurivaEntries[0].rangeEnd, -1.0f);
  EXPECT_EQ(g_ZurivaEntries[0].status, kZurivaQueued);
  EXPECT_EQ(g_ZurivaEntries[0].options, kZurivaOptionFromApp | kZurivaOptionReduceThreads);
  EXPECT_EQ(std::u16string(g_ZurivaEntries[1].inputPath), longPath);
  EXPECT_EQ(g_ZurivaEntries[1].rangeStart, -1.0f);
  EXPECT_EQ(g_ZurivaEntries[1].rangeEnd, 61.0f);
  EXPECT_EQ(g_ZurivaEntries[1].status, 42);
  EXPECT_EQ(g_ZurivaEntries[1].processId, 4321);
}

// Input names holding CRs and LFs, one forged to carry a second entry whose output is a finished
// rip, and a path longer than the format holds: every entry reads back as itself (the long one
// cut to 1023 units) and no entry appears that was not queued.
TEST_F(RipQueueFileTest, NamesWithLineBreaksOrBeyondTheLimitKeepTheirEntries) {
  const std::u16string forged = u"/music/evil.wav\r\n/music/a.wav\r\n/rips/Done.qtl\r\n";
  const std::vector<std::u16string> inputs = {u"/music/a\rb.wav", forged, u"/music/line\nfeed.wav",
                                              u"/music/end\r"};
  for (const std::u16string& input : inputs) AppendEntry(input);
  AppendEntry(u"/music/last.wav", 5.0f, 9.0f);
  // An entry whose input path fills its buffer: written whole, read back cut.
  ++g_ZurivaEntryCount;
  ASSERT_TRUE(TLResizeZurivaEntries());
  ZurivaEntry& full = g_ZurivaEntries[g_ZurivaEntryCount - 1];
  full = g_ZurivaEntries[0];
  std::fill(full.inputPath, full.inputPath + kZurivaPathUnits - 1, u'L');
  full.inputPath[kZurivaPathUnits - 1] = 0;
  AppendEntry(u"/music/after.wav", 1.0f, 2.0f);
  ASSERT_TRUE(TLWriteZurivaFiles(nullptr));

  TLResetZurivaFilesForTests();
  ASSERT_TRUE(TLReadZurivaFiles(nullptr));
  ASSERT_EQ(g_ZurivaEntryCount, 7);
  for (size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(std::u16string(g_ZurivaEntries[i].inputPath), inputs[i]);
    EXPECT_EQ(std::u16string(g_ZurivaEntries[i].outputPath), inputs[i] + u".qtl");
    EXPECT_EQ(g_ZurivaEntries[i].status, kZurivaQueued);
  }
  EXPECT_EQ(g_ZurivaEntries[4].rangeEnd, 9.0f);
  EXPECT_EQ(std::u16string(g_ZurivaEntries[5].inputPath), std::u16string(kZurivaPathUnits - 1, u'L'));
  EXPECT_EQ(std::u16string(g_ZurivaEntries[6].inputPath), u"/music/after.wav");
  EXPECT_EQ(g_ZurivaEntries[6].rangeEnd, 2.0f);
}

// Ranges the 32-bit seconds of the file cannot hold are clamped, never converted with overflow;
// NaN stands for the whole file.
TEST_F(RipQueueFileTest, RangesBeyondTheFormatAreClamped) {
  struct Case {
    float seconds;
    uint32_t word;
  };
  const Case cases[] = {{3.0e9f, 0x7FFFFFFFu},
                        {2147483648.0f, 0x7FFFFFFFu},
                        {2147483520.0f, 2147483520u},
                        {-3.0e9f, 0x80000000u},
                        {-2147483648.0f, 0x80000000u},
                        {std::numeric_limits<float>::infinity(), 0x7FFFFFFFu},
                        {-std::numeric_limits<float>::infinity(), 0x80000000u},
                        {std::numeric_limits<float>::quiet_NaN(), 0xFFFFFFFFu},
                        {-12.7f, 0xFFFFFFF4u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    TLResetZurivaFilesForTests();
    AppendEntry(u"", c.seconds, c.seconds);
    ASSERT_TRUE(TLWriteZurivaFiles(nullptr));
    const std::vector<uint8_t> bytes = QueueBytes();
    // Header (14), the lines "" and ".qtl" (4 + 12), status, option word, process id: the ranges
    // at 39 and 43.
    EXPECT_EQ(WordAt(bytes, 39), c.word);
    EXPECT_EQ(WordAt(bytes, 43), c.word);
  }
}

TEST_F(RipQueueFileTest, ReadsEarlierVersionsInTheirLayouts) {
  struct Case {
    uint16_t version;
    bool byteOptions;
    bool ranges;
  };
  for (const Case& c :
       {Case{0, true, false}, Case{1, true, false}, Case{2, true, true}, Case{3, false, true}}) {
    SCOPED_TRACE(c.version);
    ByteWriter file;
    file.U32(kZurivaCommitMark).U16(c.version).U32(0).U16(7).U16(1);
    file.LineW(u"in.wav").LineW(u"out.qtl").U8(55);
    if (c.byteOptions) {
      file.U8(0x4D);
    } else {
      file.U32(0x14D);
    }
    file.I32(99);
    if (c.ranges) file.I32(30).I32(-1);
    PutQueueBytes(file.bytes);

    ASSERT_TRUE(TLReadZurivaFiles(nullptr));
    ASSERT_EQ(g_ZurivaEntryCount, 1);
    EXPECT_EQ(std::u16string(g_ZurivaEntries[0].inputPath), u"in.wav");
    EXPECT_EQ(std::u16string(g_ZurivaEntries[0].outputPath), u"out.qtl");
    EXPECT_EQ(g_ZurivaEntries[0].status, 55);
    EXPECT_EQ(g_ZurivaEntries[0].options, c.byteOptions ? 0x4Du : 0x14Du);
    EXPECT_EQ(g_ZurivaEntries[0].processId, 99);
    EXPECT_EQ(g_ZurivaEntries[0].rangeStart, c.ranges ? 30.0f : -1.0f);
    EXPECT_EQ(g_ZurivaEntries[0].rangeEnd, -1.0f);

    // Written back, it is version 3 with 4-byte options and ranges.
    ASSERT_TRUE(TLWriteZurivaFiles(nullptr));
    const std::vector<uint8_t> bytes = QueueBytes();
    EXPECT_EQ(bytes.at(4), 3);
    ASSERT_TRUE(TLReadZurivaFiles(nullptr));
    EXPECT_EQ(g_ZurivaEntries[0].options, c.byteOptions ? 0x4Du : 0x14Du);
  }
}

// A committed queue of a later version has a layout this program does not know: it is neither
// read as version 3 nor repaired or written over, and the refusal is said once, not at every poll.
TEST_F(RipQueueFileTest, AQueueOfALaterVersionIsRefusedAndLeftAsItIs) {
  for (const uint16_t version : {uint16_t{4}, uint16_t{9}, uint16_t{0xFFFF}}) {
    SCOPED_TRACE(version);
    melo_test::ResetEngine();
    File_InitFolderPaths();
    ByteWriter file;
    file.U32(kZurivaCommitMark).U16(version).U32(0).U16(7).U16(1);
    file.LineW(u"in.wav").LineW(u"out.qtl").U8(kZurivaQueued).U32(0x14D).I32(0).I32(30).I32(-1);
    PutQueueBytes(file.bytes);

    EXPECT_FALSE(TLReadZurivaFiles(nullptr));
    FILE* slot = nullptr;
    EXPECT_FALSE(TLReadZurivaFiles(&slot));
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(g_ZurivaEntryCount, 0);
    EXPECT_EQ(QueueBytes(), file.bytes);
    const auto alerts = host::ui::Headless_Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].alert.message.find(u"newer version"), std::u16string::npos);
  }
}

TEST_F(RipQueueFileTest, AShorterQueueKeepsTheFileLengthAndReadsOnlyItsCount) {
  for (int i = 0; i < 5; ++i) AppendEntry(u"/music/track" + std::u16string(1, u'0' + i) + u".wav");
  ASSERT_TRUE(TLWriteZurivaFiles(nullptr));
  const size_t longLength = QueueBytes().size();
  g_ZurivaEntryCount = 2;
  ASSERT_TRUE(TLResizeZurivaEntries());
  ASSERT_TRUE(TLWriteZurivaFiles(nullptr));
  EXPECT_EQ(QueueBytes().size(), longLength);
  ASSERT_TRUE(TLReadZurivaFiles(nullptr));
  ASSERT_EQ(g_ZurivaEntryCount, 2);
  EXPECT_EQ(std::u16string(g_ZurivaEntries[1].inputPath), u"/music/track1.wav");
}

// A damaged queue keeps the entries that were written whole before the damage: they are written
// back at once as a committed queue of just those entries, and the damage is counted for the
// report. An empty file is an empty queue; a queue grown sparse past 2 GiB is read from its start.
TEST_F(RipQueueFileTest, ADamagedQueueKeepsItsReadableEntriesAndIsCommittedAtOnce) {
  for (int i = 0; i < 3; ++i) AppendEntry(u"/music/track" + std::u16string(1, u'0' + i) + u".wav");
  ASSERT_TRUE(TLWriteZurivaFiles(nullptr));
  const std::vector<uint8_t> whole = QueueBytes();
  const size_t entryBytes = (whole.size() - kZurivaHeaderBytes) / 3;

  auto cut = [&](size_t length) { return std::vector<uint8_t>(whole.begin(), whole.begin() + length); };
  std::vector<uint8_t> countFFFF = whole;
  countFFFF[12] = countFFFF[13] = 0xFF;
  std::vector<uint8_t> garbageAfterMark = cut(4);
  garbageAfterMark.resize(300, 0xA5);
  ByteWriter uncommitted;
  uncommitted.U32(0).U16(3).U32(0).U16(0).U16(1).LineW(u"a.wav").LineW(u"a.qtl").Zeros(17);
  ByteWriter overCounted;
  overCounted.U32(kZurivaCommitMark).U16(3).U32(0).U16(0).U16(500).LineW(u"a.wav");

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t kept;
    bool damaged;
  };
  const std::vector<Case> cases = {
      {"empty", {}, 0, false},
      {"cut to 20 bytes", cut(20), 0, true},
      {"cut to half", cut(whole.size() / 2), static_cast<int32_t>((whole.size() / 2 - 14) / entryBytes),
       true},
      {"cut inside the last entry", cut(whole.size() - 1), 2, true},
      {"garbage", std::vector<uint8_t>(300, 0x5A), 0, true},
      {"garbage after the mark", garbageAfterMark, 0, true},
      {"count 0xFFFF", countFFFF, 3, true},
      {"uncommitted", uncommitted.bytes, 1, true},
      {"over-counted", overCounted.bytes, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutQueueBytes(c.bytes);
    g_TLZurivaDamageCount.store(0);
    FILE* kept = nullptr;
    ASSERT_TRUE(TLReadZurivaFiles(&kept));
    EXPECT_EQ(g_ZurivaEntryCount, c.kept);
    EXPECT_EQ(g_TLZurivaDamageCount.load(), c.damaged ? 1 : 0);
    for (int32_t i = 0; i < g_ZurivaEntryCount && c.kept > 1; ++i) {
      EXPECT_EQ(std::u16string(g_ZurivaEntries[i].inputPath),
                u"/music/track" + std::u16string(1, u'0' + i) + u".wav");
    }
    TLCloseZurivaFiles(kept);
    // What was kept is a whole queue now, even if nobody writes it again.
    if (c.damaged) {
      ASSERT_GE(QueueBytes().size(), 14u);
      EXPECT_EQ(WordAt(QueueBytes(), 0), kZurivaCommitMark);
    }
    g_TLZurivaDamageCount.store(0);
    ASSERT_TRUE(TLReadZurivaFiles(nullptr));
    EXPECT_EQ(g_ZurivaEntryCount, c.kept);
    EXPECT_EQ(g_TLZurivaDamageCount.load(), 0);
  }

  // Sparse past 3 GiB behind a whole queue: the queue is read as it stands.
  PutQueueBytes(whole);
  ASSERT_EQ(truncate(QueuePath().c_str(), off_t{3} << 30), 0);
  g_TLZurivaDamageCount.store(0);
  ASSERT_TRUE(TLReadZurivaFiles(nullptr));
  EXPECT_EQ(g_ZurivaEntryCount, 3);
  EXPECT_EQ(g_TLZurivaDamageCount.load(), 0);
  std::filesystem::remove(QueuePath());
}

// The lock excludes every other opening, this process's own included; a reset never empties a
// file whose lock another opening holds.
TEST_F(RipQueueFileTest, TheLockExcludesOtherOpeningsAndAResetWaitsForIt) {
  AppendEntry(u"/music/held.wav");
  ASSERT_TRUE(TLWriteZurivaFiles(nullptr));
  const std::vector<uint8_t> before = QueueBytes();

  FILE* holder = TLOpenZurivaFiles(false);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(TLOpenZurivaFiles(false), nullptr);
  EXPECT_EQ(TLOpenZurivaFiles(true), nullptr);
  EXPECT_EQ(QueueBytes(), before);
  TLCloseZurivaFiles(holder);

  FILE* again = TLOpenZurivaFiles(false);
  ASSERT_NE(again, nullptr);
  TLCloseZurivaFiles(again);
}

// A writer killed between its first byte and its commit mark leaves the mark 0; the next reader
// keeps the entries written whole and commits them.
TEST_F(RipQueueFileTest, AWriterKilledMidWriteLeavesTheMarkZero) {
  AppendEntry(u"/music/first.wav");
  ASSERT_TRUE(TLWriteZurivaFiles(nullptr));
  AppendEntry(u"/music/second.wav");

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    g_TLZurivaBeforeCommitForTests = [] { raise(SIGKILL); };
    TLWriteZurivaFiles(nullptr);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  const std::vector<uint8_t> bytes = QueueBytes();
  ASSERT_GT(bytes.size(), 14u);
  EXPECT_EQ(WordAt(bytes, 0), 0u);
  ASSERT_TRUE(TLReadZurivaFiles(nullptr));
  EXPECT_EQ(g_ZurivaEntryCount, 2);
  EXPECT_EQ(WordAt(QueueBytes(), 0), kZurivaCommitMark);
}

// Two processes each add jobs and claim queued ones, as the application and a worker do. No
// entry is lost and no job is claimed twice.
TEST_F(RipQueueFileTest, TwoProcessesHammeringTheQueueLoseNothingAndNeverClaimTwice) {
  constexpr int kRounds = 12;
  const std::filesystem::path claimsFolder = std::filesystem::path(QueuePath()).parent_path();

  auto work = [&](char16_t tag) {
    std::ofstream claims(claimsFolder / (std::string("claims-") + static_cast<char>(tag)));
    for (int round = 0; round < kRounds; ++round) {
      FILE* kept = nullptr;
      if (!TLReadZurivaFiles(&kept)) return false;
      const std::u16string input = std::u16string(1, tag) + u"-" + Str_ToWide(std::to_string(round).c_str());
      AppendEntry(input);
      if (!TLWriteZurivaFiles(kept)) return false;

      if (!TLReadZurivaFiles(&kept)) return false;
      for (int32_t i = 0; i < g_ZurivaEntryCount; ++i) {
        ZurivaEntry& entry = g_ZurivaEntries[i];
        if (entry.status != kZurivaQueued) continue;
        entry.status = 0;
        entry.processId = static_cast<int32_t>(getpid());
        claims << Str_ToNarrow(entry.inputPath) << '\n';
        break;
      }
      if (!TLWriteZurivaFiles(kept)) return false;
      claims.flush();
    }
    return true;
  };

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(work(u'c') ? 0 : 1);
  const bool parentDone = work(u'p');
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(parentDone);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  ASSERT_TRUE(TLReadZurivaFiles(nullptr));
  ASSERT_EQ(g_ZurivaEntryCount, 2 * kRounds);
  std::set<std::string> inputs;
  for (int32_t i = 0; i < g_ZurivaEntryCount; ++i) {
    inputs.insert(Str_ToNarrow(g_ZurivaEntries[i].inputPath));
    EXPECT_EQ(g_ZurivaEntries[i].status, 0);  // every job claimed: one claim per added job
  }
  EXPECT_EQ(inputs.size(), static_cast<size_t>(2 * kRounds));

  std::multiset<std::string> claimed;
  for (const char* name : {"claims-c", "claims-p"}) {
    std::ifstream in(claimsFolder / name);
    for (std::string line; std::getline(in, line);) claimed.insert(line);
  }
  EXPECT_EQ(claimed.size(), static_cast<size_t>(2 * kRounds));
  for (const std::string& input : inputs) EXPECT_EQ(claimed.count(input), 1u) << input;
  std::filesystem::remove(claimsFolder / "claims-c");
  std::filesystem::remove(claimsFolder / "claims-p");
}

}  // namespace

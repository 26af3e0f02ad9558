// How a whole file is shared among sections and which section posts next: every section's work,
// its lead-in block counted, is within one block of the others; a section that is behind takes a
// second block in flight only while a worker idles, and the notes come out the same when it does.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_workers.h"
#include "analysis/transcription_fixture.h"

namespace {

using namespace transcription_test;

std::vector<std::pair<int32_t, int32_t>> Plan(int32_t blocks, int32_t threads) {
  TLBlockCounter sections[128];
  const int32_t count = TLPlanSectionBlocks(blocks, threads, sections);
  std::vector<std::pair<int32_t, int32_t>> ranges;
  for (int32_t i = 0; i < count; ++i) ranges.emplace_back(sections[i].firstBlock, sections[i].endBlock);
  return ranges;
}

TEST(SectionPlanTest, SmallPlans) {
  using Ranges = std::vector<std::pair<int32_t, int32_t>>;
  const struct {
    int32_t blocks;
    int32_t threads;
    Ranges expected;
  } cases[] = {
      // Section 0 has no lead-in block: it takes one block more than the others.
      {10, 4, {{0, 4}, {3, 6}, {5, 8}, {7, 10}}},
      {10, 8, {{0, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 8}, {7, 9}, {8, 10}}},
      {4, 4, {{0, 2}, {1, 3}, {2, 4}}},
      {3, 8, {{0, 2}, {1, 3}}},
      {2, 8, {{0, 2}}},
      {1, 8, {{0, 1}}},
      {0, 8, {{0, 0}}},
      {7, 1, {{0, 7}}},
      {81, 8, {{0, 11}, {10, 21}, {20, 31}, {30, 41}, {40, 51}, {50, 61}, {60, 71}, {70, 81}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Plan(c.blocks, c.threads), c.expected) << c.blocks << " blocks, " << c.threads << " threads";
  }
}

// Over many sizes: the sections cover the blocks in order, each later one starting with the last
// block of the one before, each with a block of its own, and the work (lead-in included) within
// one block of every other section's.
TEST(SectionPlanTest, EverySectionCarriesTheSameWorkWithinABlock) {
  for (int32_t threads : {1, 2, 3, 4, 7, 8, 16, 128}) {
    for (int32_t blocks = 1; blocks <= 300; ++blocks) {
      SCOPED_TRACE(testing::Message() << blocks << " blocks, " << threads << " threads");
      TLBlockCounter s[128];
      const int32_t count = TLPlanSectionBlocks(blocks, threads, s);
      ASSERT_GE(count, 1);
      ASSERT_LE(count, std::min(blocks, threads));
      EXPECT_EQ(s[0].firstBlock, 0);
      EXPECT_EQ(s[count - 1].endBlock, blocks);
      int32_t least = blocks;
      int32_t most = 0;
      for (int32_t i = 0; i < count; ++i) {
        if (i > 0) {
          ASSERT_EQ(s[i].firstBlock, s[i - 1].endBlock - 1);
          ASSERT_GE(s[i].endBlock - s[i].firstBlock, 2);  // the lead-in and a block of its own
        }
        EXPECT_EQ(s[i].nextToPost, s[i].firstBlock);
        EXPECT_EQ(s[i].nextToCommit, s[i].firstBlock);
        least = std::min(least, s[i].endBlock - s[i].firstBlock);
        most = std::max(most, s[i].endBlock - s[i].firstBlock);
      }
      EXPECT_LE(most - least, 1);
    }
  }
}

TEST(SectionChoiceTest, TheLargestFreeSectionFirstThenOneThatIsBehind) {
  auto counter = [](int32_t first, int32_t end, int32_t next, int32_t inFlight, bool broken = false) {
    TLBlockCounter c;
    c.firstBlock = first;
    c.endBlock = end;
    c.nextToPost = next;
    c.inFlight = inFlight;
    c.broken = broken;
    return c;
  };
  const struct {
    const char* name;
    std::vector<TLBlockCounter> sections;
    int32_t jobsPerSection;
    bool workerIdle;
    int32_t expected;
    bool waiting;
  } cases[] = {
      {"free sections: the larger", {counter(0, 4, 0, 0), counter(3, 8, 3, 0)}, 1, true, 1, false},
      {"equal size: the lower index", {counter(0, 4, 1, 0), counter(3, 7, 3, 0)}, 1, true, 0, false},
      {"a free section before any second block",
       {counter(0, 9, 2, 1), counter(8, 10, 8, 0)},
       1,
       true,
       1,
       true},
      {"all busy, no idle worker: wait", {counter(0, 9, 2, 1), counter(8, 12, 9, 1)}, 1, false, -1, true},
      {"all busy, a worker idles: the most blocks left",
       {counter(0, 9, 2, 1), counter(8, 12, 9, 1)},
       1,
       true,
       0,
       true},
      {"never a third block", {counter(0, 9, 5, 2), counter(8, 12, 11, 1)}, 1, true, 1, true},
      {"all at two: wait", {counter(0, 9, 5, 2), counter(8, 12, 10, 2)}, 1, true, -1, true},
      {"a finished section is not behind", {counter(0, 4, 4, 1), counter(3, 8, 6, 1)}, 1, true, 1, true},
      {"a broken section is passed over",
       {counter(0, 9, 2, 1, true), counter(8, 12, 11, 1)},
       1,
       true,
       1,
       true},
      {"nothing left to post", {counter(0, 4, 4, 1), counter(3, 8, 8, 0)}, 1, true, -1, false},
      {"one section, two jobs: the limit holds", {counter(0, 9, 3, 2)}, 2, true, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool waiting = !c.waiting;
    EXPECT_EQ(TLChooseSectionToPost(c.sections.data(), static_cast<int32_t>(c.sections.size()),
                                    c.jobsPerSection, c.workerIdle, &waiting),
              c.expected);
    EXPECT_EQ(waiting, c.waiting);
  }
}

// Two sections: chords fill the first, silence the second, so the second finishes early and its
// worker idles while the first still has blocks to post. The first then runs two blocks at a
// time, and its notes are those of a single section.
TEST_F(TranscriptionTest, ASectionBehindTakesASecondBlockWithTheSameNotes) {
  std::vector<Played> notes;
  const double chords[3][3] = {{60, 64, 67}, {62, 65, 69}, {64, 67, 71}};
  for (int c = 0; c < 3; ++c) {
    for (double p : chords[c]) notes.push_back({0.1 + 0.7 * c, 0.1 + 0.7 * c + 0.6, p, 0.0, 5.5, 4000.0});
  }
  // 6 blocks, silent after 2.3 s: sections [0, 4) and [3, 6).
  const std::vector<int16_t> samples = Render(notes, 4.4);
  const std::vector<Found> single = Open(samples, 1);
  ExpectNotes(notes, single);
  int32_t taken = 0;
  for (int attempt = 0; attempt < 3 && taken == 0; ++attempt) {
    const std::vector<Found> two = Open(samples, 2, "two" + std::to_string(attempt) + ".wav");
    ASSERT_EQ(TLAnalysisSectionCount(), 2);
    EXPECT_EQ(Describe(two), Describe(single));
    taken = TLSecondBlocksPosted();
  }
  EXPECT_GT(taken, 0);
}

}  // namespace

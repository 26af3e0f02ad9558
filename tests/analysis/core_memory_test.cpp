// The memory check that limits the analysis threads when the machine has too little memory.
#include <gtest/gtest.h>

#include "analysis/analysis_workers.h"

namespace {

TEST(CoreMemoryCheck, LimitsTheSectionsOnlyWhenMemoryFallsShort) {
  struct Case {
    int32_t installedMB, cores, perCoreMB;
    int32_t sections, needGB, installedGB, percent;
  };
  const Case cases[] = {
      {16384, 8, 320, 0, 0, 0, 0},    // 4608 MB wanted: plenty
      {4190, 8, 320, 0, 0, 0, 0},     // 4190 x 1.1 = 4609 reaches 4608
      {3000, 8, 320, 2, 4, 3, 25},    // (3000 - 2048) / 320 = 2 of 8 cores
      {3000, 8, 460, 2, 8, 3, 25},    // the worker's own jobs want more per core
      {5000, 8, 460, 6, 8, 5, 75},    // 5728 MB wanted
      {1024, 4, 320, 1, 4, 1, 25},    // never below one section
      {2100, 128, 320, 1, 44, 3, 1},  // 1 of 128 cores: 0.78 % rounds to 1
  };
  for (const Case& c : cases) {
    const TLCoreMemoryCheck check = TLCoreMemoryFor(c.installedMB, c.cores, c.perCoreMB);
    EXPECT_EQ(check.sections, c.sections) << c.installedMB << " " << c.cores;
    if (c.sections == 0) continue;
    EXPECT_EQ(check.needGB, c.needGB) << c.installedMB;
    EXPECT_EQ(check.installedGB, c.installedGB) << c.installedMB;
    EXPECT_EQ(check.percent, c.percent) << c.installedMB;
  }
}

}  // namespace

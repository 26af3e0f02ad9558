/*
 * Checks the time functions on a clock set by hand, the processor and memory figures on the
 * machine running the tests, and the processor list and topology readers on made-up text and
 * folders. The manual clock and the g_Sys figures are state shared by the whole program, so the
 * clock fixture puts the real clock back and the figure tests reset before they measure.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "common/test_support.h"
#include "host/clock.h"
#include "platform/platform_globals.h"
#include "platform/system/cpu_topology.h"
#include "platform/tasks/tasks.h"

namespace {

class ClockTest : public testing::Test {
 protected:
  // Without this a test that installed the manual clock would leave time standing still for the
  // tests after it.
  void TearDown() override { host::Clock_UseReal(); }
};

TEST_F(ClockTest, CentisecondsAndMillisecondsAreTheLow31BitsOfTheClock) {
  struct Case {
    std::int64_t micros;
    std::int32_t centiseconds;
    std::int32_t milliseconds;
  };
  // In the third row the clock is at 2^31 + 7 milliseconds, which wraps to 7, while the same time
  // is 214748365.5 centiseconds, cut to 214748365. In the last row it is at 2^31 + 3 centiseconds,
  // so both wrap.
  const Case cases[] = {
      {0, 0, 0},
      {12'345'678, 1234, 12345},
      // Milliseconds wrap after 2^31 ms; centiseconds do not yet.
      {(std::int64_t{1} << 31) * 1000 + 7'000, 214748365, 7},
      {(std::int64_t{1} << 31) * 10000 + 30'000, 3, 30},
  };
  for (const Case& c : cases) {
    host::Clock_InstallManual(c.micros);
    EXPECT_EQ(Time_Centiseconds(), c.centiseconds) << c.micros;
    EXPECT_EQ(Time_Milliseconds(), c.milliseconds) << c.micros;
  }
}

TEST_F(ClockTest, RealClockMovesForwardAndManualClockOnlyWhenAdvanced) {
  const std::int32_t before = Time_Milliseconds();
  Task_Sleep(15);
  // The bound is below the 15 ms slept to allow for rounding, and there is no upper bound because
  // a busy machine may sleep longer.
  EXPECT_GE(Time_Milliseconds() - before, 10);

  host::Clock_InstallManual(1'000'000);
  // Sleeping does not move the manual clock, so the time is still 1000 ms.
  Task_Sleep(15);
  EXPECT_EQ(Time_Milliseconds(), 1000);
  // The clock goes to 1,002,500 microseconds, which is 1002 whole milliseconds and 100 whole
  // centiseconds.
  host::Clock_Advance(2'500);
  host::Clock_Advance(-5'000'000);  // ignored
  EXPECT_EQ(Time_Milliseconds(), 1002);
  EXPECT_EQ(Time_Centiseconds(), 100);
}

TEST(ProcessorInfoTest, FiguresOfThisMachineAreSane) {
  Sys_ResetFiguresForTests();
  const std::int32_t physical = Sys_GetProcessorInfo();
  EXPECT_EQ(physical, g_SysPhysicalCores);
  EXPECT_GE(g_SysPhysicalCores, 1);
  // The logical count covers the processors this thread may use, which can be fewer than those
  // online; hence equality here and only an upper bound from sysconf.
  const auto allowed = melo::AllowedCpus();
  ASSERT_TRUE(allowed.has_value());
  EXPECT_EQ(g_SysLogicalCores, static_cast<std::int32_t>(allowed->size()));
  EXPECT_LE(g_SysLogicalCores, sysconf(_SC_NPROCESSORS_ONLN));
  EXPECT_LE(g_SysPhysicalCores, g_SysLogicalCores);
  EXPECT_GT(g_SysProcessorMHz, 0);
  EXPECT_GT(Sys_GetMemoryMB(), 0);
  EXPECT_EQ(g_SysMemoryMB, Sys_GetMemoryMB());
  // The reset restores starting values rather than measuring: 2500 MHz and 0 MB.
  Sys_ResetFiguresForTests();
  EXPECT_EQ(g_SysProcessorMHz, 2500);
  EXPECT_EQ(g_SysMemoryMB, 0);
}

TEST(CpuTopologyTest, ProcessorListsAreParsedOrRefused) {
  struct Case {
    const char* text;
    std::optional<std::vector<int>> cpus;
  };
  // A list is refused as a whole: "0,,1" gives nothing, not {0, 1}. Empty text is refused as well
  // instead of being read as a list of no processors.
  const Case cases[] = {
      {"0\n", std::vector<int>{0}},
      {"0-3,8,10-11\n", std::vector<int>{0, 1, 2, 3, 8, 10, 11}},
      {"", std::nullopt},
      {"\n", std::nullopt},
      {"3-1", std::nullopt},   // reversed range
      {"0,,1", std::nullopt},  // empty item
      {"0-", std::nullopt},
      {"-1", std::nullopt},
      {"x", std::nullopt},
      {"0-99999999", std::nullopt},  // beyond any machine
      {"0-8191,0-8191", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(melo::ParseCpuList(c.text), c.cpus) << '"' << c.text << '"';
  }
}

TEST(CpuTopologyTest, ClockIsReadFromCpuInfo) {
  // The first clock line counts and its fraction is cut, so the result is 2400 and not 3000.
  EXPECT_EQ(melo::ParseCpuInfoMHz("processor\t: 0\ncpu MHz\t\t: 2400.123\ncpu MHz : 3000\n"), 2400);
  EXPECT_EQ(melo::ParseCpuInfoMHz("processor\t: 0\nmodel name\t: x\n"), std::nullopt);
  EXPECT_EQ(melo::ParseCpuInfoMHz("cpu MHz\t: \n"), std::nullopt);
  // Cut to whole MHz this would be 0, which is refused.
  EXPECT_EQ(melo::ParseCpuInfoMHz("cpu MHz\t: 0.5\n"), std::nullopt);
}

// A processor tree as the kernel lays it out: `packages` x `cores` x `threads` processors.
std::filesystem::path MakeCpuTree(const char* name, int packages, int cores, int threads) {
  const auto root = melo_test::TestHome() / name;
  int cpu = 0;
  for (int p = 0; p < packages; ++p) {
    // Threads are looped outside cores, so a core's second thread is numbered `cores` higher. In a
    // tree of 2 x 4 x 2, processor 13 is package 1, thread 1, core 1: 8 + 4 + 1.
    for (int t = 0; t < threads; ++t) {
      for (int c = 0; c < cores; ++c, ++cpu) {
        const auto topology = root / ("cpu" + std::to_string(cpu)) / "topology";
        std::filesystem::create_directories(topology);
        // Core numbers start at 0 again in each package, so only package and core together name a
        // physical core.
        std::ofstream(topology / "physical_package_id") << p << "\n";
        std::ofstream(topology / "core_id") << c << "\n";
      }
    }
  }
  std::ofstream(root / "online") << "0-" << cpu - 1 << "\n";
  std::filesystem::create_directories(root / "cpu0" / "cpufreq");
  // The kernel gives this file in kHz, so the reader must return 3200 MHz.
  std::ofstream(root / "cpu0" / "cpufreq" / "cpuinfo_max_freq") << "3200000\n";
  return root;
}

TEST(CpuTopologyTest, PhysicalCoresAreTheDistinctCoresOfTheOnlineProcessors) {
  // Sixteen processors share eight package and core pairs.
  EXPECT_EQ(melo::CountPhysicalCores(MakeCpuTree("two-packages", 2, 4, 2)), 8);
  EXPECT_EQ(melo::CountPhysicalCores(MakeCpuTree("no-smt", 1, 4, 1)), 4);
  const auto root = MakeCpuTree("single", 1, 1, 1);
  EXPECT_EQ(melo::CountPhysicalCores(root), 1);
  EXPECT_EQ(melo::ReadMaxClockMHz(root), 3200);

  // A processor listed as online without its topology: the count cannot be read.
  std::ofstream(root / "online") << "0-1\n";
  EXPECT_EQ(melo::CountPhysicalCores(root), std::nullopt);
  std::ofstream(root / "online") << "garbage\n";
  EXPECT_EQ(melo::CountPhysicalCores(root), std::nullopt);
  std::ofstream(root / "cpu0" / "topology" / "core_id") << "-3\n";
  // The list is made valid again, so that the negative core number is the only reason left to
  // refuse.
  std::ofstream(root / "online") << "0\n";
  EXPECT_EQ(melo::CountPhysicalCores(root), std::nullopt);
  EXPECT_EQ(melo::CountPhysicalCores(root / "missing"), std::nullopt);
  std::ofstream(root / "cpu0" / "cpufreq" / "cpuinfo_max_freq") << "fast\n";
  EXPECT_EQ(melo::ReadMaxClockMHz(root), std::nullopt);
}

TEST(CpuTopologyTest, OnlyTheAllowedProcessorsCountAsCores) {
  // Two packages of four cores with two threads each: processors 0-3 and 4-7 are the first
  // package's cores and their second threads, 8-15 the second package's.
  const auto root = MakeCpuTree("allowed", 2, 4, 2);
  struct Case {
    std::vector<int> allowed;
    std::optional<std::int32_t> cores;
  };
  // The tree has processors 0 to 15. With only 20 and 21 allowed there is nothing to count, and
  // the answer is no value rather than 0.
  const Case cases[] = {
      {{0}, 1},
      {{0, 4}, 1},  // two threads of one core
      {{0, 1}, 2},
      {{3, 8}, 2},  // the same core number in two packages
      {{0, 1, 2, 3, 4, 5, 6, 7}, 4},
      {{20, 21}, std::nullopt},  // none of them online
  };
  for (const Case& c : cases) {
    EXPECT_EQ(melo::CountPhysicalCores(root, &c.allowed), c.cores) << testing::PrintToString(c.allowed);
  }
}

// The figures taken on a thread restricted to one and then two of the processors it may use,
// as `taskset` restricts a program: the logical and physical counts follow the restriction.
TEST(ProcessorInfoTest, FiguresFollowTheCpuAffinity) {
  const auto allowed = melo::AllowedCpus();
  ASSERT_TRUE(allowed.has_value());
  for (std::size_t count : {std::size_t{1}, std::size_t{2}}) {
    // On a machine with a single usable processor the second round is skipped.
    if (count > allowed->size()) continue;
    std::int32_t logical = 0;
    std::int32_t physical = 0;
    std::optional<std::vector<int>> seen;
    // The affinity is set for the calling thread only, so a thread of its own keeps the
    // restriction away from the rest of the tests.
    std::thread restricted([&] {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (std::size_t i = 0; i < count; ++i) CPU_SET((*allowed)[i], &set);
      // Leaves `seen` empty, which the assertion after the join reports.
      if (sched_setaffinity(0, sizeof set, &set) != 0) return;
      seen = melo::AllowedCpus();
      Sys_ResetFiguresForTests();
      physical = Sys_GetProcessorInfo();
      logical = g_SysLogicalCores;
    });
    // The join comes before any check: the thread writes these locals, and an assertion that
    // returned with the thread unjoined would end the program.
    restricted.join();
    SCOPED_TRACE(count);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(*seen, std::vector<int>(allowed->begin(), allowed->begin() + static_cast<long>(count)));
    EXPECT_EQ(logical, static_cast<std::int32_t>(count));
    EXPECT_GE(physical, 1);
    // Two allowed processors may be two threads of one core, so the physical count can be 1 or 2.
    EXPECT_LE(physical, logical);
  }
  // Taken again on this thread, whose affinity the restriction did not touch.
  Sys_ResetFiguresForTests();
  Sys_GetProcessorInfo();
  EXPECT_EQ(g_SysLogicalCores, static_cast<std::int32_t>(allowed->size()));
}

}  // namespace

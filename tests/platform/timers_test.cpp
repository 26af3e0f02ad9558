/*
 * Steps the engine's timers through a manual clock, so that the moment of each firing is exact and
 * no test waits in real time. The callbacks append to one shared list; Advance empties it, moves
 * the clock, pumps the main loop and returns the ids recorded during that step. Callbacks run
 * inside the pump, so a test sets its timers first and then advances. The cases cover the repeat
 * rhythm, removal, reuse of an id and refused arguments.
 */
#include "platform/tasks/timers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/clock.h"
#include "host/main_loop.h"
#include "host/ui.h"

namespace {

constexpr std::int64_t kMs = 1000;  // host clock units per millisecond

struct Firing {
  std::uint32_t id;
  void* timer;
  void* userValue;
};
std::vector<Firing> g_firings;

// A callback is not told the id its timer was set with, so the id is built into the function. What
// lands in the list names the recorder, which may differ from the timer's id.
template <std::uint32_t kId>
void Record(void* timer, void* userValue) {
  g_firings.push_back({kId, timer, userValue});
}

// A lead-in timer that removes itself on its first firing.
void KillItself(void* timer, void* userValue) {
  Record<4663>(timer, userValue);
  // Removes the timer while its own callback is still running, so the timer code must cope with
  // losing the entry during a firing.
  MacTimer::KillTimer(0, 4663);
}

class MacTimerTest : public testing::Test {
 protected:
  void SetUp() override {
    host::Clock_InstallManual(5'000'000'000);
    MacTimer::ResetForTests();
    host::ui::UI_ResetForTests();
    // Work left in the queue runs before the list is cleared, so it cannot count as a firing of
    // the new test.
    host::MainLoop_PumpPending();
    g_firings.clear();
  }
  void TearDown() override {
    MacTimer::ResetForTests();
    host::Clock_UseReal();
    host::MainLoop_PumpPending();
  }
  // Advances the manual clock by `ms` and runs what became due; the ids that fired.
  std::vector<std::uint32_t> Advance(std::int64_t ms) {
    g_firings.clear();
    host::Clock_Advance(ms * kMs);
    // One pump follows the whole step, so a long step acts like a main loop that was busy for that
    // time.
    host::MainLoop_PumpPending();
    std::vector<std::uint32_t> ids;
    for (const Firing& firing : g_firings) {
      ids.push_back(firing.id);
    }
    return ids;
  }
  using Ids = std::vector<std::uint32_t>;
};

TEST_F(MacTimerTest, RepeatingTimerFiresEveryIntervalFromOneIntervalAfterItWasSet) {
  ASSERT_EQ(MacTimer::SetTimer(0, 4660, 10, Record<4660>), 4660u);
  EXPECT_EQ(Advance(0), Ids{});
  EXPECT_EQ(Advance(9), Ids{});
  EXPECT_EQ(Advance(1), Ids{4660});
  ASSERT_EQ(g_firings.size(), 1u);
  EXPECT_NE(g_firings[0].timer, nullptr);
  EXPECT_EQ(g_firings[0].userValue, nullptr);
  EXPECT_EQ(Advance(10), Ids{4660});
  // Firings missed while the loop was busy are dropped; the rhythm stays on the interval.
  EXPECT_EQ(Advance(35), Ids{4660});
  // The firings so far came at 10, 20 and 55 ms, the last standing for 30, 40 and 50. The next is
  // due at 60, so 59 is still silent.
  EXPECT_EQ(Advance(4), Ids{});
  EXPECT_EQ(Advance(1), Ids{4660});

  EXPECT_EQ(MacTimer::KillTimer(0, 4660), 1);
  EXPECT_EQ(Advance(100), Ids{});
  // Killing an id that is no longer set returns 0 and raises no alert.
  EXPECT_EQ(MacTimer::KillTimer(0, 4660), 0);
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());
}

TEST_F(MacTimerTest, TimersOfDifferentIdsRunSideBySide) {
  MacTimer::SetTimer(0, 4660, 10, Record<4660>);
  MacTimer::SetTimer(0, 4661, 200, Record<4661>);
  int fast = 0;
  int slow = 0;
  // 40 steps of 10 ms make 400 ms: the fast timer fires in each step, the slow one at 200 and 400.
  for (int step = 0; step < 40; ++step) {
    for (std::uint32_t id : Advance(10)) {
      (id == 4660 ? fast : slow)++;
    }
  }
  EXPECT_EQ(fast, 40);
  EXPECT_EQ(slow, 2);
}

TEST_F(MacTimerTest, TimerMayKillItselfFromItsCallback) {
  ASSERT_EQ(MacTimer::SetTimer(0, 4663, 500, KillItself), 4663u);
  EXPECT_EQ(Advance(500), Ids{4663});
  EXPECT_EQ(Advance(5000), Ids{});
  EXPECT_EQ(MacTimer::KillTimer(0, 4663), 0);
}

TEST_F(MacTimerTest, SettingAnIdAgainLeavesTheEarlierTimerRunning) {
  // Both timers get id 4662 but different recorders, so the list tells the earlier one (4660) from
  // the later one (4662).
  MacTimer::SetTimer(0, 4662, 10, Record<4660>);
  MacTimer::SetTimer(0, 4662, 10, Record<4662>);
  EXPECT_EQ(Advance(10).size(), 2u);
  EXPECT_EQ(MacTimer::KillTimer(0, 4662), 1);
  EXPECT_EQ(Advance(10), Ids{4660});  // only the map entry was replaced
}

TEST_F(MacTimerTest, RefusesIdZeroAndForeignWindowsWithAnErrorBox) {
  // Makes 42 an accepted window besides 0; 7 stays foreign.
  MacTimer::SetTimerWindow(42);
  struct Case {
    std::intptr_t window;
    std::uint32_t id;
    const char16_t* error;  // null: accepted
  };
  const Case cases[] = {
      {0, 0, u"MacTimer::SetTimer -- Calling SetTimer with null ID is not supported"},
      {42, 0, u"MacTimer::SetTimer -- Calling SetTimer with null ID is not supported"},
      {7, 4660, u"MacTimer::SetTimer -- Window parameter not supported"},
      {42, 4661, nullptr},
      {0, 4662, nullptr},
  };
  for (const Case& c : cases) {
    // Clears the alert log so that the count below belongs to this call alone.
    host::ui::UI_ResetForTests();
    const std::uint32_t result = MacTimer::SetTimer(c.window, c.id, 10, Record<1>);
    const auto alerts = host::ui::Headless_Alerts();
    if (c.error == nullptr) {
      EXPECT_EQ(result, c.id);
      EXPECT_TRUE(alerts.empty());
    } else {
      EXPECT_EQ(result, 0u);
      ASSERT_EQ(alerts.size(), 1u) << "window " << c.window << " id " << c.id;
      EXPECT_EQ(alerts[0].alert.message, c.error);
      EXPECT_EQ(alerts[0].alert.kind, host::ui::AlertKind::Critical);
    }
  }
  EXPECT_EQ(Advance(10).size(), 2u);  // only the two accepted timers run
  EXPECT_EQ(MacTimer::KillTimer(0, 0), 0);
}

}  // namespace

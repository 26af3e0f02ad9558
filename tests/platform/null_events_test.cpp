#include "platform/tasks/null_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_support.h"
#include "host/clock.h"
#include "host/main_loop.h"
#include "host/ui.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/text/wide_format.h"

namespace {

// Which handlers ran, in order, with what they received.
std::string g_calls;
std::vector<std::int64_t> g_sequences;
std::vector<NullEventBlock> g_blocks;

template <char kName>
bool Handler(NullEventBlock* event, std::int64_t sequence) {
  g_calls += kName;
  g_sequences.push_back(sequence);
  g_blocks.push_back(*event);
  return true;
}

bool RemovesItself(NullEventBlock* event, std::int64_t sequence) {
  Handler<'A'>(event, sequence);
  Event_DeregisterHandler(kNullEventKind, 0, g_NullEventWildcardIcon, RemovesItself);
  return true;
}

bool AddsD(NullEventBlock* event, std::int64_t sequence) {
  Handler<'A'>(event, sequence);
  Event_RegisterHandler(kNullEventKind, 0, g_NullEventWildcardIcon, Handler<'D'>);
  return true;
}

int g_reRegistrations = 0;
bool ReRegistersOnce(NullEventBlock* event, std::int64_t sequence) {
  Handler<'R'>(event, sequence);
  if (g_reRegistrations++ == 0) {
    Event_RegisterHandler(kNullEventKind, 0, g_NullEventWildcardIcon, ReRegistersOnce);
  }
  return true;
}

class NullEventTest : public testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    g_calls.clear();
    g_sequences.clear();
    g_blocks.clear();
    g_reRegistrations = 0;
  }
  void TearDown() override {
    NullEvents_ResetForTests();
    host::Clock_UseReal();
  }
  static bool Register(NullEventHandler handler, std::int32_t icon = kNullEventWildcardIcon) {
    return Event_RegisterHandler(kNullEventKind, 0, icon, handler);
  }
  // One tick of the main window's timer.
  static bool Tick() { return Event_DispatchNull(kNullEventWildcardWindow, kNullEventWildcardIcon); }
};

TEST_F(NullEventTest, EmptyTableCallsNothing) {
  EXPECT_EQ(g_NullEventWildcardWindow, 99);
  EXPECT_EQ(g_NullEventWildcardIcon, 99);
  EXPECT_FALSE(Tick());
  EXPECT_EQ(g_calls, "");
}

TEST_F(NullEventTest, HandlersRunInRegistrationOrderWithTheEventBlock) {
  Event_SetPointerWindow(11);
  ASSERT_TRUE(Register(Handler<'A'>));
  ASSERT_TRUE(Register(Handler<'B'>));
  EXPECT_TRUE(Tick());
  EXPECT_EQ(g_calls, "AB");
  EXPECT_EQ(g_sequences, (std::vector<std::int64_t>{1, 2}));
  for (const NullEventBlock& block : g_blocks) {
    EXPECT_EQ(block.reason, 0);
    EXPECT_EQ(block.window, 11);
  }
}

TEST_F(NullEventTest, RegisteringAgainMovesTheHandlerToTheEndWithANewSequence) {
  Register(Handler<'A'>);
  Register(Handler<'B'>);
  Register(Handler<'A'>);
  EXPECT_EQ(Event_HandlerCount(), 2);
  Tick();
  EXPECT_EQ(g_calls, "BA");
  EXPECT_EQ(g_sequences, (std::vector<std::int64_t>{2, 3}));
}

TEST_F(NullEventTest, DispatchMatchesWindowsAndIconsAgainstTheWildcards) {
  Register(Handler<'W'>);     // wildcard icon
  Register(Handler<'5'>, 5);  // only item 5
  struct Case {
    std::intptr_t window;
    std::int32_t icon;
    const char* calls;
  };
  const Case cases[] = {
      {99, 99, "W"},  // the timer's dispatch does not reach item 5
      {99, 5, "W5"},
      {11, 5, "W5"},  // entries hold the wildcard window, so any window matches
      {11, 6, "W"},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    EXPECT_TRUE(Event_DispatchNull(c.window, c.icon));
    EXPECT_EQ(g_calls, c.calls) << "window " << c.window << " icon " << c.icon;
  }
}

TEST_F(NullEventTest, DeregisterRemovesOnlyAnExactMatch) {
  Register(Handler<'A'>);
  Register(Handler<'B'>, 5);
  EXPECT_FALSE(Event_DeregisterHandler(kNullEventKind, 0, 99, Handler<'B'>));  // other icon
  EXPECT_FALSE(Event_DeregisterHandler(1, 0, 99, Handler<'A'>));               // other kind
  EXPECT_FALSE(Event_DeregisterHandler(kNullEventKind, 0, 99, Handler<'C'>));  // not there
  EXPECT_EQ(Event_HandlerCount(), 2);
  EXPECT_TRUE(Event_DeregisterHandler(kNullEventKind, 0, 5, Handler<'B'>));
  EXPECT_TRUE(Event_DeregisterHandler(kNullEventKind, 7, 99, Handler<'A'>));  // window not used
  EXPECT_EQ(Event_HandlerCount(), 0);
  EXPECT_FALSE(Tick());
}

TEST_F(NullEventTest, HandlersChangingTheTableDuringADispatch) {
  struct Case {
    const char* name;
    std::vector<NullEventHandler> handlers;
    const char* firstTick;
    const char* secondTick;
  };
  const Case cases[] = {
      // The entry moving into the removed one's place waits for the next tick.
      {"removes itself", {RemovesItself, Handler<'B'>, Handler<'C'>}, "AC", "BC"},
      // A handler registered during the dispatch is called in the same tick.
      {"adds a handler", {AddsD, Handler<'B'>}, "ABD", "ABD"},
      // Re-registering moves it to the end: it is called once more in the same tick, and the
      // entry that moved into its place waits for the next tick.
      {"re-registers itself", {ReRegistersOnce, Handler<'B'>}, "RR", "BR"},
  };
  for (const Case& c : cases) {
    SetUp();
    for (NullEventHandler handler : c.handlers) {
      Register(handler);
    }
    Tick();
    EXPECT_EQ(g_calls, c.firstTick) << c.name;
    g_calls.clear();
    Tick();
    EXPECT_EQ(g_calls, c.secondTick) << c.name;
  }
}

TEST_F(NullEventTest, FullTableRefusesTheNextHandlerWithAMessage) {
  // Items 1000 and up: distinct entries, none of them the wildcard item.
  constexpr std::int32_t kFirstItem = 1000;
  for (std::int32_t icon = kFirstItem; icon < kFirstItem + kMaxNullEventHandlers; ++icon) {
    ASSERT_TRUE(Register(Handler<'h'>, icon));
  }
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());

  EXPECT_FALSE(Register(Handler<'x'>, 500));
  EXPECT_FALSE(Register(Handler<'h'>, kFirstItem));  // even a registered handler cannot move while full
  EXPECT_EQ(Event_HandlerCount(), kMaxNullEventHandlers);

  TCHAR text[512];
  Msg_LookupKey("ER_maxevents", text, 512);
  TCHAR expected[512];
  Str_Printf(expected, 512, text, 500, reinterpret_cast<void*>(Handler<'x'>));
  const auto alerts = host::ui::Headless_Alerts();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].alert.message, std::u16string(expected));
  EXPECT_NE(alerts[0].alert.message.find(u"500"), std::u16string::npos);

  // The 128 handlers stay callable, and in their order.
  for (std::int32_t icon = kFirstItem; icon < kFirstItem + kMaxNullEventHandlers; ++icon) {
    g_sequences.clear();
    EXPECT_TRUE(Event_DispatchNull(kNullEventWildcardWindow, icon));
    ASSERT_EQ(g_sequences.size(), 1u);
    EXPECT_EQ(g_sequences[0], icon - kFirstItem + 1);
  }
}

TEST_F(NullEventTest, SequenceNumbersStartAgainAfter65536) {
  for (int i = 0; i < 65535; ++i) {
    Register(Handler<'A'>);
  }
  Register(Handler<'B'>);
  Register(Handler<'C'>);
  Tick();
  EXPECT_EQ(g_calls, "ABC");
  EXPECT_EQ(g_sequences, (std::vector<std::int64_t>{65535, 65536, 1}));
}

TEST_F(NullEventTest, MainWindowTimerDispatchesEveryTwoTenthsOfASecond) {
  host::Clock_InstallManual(1'000'000);
  Register(Handler<'W'>);
  Register(Handler<'5'>, 5);
  NullEvents_StartTimer();
  NullEvents_StartTimer();  // a second start adds no second timer

  host::Clock_Advance(199'000);
  host::MainLoop_PumpPending();
  EXPECT_EQ(g_calls, "");
  for (int tick = 0; tick < 5; ++tick) {
    host::Clock_Advance(tick == 0 ? 1'000 : 200'000);
    host::MainLoop_PumpPending();
  }
  EXPECT_EQ(g_calls, "WWWWW");

  NullEvents_StopTimer();
  host::Clock_Advance(1'000'000);
  host::MainLoop_PumpPending();
  EXPECT_EQ(g_calls, "WWWWW");
}

}  // namespace

/*
 * Checks the key state that Key_SetState records and that Key_IsPressed and Key_AbortRequested
 * read back. That state outlives a single test, so the fixture resets it on both sides of each
 * one. Each table row presses its keys through Hold and then asks one question, so a row depends
 * on nothing that an earlier row pressed.
 */
#include "platform/input/keys.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

class KeyTest : public testing::Test {
 protected:
  void SetUp() override { Key_ResetForTests(); }
  void TearDown() override { Key_ResetForTests(); }
  // Releases everything first, so the held keys are exactly those in `codes`; an empty list means
  // no key is down.
  static void Hold(std::initializer_list<int> codes) {
    Key_ReleaseAll();
    for (int code : codes) {
      Key_SetState(code, true);
    }
  }
};

TEST_F(KeyTest, KeysAreReadFromTheStateMapAndControlFollowsCommand) {
  struct Case {
    std::initializer_list<int> held;
    int asked;
    bool realKey;
    bool down;
  };
  const Case cases[] = {
      {{}, kKeyShift, false, false},
      {{kKeyShift}, kKeyShift, false, true},
      {{kKeyShift}, kKeyOption, false, false},
      {{kKeyCommand}, kKeyControl, false, true},  // Control is answered by Command
      {{kKeyCommand}, kKeyControl, true, false},  // unless the real key is asked for
      {{kKeyControl}, kKeyControl, false, false},
      {{kKeyControl}, kKeyControl, true, true},
      {{0, 127}, 0, true, true},
      {{0, 127}, 127, true, true},
      {{0, 127}, 128, true, false},  // outside the map
      {{0, 127}, -1, true, false},
      {{200}, 200, true, false},  // never recorded
  };
  for (const Case& c : cases) {
    Hold(c.held);
    EXPECT_EQ(Key_IsPressed(c.asked, c.realKey), c.down) << "asked " << c.asked;
  }
  // Releasing one of two held keys must clear that key alone.
  Hold({kKeyShift, kKeyOption});
  Key_SetState(kKeyShift, false);
  EXPECT_FALSE(Key_IsPressed(kKeyShift, true));
  EXPECT_TRUE(Key_IsPressed(kKeyOption, true));
}

TEST_F(KeyTest, AbortChordCountsOnlyWhileThisProgramIsInFront) {
  struct Case {
    std::initializer_list<int> held;
    bool frontmost;
    bool abort;
  };
  const Case cases[] = {
      {{kKeyEscape}, true, true},
      {{kKeyCommand, kKeyPeriod}, true, true},
      {{kKeyPeriod}, true, false},
      {{kKeyCommand}, true, false},
      {{kKeyControl, kKeyPeriod}, true, false},
      {{kKeyEscape}, false, false},
      {{kKeyCommand, kKeyPeriod}, false, false},
  };
  for (const Case& c : cases) {
    Hold(c.held);
    // Set in every row, so a false from one row cannot decide the next.
    Key_SetFrontmost(c.frontmost);
    EXPECT_EQ(Key_AbortRequested(), c.abort);
  }
}

}  // namespace

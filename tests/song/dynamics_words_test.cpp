// The dynamics word table: filled before the program starts, one entry per code 1..19.
#include "song/dynamics_words.h"

#include <gtest/gtest.h>

#include <string>

#include "song/song_globals.h"

namespace {

TEST(DynamicsWords, FilledAtStartUpInCodeOrder) {
  // No test calls the initialiser: the start-up initialisers of globals have run it.
  const char16_t* expected[] = {
      u"pppp/", u"ppp/", u"pp/",  u"p/",  u"mp/", u"mf/",    u"f/",         u"ff/",  u"fff/",        u"ffff/",
      u"sp/",   u"sf/",  u"sfz/", u"fz/", u"fp/", u"cresc/", u"crescendo/", u"dim/", u"diminuendo/",
  };
  static_assert(sizeof(expected) / sizeof(expected[0]) == kDynamicsElementCount);
  for (int code = 1; code <= kDynamicsElementCount; ++code) {
    ASSERT_NE(DynamicsElementNames[code - 1], nullptr) << code;
    EXPECT_EQ(std::u16string(DynamicsElementNames[code - 1]), std::u16string(expected[code - 1])) << code;
  }
  // The steady levels run from the softest to the loudest.
  EXPECT_EQ(std::u16string(DynamicsElementNames[0]), u"pppp/");
  EXPECT_EQ(std::u16string(DynamicsElementNames[9]), u"ffff/");
}

TEST(DynamicsWords, InitialisingAgainPointsAtTheSameConstants) {
  const TCHAR* before = DynamicsElementNames[3];
  InitDynamicsElementNames();
  EXPECT_EQ(DynamicsElementNames[3], before);
}

}  // namespace

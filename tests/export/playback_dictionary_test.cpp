// The playback dictionary's word and metronome lookups, the key signature's accidental table and
// the search for a system's copy on another staff.
#include "export/playback_dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/score_fixture.h"
#include "export/score_walk.h"
#include "score/score_document.h"

namespace {

struct WordCase {
  const char16_t* text;
  bool found;
  PlaybackWordKind kind;
  int32_t value;
};

TEST(PlaybackDictionary, WordLookupTakesTheFirstMatchingWordAndEntry) {
  const WordCase cases[] = {
      // The two-word phrase "Allegro con" matches nothing; the one word "Allegro" does.
      {u"Allegro con brio", true, PlaybackWordKind::kTempo, 120},
      {u"Con brio", true, PlaybackWordKind::kTempo, 120},
      {u"Meno mosso", true, PlaybackWordKind::kTempoChange, 90},
      {u"crescendo", true, PlaybackWordKind::kVelocitySlide, 10},
      // "decres" comes first at the word start; "cres" inside the word is never tried.
      {u"decrescendo", true, PlaybackWordKind::kVelocitySlide, -10},
      {u"sfz", true, PlaybackWordKind::kAccent, 30},
      {u"fz", true, PlaybackWordKind::kAccent, 30},
      {u"fzp", false, PlaybackWordKind::kNone, 0},
      // Punctuation is left out of the phrase.
      {u"mf,", true, PlaybackWordKind::kDynamic, 66},
      {u"(ff)", true, PlaybackWordKind::kDynamic, 89},
      {u"pppp", true, PlaybackWordKind::kDynamic, 34},
      {u"pp", true, PlaybackWordKind::kDynamic, 40},
      {u"FF", true, PlaybackWordKind::kDynamic, 89},
      // The earliest word that starts a match wins.
      {u"very expressive, p", true, PlaybackWordKind::kDynamic, 48},
      {u"dolce 12 Vivace", true, PlaybackWordKind::kTempo, 120},
      {u"Più mosso", true, PlaybackWordKind::kTempoChange, 110},
      {u"Notes inégales", true, PlaybackWordKind::kSwingStyle, 4},
      {u"Light swing", true, PlaybackWordKind::kSwingStyle, 1},
      {u"pizz.", true, PlaybackWordKind::kInstrumentChange, 45},
      {u"arco", true, PlaybackWordKind::kInstrumentChange, -1},
      {u"non legato", true, PlaybackWordKind::kArticulation, 90},
      {u"stacc.", true, PlaybackWordKind::kArticulation, 50},
      {u"tre corde", true, PlaybackWordKind::kDynamicChange, -15},  // the earlier prefix "tre cord"
      {u"silent", true, PlaybackWordKind::kDynamic, 0},
      {u"Schneller", true, PlaybackWordKind::kTempo, 180},
      {u"", false, PlaybackWordKind::kNone, 0},
      {u"12 = 3", false, PlaybackWordKind::kNone, 0},
      {u"dolce", false, PlaybackWordKind::kNone, 0},
  };
  for (const WordCase& c : cases) {
    PlaybackWordKind kind = PlaybackWordKind::kNone;
    int32_t value = 0;
    const std::u16string text(c.text);
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    EXPECT_EQ(LookupPlaybackWord(c.text, &kind, &value), c.found);
    if (!c.found) continue;
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(value, c.value);
  }
}

struct MarkCase {
  const char16_t* text;
  bool ok;
  int32_t quartersPerMinute;
  int32_t unit;
};

TEST(PlaybackDictionary, MetronomeMarksGiveUnitAndRate) {
  const MarkCase cases[] = {
      {u"\x04 = 60", true, 60, kUnitQuarter},
      {u"\x04\x07 = 60", true, 90, kUnitDottedQuarter},
      {u"\x03 = 120", true, 60, kUnitEighth},
      {u"\x05 = 50", true, 100, kUnitHalf},
      {u"\x06\x07 = 20", true, 120, kUnitDottedWhole},
      {u"\x02\x07 = 100", true, 38, kUnitDottedSixteenth},
      {u"<Half> = 40", true, 80, kUnitHalf},
      {u"<dotted><QUARTER> = 100", true, 150, kUnitDottedQuarter},
      {u"ca. 72", true, 72, kUnitQuarter},
      {u"\x04 = 60-66", true, 66, kUnitQuarter},  // the last number
      {u"\x04 = 5", false, 0, 0},
      {u"\x04 = 1200", false, 0, 0},
      {u"Allegro", false, 0, 0},
  };
  for (const MarkCase& c : cases) {
    const std::u16string text(c.text);
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    int32_t rate = 0;
    EXPECT_EQ(ParseMetronomeMark(c.text, &rate, nullptr), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(rate, c.quartersPerMinute);
    int32_t unit = -1;
    ASSERT_TRUE(ParseMetronomeMark(c.text, &rate, &unit));
    EXPECT_EQ(unit, c.unit);
  }
  int32_t rate = 0, unit = 0;
  ASSERT_TRUE(ParseMetronomeMark(u"\x04\x07 = 60", &rate, &unit));
  EXPECT_EQ(rate, 60);  // as written when the unit is asked for
}

TEST(PlaybackDictionary, KeyTableMarksTheLettersOfTheSignature) {
  int16_t table[32];
  std::fill(std::begin(table), std::end(table), int16_t{7});
  // One sharp under clef code 1: F is letter 3, positions with (p + 4) mod 7 == 3.
  BuildKeyAccidentalTable(table, true, 1, 1);
  EXPECT_EQ(table[0], 7);  // never touched
  for (int p = 1; p < 32; ++p) EXPECT_EQ(table[p], (p + 4) % 7 == 3 ? 1 : 0) << p;
  // Two flats (B, E) under clef code 0: letters (p - 1) mod 7 of 6 and 2.
  BuildKeyAccidentalTable(table, false, 2, 0);
  for (int p = 1; p < 32; ++p) EXPECT_EQ(table[p], (p - 1) % 7 == 6 || (p - 1) % 7 == 2 ? -1 : 0) << p;
  // Seven sharps alter every position.
  BuildKeyAccidentalTable(table, true, 7, 5);
  for (int p = 1; p < 32; ++p) EXPECT_EQ(table[p], 1);
  // Clef code 5 moves the letters by 6: C (0) at (p + 10) mod 7 == 0.
  BuildKeyAccidentalTable(table, true, 2, 5);
  for (int p = 1; p < 32; ++p) {
    const int letter = (p + 10) % 7;
    EXPECT_EQ(table[p], letter == 3 || letter == 0 ? 1 : 0) << p;
  }
}

int32_t OffsetOfMark(int staff, uint8_t mark, int nth) {
  const StaffStream& s = g_ScoreDocument.staves[staff];
  int seen = 0;
  int32_t found = -1;
  ForEachScoreObject(s.bytes, static_cast<size_t>(s.length), g_ScoreStreamVersion, 0,
                     [&](size_t at, const uint8_t* o, int) {
                       if (o[0] == mark && ++seen == nth) {
                         found = static_cast<int32_t>(at);
                         return false;
                       }
                       return true;
                     });
  return found;
}

TEST(PlaybackDictionary, BarOnOtherStaffSkipsEmptySystems) {
  score_test::ScoreFixture()
      .Staff(u"One", "q:16 | / / q:16 | / //")
      .Staff(u"Two", "q:16 | / // / r:q | / //")
      .Staff(u"Three", "q:16 | / // q:20 | / q:16 | / //")
      .Apply();
  int staff = 0;
  int32_t position = 0;
  // Staff one's second system (after its first system end) is empty; staff two's copy starts
  // with a page mark and a system end, so staff three's copy is taken, after its page mark.
  const int32_t inSecond = OffsetOfMark(1, LayoutMarkSystemEnd, 2);
  ASSERT_TRUE(FindBarOnOtherStaff(g_ScoreDocument, 1, inSecond, &staff, &position));
  EXPECT_EQ(staff, 3);
  EXPECT_EQ(position, OffsetOfMark(3, LayoutMarkPageStart, 1) + 1);
  EXPECT_EQ(g_ScoreDocument.staves[3].bytes[position] & 7, 4);
  // A minimum position raises the result.
  int32_t minimum[kScoreStreamCount] = {};
  minimum[3] = position + 2;
  ASSERT_TRUE(FindBarOnOtherStaff(g_ScoreDocument, 1, inSecond, &staff, &position, minimum));
  EXPECT_EQ(position, minimum[3]);
  // The first system: staff two has content at its start.
  ASSERT_TRUE(FindBarOnOtherStaff(g_ScoreDocument, 3, 0, &staff, &position));
  EXPECT_EQ(staff, 1);
  EXPECT_EQ(position, 0);
  // The third system of staff one: staff two's third system has a rest.
  const int32_t inThird = OffsetOfMark(1, LayoutMarkSystemEnd, 3);
  ASSERT_TRUE(FindBarOnOtherStaff(g_ScoreDocument, 1, inThird, &staff, &position));
  EXPECT_EQ(staff, 2);
  EXPECT_EQ(position, OffsetOfMark(2, LayoutMarkSystemEnd, 2) + 1);
  // Beyond every other staff's systems: nothing, with the staff past the last slot.
  const int32_t inFourth = OffsetOfMark(3, LayoutMarkSystemEnd, 3) + 1;
  EXPECT_FALSE(FindBarOnOtherStaff(g_ScoreDocument, 3, inFourth, &staff, &position));
  EXPECT_EQ(staff, 4);
}

TEST(PlaybackDictionary, BarOnOtherStaffNeedsTwoStaves) {
  score_test::ScoreFixture().Staff(u"One", "q:16 | / q:16 | / //").Apply();
  int staff = 0;
  int32_t position = -1;
  const int32_t second = OffsetOfMark(1, LayoutMarkSystemEnd, 2);
  EXPECT_FALSE(FindBarOnOtherStaff(g_ScoreDocument, 1, second, &staff, &position));
  EXPECT_EQ(staff, 1);
  EXPECT_EQ(position, second);
}

}  // namespace

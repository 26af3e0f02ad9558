// The playback dictionary's word and metronome lookups.
#include "score/playback/playback_dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Two tables drive the tests: one pairs a playback word with the kind and value its lookup must
// give, the other pairs a metronome mark with its rate and beat unit. Each row is traced by its
// text, so a failure names the row. A row that must fail ends after the result check, and its
// remaining columns are not compared.
struct WordCase {
  const char16_t* text;
  bool found;
  PlaybackWordKind kind;
  // How the number reads depends on kind: 120 beside kTempo, but -10 beside kVelocitySlide for a
  // fall.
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
    // Both outputs start afresh for every row, so a hit left by the row before cannot satisfy this
    // one.
    PlaybackWordKind kind = PlaybackWordKind::kNone;
    int32_t value = 0;
    const std::u16string text(c.text);
    // Each UTF-16 unit is narrowed to one char, so ASCII rows read normally in the trace while a
    // letter like ù may not.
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
  // The rate converted to quarters and rounded: 100 dotted sixteenths are 100 * 0.375 = 37.5,
  // expected as 38.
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
    // A null unit pointer asks for the rate in quarters, so a dotted quarter at 60 gives 60 * 1.5
    // = 90.
    EXPECT_EQ(ParseMetronomeMark(c.text, &rate, nullptr), c.ok);
    if (!c.ok) continue;
    // This comparison has to come before the second call, which writes rate again in the mark's
    // own unit.
    EXPECT_EQ(rate, c.quartersPerMinute);
    int32_t unit = -1;
    ASSERT_TRUE(ParseMetronomeMark(c.text, &rate, &unit));
    EXPECT_EQ(unit, c.unit);
  }
  // Asking for the unit turns the conversion off: the same mark that gave 90 above now gives 60,
  // and the caller combines rate and unit itself.
  int32_t rate = 0, unit = 0;
  ASSERT_TRUE(ParseMetronomeMark(u"\x04\x07 = 60", &rate, &unit));
  EXPECT_EQ(rate, 60);  // as written when the unit is asked for
}

}  // namespace

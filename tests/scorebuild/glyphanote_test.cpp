// The staff notation builder over small songs: one voice in 4/4, two voices, a pickup bar,
// whole-bar and multi-bar rests, triplets, ties over bar lines, a clef change; the lead-in
// lengths and the voice offsets. Each song is laid out in the output pass and read back as a
// dump of its placed items (x in layout millimetres), and laid out again in measuring form, which
// must end at the same place.
#include "scorebuild/glyphanote.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "scorebuild/attached_objects.h"
#include "scorebuild/build_fixture.h"
#include "scorebuild/chord_placement.h"
#include "scorebuild/placed_symbols.h"
#include "scorebuild/scorebuild_globals.h"
#include "scorebuild/system_columns.h"
#include "song/song_globals.h"

namespace {

// A value of a voice: value shift (5 a quarter), bar, dots; a bar rest when `bars` is set.
TLNotationPart Value(uint8_t shift, uint32_t bar, uint8_t dots = 0) {
  TLNotationPart part{};
  part.valueCode = shift;
  part.dots = dots;
  part.bar = bar;
  part.tupletNormal = part.tupletActual = 1;
  return part;
}
[[maybe_unused]] TLNotationPart BarRest(uint32_t bar, uint32_t bars = 1) {
  TLNotationPart part = Value(7, bar);
  part.beamOrBarCount = bars;
  return part;
}
// Member `position` (0 first, 1 inner, 2 last) of a triplet of eighths.
[[maybe_unused]] TLNotationPart Triplet(uint32_t bar, uint8_t position) {
  TLNotationPart part = Value(4, bar);
  part.tupletNormal = 2;
  part.tupletActual = 3;
  part.tupletPosition = position;
  part.tupletUnit = 4;
  return part;
}

class GlyphanoteTest : public scorebuild_test::LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    StaffVoiceCount[0][0] = 1;
    StaffVoiceCount[0][1] = 0;
    g_ScoreBuildDriver.createdStaffCount = 1;
    state_->notLastAttempt = 1;
    for (int32_t& code : state_->barCode) code = kBarCodeOrdinary;
  }

  // Appends a note of `pitch` to a voice of staff 0: the rests before it, then its parts.
  int32_t Note(int32_t voice, int32_t pitch, std::initializer_list<TLNotationPart> rests,
               std::initializer_list<TLNotationPart> parts, int32_t staff = 0) {
    TLNoteList& list = g_TLTracks[0].lists[staff];
    EXPECT_TRUE(TLAddNote(0, static_cast<uint8_t>(staff)));
    TLNote& note = list.notes[list.count - 1];
    TLInitNote(&note, 1);
    note.start = note.end = static_cast<float>(list.count);
    note.end += 0.5f;
    note.parts[0].pitch = static_cast<float>(pitch);
    note.partCount = 1;
    note.chordLink = -1.0f;
    note.voice = static_cast<uint8_t>(voice);
    note.staff = static_cast<uint8_t>(staff);
    note.restCount = 0;
    for (const TLNotationPart& rest : rests) note.rests[note.restCount++] = rest;
    note.notationCount = 0;
    for (const TLNotationPart& part : parts) note.notation[note.notationCount++] = part;
    return static_cast<int32_t>(list.count - 1);
  }

  // Lays out systems of `width` mm from the start of the song until it ends; returns the number
  // of systems. `measuring` leaves the lists alone; `spacing` is the unit of the values' room.
  int32_t Layout(double width, bool measuring = false, int32_t limit = 20, double spacing = 1.0) {
    SetFirstVoiceNotes(state_.get(), &start_);
    int32_t systems = 0;
    dumps_.clear();
    for (;;) {
      ++systems;
      lists_->symbolCount = lists_->noteCount = lists_->arcCount = 0;
      finished_ = MakeGlyphanote(state_.get(), start_, &pending_, measuring ? nullptr : lists_.get(), &rows_,
                                 width, spacing, &remaining_, !measuring, 2, 0);
      if (!measuring) dumps_.push_back(Dump());
      if (finished_ || systems >= limit) return systems;
    }
  }

  // Layout millimetres of a page x (the page pixels of a 6 mm staff are drawn at three quarters,
  // scaled about the staves' left end at the side margin).
  static double Mm(int32_t pixels) {
    const double origin = static_cast<int32_t>(kScoreSideMarginMm * 300 / 25.4 + 0.5);
    return std::round(((pixels - origin) / 0.75 + origin) * 25.4 / 300 * 100) / 100;
  }

  // One line per placed item, in list order: symbols as "S code value x", notes as
  // "N position shift x" (x the left edge in mm) with their attachment kinds.
  std::string Dump() const {
    std::string text;
    char line[96];
    for (int32_t i = 0; i < lists_->symbolCount; ++i) {
      const PlacedSymbol& s = lists_->symbols[i];
      std::snprintf(line, sizeof line, "S%d v%d x%.2f%s\n", s.type, s.value, Mm(s.left),
                    s.noRoom ? " noroom" : "");
      text += line;
    }
    for (int32_t i = 0; i < lists_->noteCount; ++i) {
      const PlacedNote& n = lists_->notes[i];
      std::snprintf(line, sizeof line, "N p%d s%d v%d x%.2f", n.position, n.value, n.voice, Mm(n.left));
      text += line;
      for (int32_t a = 0; a < n.attachmentCount; ++a) {
        std::snprintf(line, sizeof line, " %x", n.attachments[a].kind);
        text += line;
      }
      text += "\n";
    }
    return text;
  }

  // A fresh track store for the next case of a test; the score creation settings of SetUp stay.
  static void ResetTracksOnly() {
    TLResetSongForTests();
    TestCallLogClear();
    host::ui::UI_ResetForTests();
  }

  void ResetState() {
    std::memset(static_cast<void*>(state_.get()), 0, sizeof(ScoreBuildState));
    state_->numerator = state_->denominator = 4;
    state_->notLastAttempt = 1;
    state_->clefs[0][0].current = ClefPair{kClefTreble, 0};
    for (int32_t& code : state_->barCode) code = kBarCodeOrdinary;
    pending_ = 0;
  }
  std::vector<std::string> dumps_;  // one per system
  VoiceTable start_{};
  uint8_t pending_ = 0;
  SystemRows rows_{};
  double remaining_ = 0;
  bool finished_ = false;
};

// The codes of the symbols placed without room (time signatures held but not printed).
std::vector<int32_t> UnprintedCodes(const PlacedItemLists& lists) {
  std::vector<int32_t> codes;
  for (int32_t i = 0; i < lists.symbolCount; ++i) {
    if (lists.symbols[i].noRoom != 0) codes.push_back(lists.symbols[i].type);
  }
  return codes;
}

TEST_F(GlyphanoteTest, OneVoiceInFourFour) {
  for (uint32_t bar = 0; bar < 2; ++bar) {
    for (int32_t beat = 0; beat < 4; ++beat) Note(0, 60 + 2 * beat, {}, {Value(5, bar)});
  }
  EXPECT_EQ(Layout(180), 1);
  EXPECT_TRUE(finished_);
  // Treble clef, an empty key, 4/4 as digits, four quarters a bar 5.25 mm apart (head 3.25 mm and
  // two units of room), the F sharp with its sharp, a bar line and the final bar line.
  EXPECT_EQ(dumps_[0],
            "S2 v0 x1.95\n"
            "S16 v8 x9.96\n"
            "S36 v0 x11.99\n"
            "S36 v0 x11.99\n"
            "S48 v0 x41.80\n"
            "S55 v0 x71.60\n"
            "N p10 s5 v0 x17.98\n"
            "N p11 s5 v0 x23.28\n"
            "N p12 s5 v0 x28.48\n"
            "N p13 s5 v0 x35.59 81\n"
            "N p10 s5 v0 x44.85\n"
            "N p11 s5 v0 x50.04\n"
            "N p12 s5 v0 x55.34\n"
            "N p13 s5 v0 x62.34 81\n");
  const double remaining = remaining_;
  EXPECT_NEAR(remaining, 180 - 76.6, 0.01);  // the final bar line is 3 mm wide
  // Measuring gives the same line without writing anything.
  ResetState();
  lists_->symbolCount = lists_->noteCount = 0;
  EXPECT_EQ(Layout(180, true), 1);
  EXPECT_TRUE(finished_);
  EXPECT_EQ(remaining_, remaining);
  EXPECT_EQ(lists_->symbolCount + lists_->noteCount, 0);
}

TEST_F(GlyphanoteTest, LeadInLengths) {
  struct Case {
    const char* name;
    std::vector<TLNotationPart> rests;
    TLNotationPart first;
    std::vector<int32_t> unprinted;  // the lead-in's time signature, then the metre's at the bar line
    std::vector<int32_t> restCodes;  // rests laid out before the first note
  };
  const Case cases[] = {
      {"quarter after three quarter rests",
       {Value(5, 0), Value(5, 0), Value(5, 0)},
       Value(5, 0),
       {33, 36, 36, 36},
       {}},
      {"eighth after 896 ticks", {Value(6, 0, 1), Value(4, 0)}, Value(4, 0), {33, 40, 36, 36}, {}},
      {"quarter after 896 ticks: a beat", {Value(6, 0, 1), Value(4, 0)}, Value(5, 0), {33, 36, 36, 36}, {68}},
      {"a bar of rests", {Value(7, 0)}, Value(5, 1), {}, {71}},
      {"no rest", {}, Value(5, 0), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetTracksOnly();
    ASSERT_EQ(TLAddTrack(0, 2, 1, 1, 0, 0, -1), 0u);
    ResetState();
    StaffVoiceCount[0][0] = 1;
    const int32_t note = Note(0, 67, {}, {c.first});
    TLNote& first = g_TLTracks[0].lists[0].notes[note];
    for (const TLNotationPart& rest : c.rests) first.rests[first.restCount++] = rest;
    for (int32_t beat = 0; beat < 4; ++beat) Note(0, 65, {}, {Value(5, c.first.bar + 1)});
    EXPECT_EQ(Layout(180), 1);
    EXPECT_EQ(UnprintedCodes(*lists_), c.unprinted);
    std::vector<int32_t> rests;
    for (int32_t i = 0; i < lists_->symbolCount; ++i) {
      if (lists_->symbols[i].type >= kSymbolRest && lists_->symbols[i].type <= kSymbolLongRest)
        rests.push_back(lists_->symbols[i].type);
    }
    EXPECT_EQ(rests, c.restCodes);
  }
}

TEST_F(GlyphanoteTest, ALeadInNeedsEveryVoice) {
  // Voice 1 begins with its note: no bar is shortened, and voice 0's rests are laid out whole.
  StaffVoiceCount[0][0] = 2;
  Note(0, 72, {Value(5, 0), Value(5, 0), Value(5, 0)}, {Value(5, 0)});
  Note(1, 60, {}, {Value(7, 0)});
  EXPECT_EQ(Layout(180), 1);
  EXPECT_EQ(UnprintedCodes(*lists_), std::vector<int32_t>{});
  // A half and a quarter rest (the metre's grouping) before voice 0's quarter.
  EXPECT_NE(dumps_[0].find("S70 v0"), std::string::npos);
  EXPECT_NE(dumps_[0].find("S69 v0"), std::string::npos);
}

TEST_F(GlyphanoteTest, TiesWholeBarAndMultiBarRests) {
  Note(0, 67, {}, {Value(5, 0)});
  Note(0, 67, {}, {Value(5, 0), Value(5, 0)});  // tied within the bar
  Note(0, 69, {}, {Value(5, 0), Value(5, 1)});  // tied over the bar line
  Note(0, 71, {Value(5, 1), Value(5, 1), Value(5, 1), BarRest(2), BarRest(3, 4)}, {Value(7, 7)});
  EXPECT_EQ(Layout(180), 1);
  // The ties run from the open arc (a4) to their ends (a7); the rest of bar 2 and the four bars of
  // rest after it make one bar rest of 5 bars, 20 mm wide, 10 mm left of the middle of its bar;
  // its bar line follows 20 + 2 x 4 mm (a bar of four quarters: 2 + log2 4 units) after the bar's
  // start.
  EXPECT_EQ(dumps_[0],
            "S2 v0 x1.95\n"
            "S16 v8 x9.96\n"
            "S36 v0 x11.99\n"
            "S36 v0 x11.99\n"
            "S48 v0 x48.01\n"
            "S69 v0 x56.25\n"
            "S69 v0 x61.55\n"
            "S69 v0 x66.75\n"
            "S48 v0 x72.95\n"
            "S74 v5 x78.03\n"
            "S48 v0 x105.01\n"
            "S55 v0 x119.24\n"
            "N p14 s5 v0 x17.98\n"
            "N p14 s5 v0 x23.28 a4\n"
            "N p14 s5 v0 x33.56 a7\n"
            "N p15 s5 v0 x38.75 a4\n"
            "N p15 s5 v0 x51.05 a7\n"
            "N p16 s7 v0 x107.95\n");
  EXPECT_EQ(state_->barIndex, 8u);  // bars 0 to 7 passed
}

TEST_F(GlyphanoteTest, TwoVoicesShareTheirBarRests) {
  StaffVoiceCount[0][0] = 2;
  Note(0, 64, {}, {Value(6, 0)});
  Note(1, 65, {}, {Value(6, 0)});
  Note(0, 64, {}, {Value(6, 0)});
  Note(1, 72, {Value(6, 0)}, {});
  Note(0, 64, {BarRest(1)}, {Value(7, 2)});
  Note(1, 72, {}, {Value(7, 1), Value(7, 2)});
  EXPECT_EQ(Layout(180), 1);
  // Voice 0's E moves 2.55 mm right of voice 1's F a step above; voice 1 ends the bar with a half
  // rest. In bar 1 voice 0 rests beside voice 1's whole note and shows its bar rest (a resting
  // voice 1 beside chords of voice 0 would not); the bar is at least 24 mm long.
  EXPECT_EQ(dumps_[0],
            "S2 v0 x1.95\n"
            "S16 v8 x9.96\n"
            "S36 v0 x11.99\n"
            "S36 v0 x11.99\n"
            "S70 v0 x26.78\n"
            "S48 v0 x34.01\n"
            "S74 v1 x42.02\n"
            "S48 v0 x62.00\n"
            "S55 v0 x76.34\n"
            "N p12 s6 v0 x20.57\n"
            "N p13 s6 v1 x17.98\n"
            "N p12 s6 v0 x26.78\n"
            "N p17 s7 v1 x37.06 a4\n"
            "N p12 s7 v0 x65.05\n"
            "N p17 s7 v1 x65.05 a7\n");
  const double remaining = remaining_;
  ResetState();
  EXPECT_EQ(Layout(180, true), 1);
  EXPECT_EQ(remaining_, remaining);
}

TEST_F(GlyphanoteTest, VoiceOffsets) {
  struct Case {
    const char* name;
    int32_t voiceA, pitchA, voiceB, pitchB;
    uint8_t stemB;
    double offsetA, offsetB;
  };
  const Case cases[] = {
      {"voice 0 a step below voice 1", 0, 64, 1, 65, 0, 2.55, 0},
      {"voice 0 a step below voice 2", 0, 64, 2, 65, 0, 2.55, 1.275},
      {"voices 0 and 2 on one step, opposite stems", 0, 64, 2, 64, 1, 0, 1.275},
      {"voices 0 and 2 on one step, like stems", 0, 64, 2, 64, 0, 0, 2.55},
      {"voices 0 and 1 a third apart", 0, 64, 1, 67, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetTracksOnly();
    ASSERT_EQ(TLAddTrack(0, 2, 1, 1, 0, 0, -1), 0u);
    ResetState();
    StaffVoiceCount[0][0] = 3;
    lists_->symbolCount = lists_->noteCount = 0;
    Note(c.voiceA, c.pitchA, {}, {Value(6, 0)});
    TLNotationPart b = Value(6, 0);
    b.stem = c.stemB;
    Note(c.voiceB, c.pitchB, {}, {b});
    Layout(180);
    ASSERT_EQ(lists_->noteCount, 2);
    double xA = 0, xB = 0;
    for (int32_t i = 0; i < 2; ++i)
      (lists_->notes[i].voice == c.voiceA ? xA : xB) = Mm(lists_->notes[i].left);
    const double base = std::min(xA - c.offsetA, xB - c.offsetB);
    EXPECT_NEAR(xA - base, c.offsetA, 0.1);
    EXPECT_NEAR(xB - base, c.offsetB, 0.1);
  }
}

// A bar in which both voices of a staff rest throughout shows one rest, the upper voice's; a bar in
// which one voice plays keeps the other voice's rest.
TEST_F(GlyphanoteTest, ABarBothVoicesRestShowsOneRest) {
  struct Case {
    const char* name;
    bool upperRests, lowerRests;
    std::vector<int> voicesOfRests;  // the voice of each rest of bar 2
  };
  const Case cases[] = {
      {"both voices rest", true, true, {0}},
      {"only the lower voice rests", false, true, {1}},
      {"only the upper voice rests", true, false, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    StaffVoiceCount[0][0] = 2;
    // Whole notes in bars 1 and 3; bar 2 a whole rest or a whole note.
    for (int voice = 0; voice < 2; ++voice) {
      const int pitch = voice == 0 ? 72 : 57;
      Note(voice, pitch, {}, {Value(7, 0)});
      if (voice == 0 ? c.upperRests : c.lowerRests) {
        Note(voice, pitch, {Value(7, 1)}, {Value(7, 2)});
      } else {
        Note(voice, pitch, {}, {Value(7, 1)});
        Note(voice, pitch, {}, {Value(7, 2)});
      }
    }
    ASSERT_EQ(Layout(180), 1);
    // The rests between the first and second bar lines.
    std::vector<int> voices;
    int barLines = 0;
    for (int32_t i = 0; i < lists_->symbolCount; ++i) {
      const PlacedSymbol& s = lists_->symbols[i];
      if (s.type >= kSymbolBarline && s.type < kSymbolBarline + 10) ++barLines;
      if (barLines == 1 && s.type >= kSymbolRest && s.type <= kSymbolLongRest) voices.push_back(s.voice);
    }
    EXPECT_EQ(voices, c.voicesOfRests);
  }
}

TEST_F(GlyphanoteTest, EveryVoiceRestingGivesOneBarRestAStaff) {
  StaffVoiceCount[0][0] = 2;
  Note(0, 64, {BarRest(0)}, {Value(7, 1)});
  Note(1, 60, {BarRest(0)}, {Value(7, 1)});
  EXPECT_EQ(Layout(180), 1);
  // Only voice 0 shows the bar rest; the bar ends 10 + 2 x 4 mm after its start (a bar of four
  // quarters takes 2 + log2 4 units), and the rest lies 5 mm left of the middle of the bar start
  // less 4 mm and that column.
  int32_t barRests = 0;
  double restX = 0, barLineX = 0;
  for (int32_t i = 0; i < lists_->symbolCount; ++i) {
    const PlacedSymbol& s = lists_->symbols[i];
    if (s.type == kSymbolLongRest) {
      ++barRests;
      restX = Mm(s.left);
      EXPECT_EQ(s.voice, 0);
      EXPECT_EQ(s.value, 1);
    }
    if (s.type == kSymbolBarline && barLineX == 0) barLineX = Mm(s.left);
  }
  EXPECT_EQ(barRests, 1);
  const double barStart = 11.97 + 3 + 3;  // 3 mm after the 3 mm time signature
  EXPECT_NEAR(barLineX, barStart + 10 + 8 + 1, 0.2);
  EXPECT_NEAR(restX, (barStart - 4 + barStart + 18) / 2 - 5, 0.2);
}

TEST_F(GlyphanoteTest, TripletsAndAClefChangeOverThreeSystems) {
  Note(0, 67, {}, {Triplet(0, 0)});
  Note(0, 67, {}, {Triplet(0, 1)});
  Note(0, 67, {}, {Triplet(0, 2)});
  Note(0, 67, {}, {Value(5, 0, 1)});
  Note(0, 67, {}, {Value(4, 0)});
  Note(0, 67, {}, {Value(6, 0)});
  for (uint32_t bar = 1; bar < 5; ++bar) Note(0, 40, {}, {Value(7, bar)});
  // The first line is too short for bar 0: it breaks inside it.
  EXPECT_EQ(Layout(60), 3);
  EXPECT_TRUE(finished_);
  EXPECT_EQ(dumps_[0],
            "S2 v0 x1.95\n"
            "S16 v8 x9.96\n"
            "S36 v0 x11.99\n"
            "S36 v0 x11.99\n"
            "N p14 s4 v0 x17.98 c0\n"
            "N p14 s4 v0 x25.77\n"
            "N p14 s4 v0 x33.56\n"
            "N p14 s5 v0 x41.23\n"
            "N p14 s4 v0 x48.23\n");
  // The low notes take the bass clef (an octave down), placed before the bar line that ends bar 0;
  // the next systems open with it. Each earlier line closes with its bar line at the line's end.
  EXPECT_EQ(dumps_[1],
            "S2 v0 x1.95\n"
            "S16 v8 x9.96\n"
            "S8 v1 x16.74\n"
            "S48 v0 x22.27\n"
            "S48 v0 x33.56\n"
            "S48 v0 x44.73\n"
            "S48 v0 x59.97\n"
            "N p14 s6 v0 x11.99\n"
            "N p17 s7 v0 x25.20\n"
            "N p17 s7 v0 x36.49\n"
            "N p17 s7 v0 x47.78\n");
  EXPECT_EQ(dumps_[2],
            "S8 v1 x1.95\n"
            "S16 v8 x9.96\n"
            "S55 v0 x23.28\n"
            "N p17 s7 v0 x11.99\n");
  // Measuring takes the same three lines.
  ResetState();
  EXPECT_EQ(Layout(60, true), 3);
}

// Gives part 0 of note `note` (staff 0) its own chord object followed by `objects`.
void Attach(int32_t note, std::initializer_list<std::vector<uint8_t>> objects) {
  std::vector<uint8_t> bytes{0x04, 0x10, 0x00, 0x00, 0x00};
  for (const std::vector<uint8_t>& object : objects) {
    for (uint8_t byte : object) bytes.push_back(byte);
  }
  TLNotationPart& part = g_TLTracks[0].lists[0].notes[note].notation[0];
  part.data = static_cast<uint8_t*>(std::malloc(bytes.size()));
  std::memcpy(part.data, bytes.data(), bytes.size());
  part.dataLength = static_cast<uint32_t>(bytes.size());
}

std::vector<uint8_t> Lyric(const std::u16string& text) {
  std::vector<uint8_t> object{static_cast<uint8_t>(1 << 3 | 7), static_cast<uint8_t>(2 + 2 * text.size()), 0,
                              0, IntToSignMagnitude8(-10)};
  for (char16_t c : text) {
    object.push_back(static_cast<uint8_t>(c & 0xFF));
    object.push_back(static_cast<uint8_t>(c >> 8));
  }
  return object;
}

TEST_F(GlyphanoteTest, LyricsAndChordSymbolsMakeRoom) {
  g_ScoreDocument.staffHeight = 60;  // the reference staff of a created score, 6 mm
  for (int32_t beat = 0; beat < 4; ++beat) Note(0, 67, {}, {Value(5, 0)});
  std::vector<uint8_t> chord{0x77, 7, 0, 0, IntToSignMagnitude8(20), 0, 0, 0, 0, 0};
  ChordText_SetSymbol(chord.data(), true, 0, 0, -1);
  Attach(0, {chord});
  Attach(1, {Lyric(u"wonderfully")});
  Attach(2, {Lyric(u"a")});
  EXPECT_EQ(Layout(180), 1);
  std::vector<double> x;
  for (int32_t i = 0; i < lists_->noteCount; ++i) x.push_back(Mm(lists_->notes[i].left));
  ASSERT_EQ(x.size(), 4u);
  // A quarter without attachments is followed 5.25 mm on; the long lyric pushes its neighbour
  // far further, the short one not at all.
  EXPECT_GT(x[2] - x[1], 12.0);
  EXPECT_NEAR(x[3] - x[2], 5.25, 0.15);
  EXPECT_GT(x[1] - x[0], 5.4);  // the chord symbol's name is wider than the quarter's room
  // Both lyrics lie below the staff, the chord symbol above it.
  EXPECT_EQ(state_->outlineBelowCount[0][0], 2);      // the stems point up: only the lyrics reach below
  EXPECT_EQ(state_->outlineAboveCount[0][0], 4 + 1);  // the stems and the chord symbol
}

TEST_F(GlyphanoteTest, StaffRowsFollowTheOutlines) {
  const auto rows = [&](int32_t pitch, uint8_t notLast) {
    ResetTracksOnly();
    EXPECT_EQ(TLAddTrack(0, 2, 1, 1, 0, 0, -1), 0u);
    ResetState();
    state_->notLastAttempt = notLast;
    for (int32_t beat = 0; beat < 4; ++beat) Note(0, pitch, {}, {Value(5, 0)});
    Layout(180, true);
    return std::pair<int16_t, int16_t>{rows_.advance[0], rows_.topOffset[0]};
  };
  // The last attempt takes the fixed 2.32 staff heights: 164 pixels, 47 of them above the staff.
  EXPECT_EQ(rows(67, 0), (std::pair<int16_t, int16_t>{164, 47}));
  // Otherwise the stems of high notes push the staff down from its upper bound.
  const auto low = rows(60, 1);
  const auto high = rows(84, 1);
  EXPECT_EQ(low.second, 47 + 53);  // at least 0.66 + 0.75 staff heights above the first staff
  EXPECT_GT(high.second, low.second);
  EXPECT_GT(high.first, low.first);
}

TEST_F(GlyphanoteTest, AStaffWithoutNotesIsLeftOutFromTheSecondPageOfALargeScore) {
  StaffVoiceCount[0][1] = 1;
  state_->scoreStaff[0][1] = 1;
  state_->clefs[0][1].current = ClefPair{kClefBass, 0};
  for (int32_t beat = 0; beat < 4; ++beat) Note(0, 67, {}, {Value(5, 0)});
  Note(0, 48, {BarRest(0)}, {}, 1);
  struct Case {
    int32_t staves, page;
    bool hidden;
  };
  for (const Case c : {Case{5, 1, true}, Case{5, 0, false}, Case{4, 1, false}}) {
    g_ScoreBuildDriver.createdStaffCount = c.staves;
    SetFirstVoiceNotes(state_.get(), &start_);
    std::memset(state_->tickPosition, 0, sizeof state_->tickPosition);
    MakeGlyphanote(state_.get(), start_, &pending_, nullptr, &rows_, 180, 1.0, &remaining_, false, 0, c.page);
    EXPECT_EQ(state_->hidden[0][1] != 0, c.hidden) << c.staves << " staves, page " << c.page;
    EXPECT_EQ(rows_.advance[1] == 0, c.hidden);
    EXPECT_GT(rows_.advance[0], 0);
  }
}

TEST_F(GlyphanoteTest, TheBarTablesEndTheScoreAtTheirLimit) {
  for (uint32_t bar = 0; bar < 4; ++bar) Note(0, 67, {}, {Value(7, bar)});
  SetFirstVoiceNotes(state_.get(), &start_);
  // Bar lines 3070 and 3071 fit; the third ends the score there with a message, keeping the bars.
  state_->barIndex = kBuildBars - 2;
  for (int32_t i = 0; i < 4; ++i) {
    for (TLNotationPart& part : g_TLTracks[0].lists[0].notes[i].notation) part.bar += kBuildBars - 2;
  }
  EXPECT_TRUE(MakeGlyphanote(state_.get(), start_, &pending_, lists_.get(), &rows_, 400, 1.0, &remaining_,
                             true, 2, 0));
  EXPECT_EQ(state_->barIndex, static_cast<uint32_t>(kBuildBars));
  EXPECT_EQ(AlertMessages().size(), 1u);
  EXPECT_EQ(lists_->noteCount, 3);
}

// A tie, a slur and a hairpin that are still open where a line ends go on into the next line: the
// tie's arc runs to the line's end and a new one comes in from the next line's start to the tied
// part; the slur keeps its slot and its reach into the outline; the hairpin is carried in the
// build state and reaches into each following line's outline until it has run its length.
TEST_F(GlyphanoteTest, TiesSlursAndHairpinsGoOnIntoTheNextSystem) {
  g_ScoreDocument.staffHeight = 60;
  for (int32_t beat = 0; beat < 3; ++beat) Note(0, 67, {}, {Value(5, 0)});
  Note(0, 69, {}, {Value(5, 0), Value(5, 1)});  // tied over the line's last bar line
  for (int32_t beat = 0; beat < 3; ++beat) Note(0, 67, {}, {Value(5, 1)});
  for (uint32_t bar = 2; bar < 5; ++bar) Note(0, 67, {}, {Value(7, bar)});
  // On the second quarter: a slur over 768 ticks after its own quarter (to the tied part), and a
  // crescendo 100 mm long, 5 mm below.
  const std::vector<uint8_t> slur{static_cast<uint8_t>(1 << 3 | 6), 96, 0, 0, 0};
  const std::vector<uint8_t> hairpin{static_cast<uint8_t>(18 << 3 | 7), 7,   0, 0, 0,
                                     IntToSignMagnitude8(10),           200, 0, 5, 1};
  Attach(1, {slur, hairpin});
  constexpr double kWidth = 60;
  const int16_t lineEnd = LayoutToPixel(kWidth);
  SetFirstVoiceNotes(state_.get(), &start_);
  const auto system = [&]() {
    lists_->symbolCount = lists_->noteCount = lists_->arcCount = 0;
    return MakeGlyphanote(state_.get(), start_, &pending_, lists_.get(), &rows_, kWidth, 1.0, &remaining_,
                          true, 2, 0);
  };
  const auto hairpinEntry = [&]() -> const OutlineEntry* {
    for (int32_t i = 0; i < state_->outlineBelowCount[0][0]; ++i) {
      if (state_->outlineBelow[0][0][i].x2 - state_->outlineBelow[0][0][i].x1 > 100)
        return &state_->outlineBelow[0][0][i];
    }
    return nullptr;
  };

  ASSERT_FALSE(system());
  EXPECT_EQ(Dump(),
            "S2 v0 x1.95\n"
            "S16 v8 x9.96\n"
            "S36 v0 x11.99\n"
            "S36 v0 x11.99\n"
            "S48 v0 x59.97\n"
            "N p14 s5 v0 x17.98\n"
            "N p14 s5 v0 x23.28\n"
            "N p14 s5 v0 x28.48\n"
            "N p15 s5 v0 x33.78 a4\n");
  // The tie leaves its note for the line's end, bent as a long arc.
  ASSERT_EQ(lists_->arcCount, 1);
  const PlacedArc tieOut = lists_->arcs[0];
  EXPECT_EQ(tieOut.x1, lists_->notes[3].right);
  EXPECT_EQ(tieOut.x2, lineEnd);
  EXPECT_EQ(tieOut.shapeB & 0x7F, std::min(768 / (tieOut.x2 - tieOut.x1), 127));
  // The slur has 256 ticks left; the hairpin ends at the line's end and goes on.
  EXPECT_EQ(state_->slurs[0][0][0][0].inUse, 1);
  EXPECT_EQ(state_->slurs[0][0][0][0].ticksLeft, 256);
  const OutlineEntry* first = hairpinEntry();
  ASSERT_NE(first, nullptr);
  const int32_t reach = first->extent;
  const int32_t fullEnd = lists_->notes[1].left + static_cast<int32_t>(100 * 300 / 25.4);
  const int32_t lineStop = LayoutToPixel(kWidth + kHairpinEndGap);
  EXPECT_EQ(first->x2, lineStop);
  const PendingHairpin carried = state_->pendingHairpins[0][0][0];
  EXPECT_EQ(carried.inUse, 1);
  EXPECT_EQ(carried.above, 0);
  EXPECT_EQ(carried.extent, reach);
  EXPECT_NEAR(carried.remaining, fullEnd - lineStop, 1);
  // The slur's outline entry (as a placement hint gives it) goes on with it.
  state_->outlineAbove[0][0][0] = OutlineEntry{200, 400, 77};
  state_->outlineAboveCount[0][0] = 1;
  state_->slurs[0][0][0][0].outlineEntry = 0;
  state_->slurs[0][0][0][0].above = 1;

  ASSERT_FALSE(system());
  // The tied part takes the tie from the line's start.
  ASSERT_GE(lists_->noteCount, 1);
  const PlacedNote& tied = lists_->notes[0];
  EXPECT_EQ(tied.position, 15);
  ASSERT_EQ(tied.attachmentCount, 1);
  EXPECT_EQ(tied.attachments[0].kind, kAttachTieEnd);
  const PlacedArc& tieIn = lists_->arcs[tied.attachments[0].reference];
  EXPECT_EQ(tieIn.x2, tied.left);
  EXPECT_EQ(tieIn.x1, tied.left - LayoutToPixel(3.0));
  EXPECT_EQ(tieIn.shapeA, 64);
  // The slur ended at the tied part: its entry came in from the line's start and reached it.
  EXPECT_EQ(state_->slurs[0][0][0][0].inUse, 0);
  ASSERT_GE(state_->outlineAboveCount[0][0], 1);
  EXPECT_EQ(state_->outlineAbove[0][0][0].x1, LayoutToPixel(0));
  EXPECT_EQ(state_->outlineAbove[0][0][0].extent, 77);
  EXPECT_GT(state_->outlineAbove[0][0][0].x2, tied.left);
  // The hairpin reaches over this whole line and still goes on into the third.
  const OutlineEntry* second = hairpinEntry();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->x1, LayoutToPixel(0));
  EXPECT_EQ(second->x2, lineStop);
  EXPECT_EQ(second->extent, reach);
  EXPECT_EQ(state_->pendingHairpins[0][0][0].inUse, 1);
  EXPECT_NEAR(state_->pendingHairpins[0][0][0].remaining, fullEnd - lineStop - (lineStop - LayoutToPixel(0)),
              1);

  system();
  // In the third line the hairpin ends, and nothing is carried any more.
  const OutlineEntry* last = nullptr;
  for (int32_t i = 0; i < state_->outlineBelowCount[0][0]; ++i) {
    if (state_->outlineBelow[0][0][i].x1 == LayoutToPixel(0)) last = &state_->outlineBelow[0][0][i];
  }
  ASSERT_NE(last, nullptr);
  EXPECT_NEAR(last->x2, fullEnd - 2 * (lineStop - LayoutToPixel(0)), 1);
  EXPECT_EQ(state_->pendingHairpins[0][0][0].inUse, 0);
}

}  // namespace

// Notes are spaced by their values as engravers space them: equal values take equal room within
// the line, and each doubling of a value adds the same room (a logarithmic scale), so a half note
// takes less than twice the room of a quarter.
TEST_F(GlyphanoteTest, ValuesAreSpacedByTheLogarithmOfTheirLength) {
  const uint8_t shifts[] = {4, 5, 6, 7};  // a bar of eighths, of quarters, of halves, a whole
  for (uint32_t bar = 0; bar < 4; ++bar) {
    const int32_t notes = 8 >> bar;
    for (int32_t i = 0; i < notes; ++i) {
      TLNotationPart part = Value(shifts[bar], bar);
      if (shifts[bar] == 4) part.beamOrBarCount = i % 2 == 0 ? 1 : 2;
      Note(0, 72, {}, {part});
    }
  }
  EXPECT_EQ(Layout(240, false, 20, 3.0), 1);
  // Head to head within a bar, read back from page pixels (a pixel is 0.11 layout mm).
  std::vector<double> heads, barLines;
  for (int32_t i = 0; i < lists_->noteCount; ++i) heads.push_back(Mm(lists_->notes[i].left));
  for (int32_t i = 0; i < lists_->symbolCount; ++i) {
    if (lists_->symbols[i].type == kSymbolBarline) barLines.push_back(Mm(lists_->symbols[i].left));
  }
  ASSERT_EQ(heads.size(), 15u);
  ASSERT_EQ(barLines.size(), 3u);
  const auto step = [&](size_t i) { return heads[i + 1] - heads[i]; };
  for (size_t i = 0; i + 1 < 8; ++i) EXPECT_NEAR(step(i), step(0), 0.12) << "eighth " << i;
  for (size_t i = 8; i + 1 < 12; ++i) EXPECT_NEAR(step(i), step(8), 0.12) << "quarter " << i;
  const double eighth = step(0), quarter = step(8), half = step(12);
  EXPECT_GT(quarter, eighth);
  EXPECT_GT(half, quarter);
  EXPECT_LT(half, 2 * quarter);
  EXPECT_NEAR(half - quarter, quarter - eighth, 0.25);
  // The bar of eighths is the widest, a bar of one whole note the narrowest.
  const double whole = heads[14] - barLines[2];
  EXPECT_LT(whole, barLines[2] - heads[12]);
}

// A voice holding long notes while another plays short ones: every head stands right of the
// heads that begin before it, whatever voice they are in, and heads that begin together stand in
// one column (less the 2.55 mm a head moves beside a head of the other voice a step away). Notes
// the analysis found carry the masking rating (flag byte bit 0), which is no mark of a grace note.
TEST_F(GlyphanoteTest, HeadsOfEveryVoiceStandInTimeOrder) {
  struct Placed {
    int32_t voice;
    int32_t pitch;
    uint8_t shift;
    uint32_t tick;  // 1024 a bar
  };
  struct Case {
    const char* name;
    std::vector<Placed> music;
  };
  const Case cases[] = {
      {"sixteenths and eighths under a quarter",
       {{0, 76, 5, 0},
        {1, 48, 3, 0},
        {1, 55, 3, 64},
        {1, 60, 4, 128},
        {0, 74, 4, 256},
        {1, 64, 4, 256},
        {0, 72, 4, 384},
        {1, 60, 4, 384},
        {0, 79, 6, 512},
        {1, 55, 4, 512},
        {1, 48, 4, 640},
        {1, 55, 4, 768},
        {1, 60, 4, 896}}},
      // Voice 0 comes back in where voice 1 starts nothing, after three sixteenths of voice 1.
      {"a quarter's eighths between the other voice's notes",
       {{0, 76, 5, 0},
        {1, 48, 3, 0},
        {1, 55, 3, 64},
        {1, 60, 3, 128},
        {1, 64, 5, 192},
        {0, 74, 4, 256},
        {0, 72, 4, 384},
        {1, 60, 3, 448},
        {0, 79, 6, 512},
        {1, 55, 6, 512}}},
  };
  for (const Case& c : cases) {
    for (const bool rated : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (rated ? ", rated notes" : ", plain notes"));
      const std::vector<Placed>& music = c.music;
      ResetTracksOnly();
      ASSERT_EQ(TLAddTrack(0, 2, 1, 1, 0, 0, -1), 0u);
      ResetState();
      StaffVoiceCount[0][0] = 2;
      for (const Placed& p : music) {
        const int32_t index = Note(p.voice, p.pitch, {}, {Value(p.shift, 0)});
        if (rated) g_TLTracks[0].lists[0].notes[index].flags |= 1;
      }
      ASSERT_EQ(Layout(180), 1);
      // The heads of each voice come out in their voice's order.
      std::vector<double> x[2];
      for (int32_t i = 0; i < lists_->noteCount; ++i)
        x[lists_->notes[i].voice & 1].push_back(Mm(lists_->notes[i].left));
      std::vector<std::pair<uint32_t, double>> heads;
      size_t next[2] = {0, 0};
      for (const Placed& p : music) {
        ASSERT_LT(next[p.voice], x[p.voice].size());
        heads.emplace_back(p.tick, x[p.voice][next[p.voice]++]);
      }
      for (const auto& [tickA, xA] : heads) {
        for (const auto& [tickB, xB] : heads) {
          if (tickA < tickB) {
            EXPECT_LT(xA, xB) << "ticks " << tickA << " and " << tickB;
          } else if (tickA == tickB) {
            EXPECT_LE(std::abs(xA - xB), 2.56) << "tick " << tickA;
          }
        }
      }
    }
  }
}

// A rest that fills its voice's bar alone stands in the middle of the bar, as a bar rest does,
// however wide the music of another staff makes the bar.
TEST_F(GlyphanoteTest, ARestFillingTheBarIsCentredInIt) {
  state_->scoreStaff[0][1] = 1;
  state_->clefs[0][1].current = ClefPair{kClefTreble, 0};
  StaffVoiceCount[0][1] = 1;
  // The upper staff: a bar of quarters, a whole rest, a bar of quarters.
  for (int32_t beat = 0; beat < 4; ++beat) Note(0, 67, {}, {Value(5, 0)});
  Note(0, 67, {Value(7, 1)}, {Value(5, 2)});
  for (int32_t beat = 1; beat < 4; ++beat) Note(0, 67, {}, {Value(5, 2)});
  // The lower staff: eighths throughout, which make every bar wide.
  for (uint32_t bar = 0; bar < 3; ++bar) {
    for (int32_t i = 0; i < 8; ++i) {
      TLNotationPart part = Value(4, bar);
      part.beamOrBarCount = i % 2 == 0 ? 1 : 2;
      Note(0, 69, {}, {part}, 1);
    }
  }
  EXPECT_EQ(Layout(240, false, 20, 3.0), 1);
  double restLeft = -1, restRight = -1;
  std::vector<std::pair<double, double>> barLines;  // left and right, upper staff
  for (int32_t i = 0; i < lists_->symbolCount; ++i) {
    const PlacedSymbol& s = lists_->symbols[i];
    if (s.staff != 0) continue;
    if (s.type == kSymbolRest + 7) {
      restLeft = Mm(s.left);
      restRight = Mm(s.right);
    }
    if (s.type == kSymbolBarline) barLines.emplace_back(Mm(s.left), Mm(s.right));
  }
  ASSERT_GE(restLeft, 0);
  ASSERT_EQ(barLines.size(), 2u);  // the ordinary bar lines after bars 0 and 1
  const double start = barLines[0].second, end = barLines[1].first;
  EXPECT_GT(end - start, 40.0);  // a wide bar, in which an uncentred rest would sit at its start
  EXPECT_NEAR(restLeft - start, end - restRight, 0.3);
  // Measuring gives the same line: centring moves nothing the line's length depends on.
  const double remaining = remaining_;
  ResetState();
  state_->scoreStaff[0][1] = 1;
  state_->clefs[0][1].current = ClefPair{kClefTreble, 0};
  EXPECT_EQ(Layout(240, true, 20, 3.0), 1);
  EXPECT_EQ(remaining_, remaining);
}

// Whole fixture scores walked as the exports walk them: the bar index of every system and the
// place of every chord and rest of every staff, as readable dumps.
#include <gtest/gtest.h>

#include <string>

#include "common/score_fixture.h"
#include "score/score_document.h"
#include "score/walk/bar_index.h"
#include "score/walk/staff_events.h"

namespace {

// One line per index entry, so per system and staff. Bars print as first+count: "3+2" is bars 3
// and 4.
std::string IndexLine(const SystemIndexEntry& e) {
  std::string signatures;
  // One slot per bar: a bar without a signature of its own prints "-". The one in force is printed
  // apart, after "in".
  for (const FileExporting::CTimeSig& s : e.timeSignatures)
    signatures += " " + (s.IsSet() ? FormatBeat(s) : "-");
  return "system " + std::to_string(e.system) + " page " + std::to_string(e.page) + " staff " +
         std::to_string(e.staff) + ": bars " + std::to_string(e.firstBar) + "+" + std::to_string(e.barCount) +
         " start " + FormatBeat(e.startTime) + " length " + FormatBeat(e.length) + " in " +
         std::to_string(e.timeSignature.Numerator()) + "/" + std::to_string(e.timeSignature.Denominator()) +
         " signatures" + signatures + "\n";
}

// The index, then each staff's events.
std::string WalkDump(const score_test::ScoreFixture& fixture) {
  // Build takes no argument and indexes the score that Apply has put in place, so Apply has to run
  // first.
  fixture.Apply();
  CBarIndex index;
  index.Build();
  std::string dump;
  // Entries come staff by staff: all systems of staff 1, then those of staff 2.
  for (const SystemIndexEntry& entry : index.Entries()) dump += IndexLine(entry);
  // TotalBars counts a bar once however many staves it has: three systems of two bars give 6, also
  // with two staves.
  dump += "pages " + std::to_string(index.PageStarts().size()) + ", bars " +
          std::to_string(index.TotalBars()) + "\n";
  // Staves count from 1 and g_StaffCount is one past the last, so it is 3 for a score of two
  // staves.
  for (int staff = 1; staff < g_StaffCount; ++staff) {
    CGPReaderEventList walker;
    walker.Run(index, staff);
    dump += "staff " + std::to_string(staff) + "\n" + DumpStaffEvents(walker.Events());
  }
  return dump;
}

TEST(WalkFixtures, OneStaff) {
  // Bar 3 holds 1/4 + 1/4 of its 3/4, so the walk fills the last 1/4 with a padding rest, which
  // the dump tells apart from a written one.
  const std::string dump = WalkDump(score_test::ScoreFixture().Staff(
      u"Flute", "clef:treble key:+1 time:3/4 q:16 e:17 e:18 q:19 | h:.20 | r:q q:16 | / //"));
  EXPECT_EQ(dump,
            "system 0 page 0 staff 1: bars 1+3 start 0 length 9/4 in 3/4 signatures 3/4 - -\n"
            "pages 1, bars 3\n"
            "staff 1\n"
            "bar 1 at 0 voice 0 chord 1/4 heads 1\n"
            "bar 1 at 1/4 voice 0 chord 1/8 heads 1\n"
            "bar 1 at 3/8 voice 0 chord 1/8 heads 1\n"
            "bar 1 at 1/2 voice 0 chord 1/4 heads 1\n"
            "bar 2 at 0 voice 0 chord 3/4 heads 1\n"
            "bar 3 at 0 voice 0 rest 1/4\n"
            "bar 3 at 1/4 voice 0 chord 1/4 heads 1\n"
            "bar 3 at 1/2 voice 0 padding rest 1/4\n");
}

TEST(WalkFixtures, GrandStaffWithTwoVoices) {
  // Each voice keeps its own time: in bar 1 voice 1 has 1/8 + 1/8 before its quarter, which so
  // lands at 1/4 beside the second quarter of voice 0. Events at one time come out in voice order.
  const std::string dump = WalkDump(
      score_test::ScoreFixture()
          .Staff(u"Piano", "clef:treble time:2/4 q:20 e:15:v1& e:14:v1 q:21 q:16:v1 | h:20 h:14:v1& | / //")
          .Staff(u"Piano", "clef:bass time:2/4 h:10,14 | q:10 r:q | / //"));
  EXPECT_EQ(dump,
            "system 0 page 0 staff 1: bars 1+2 start 0 length 1 in 2/4 signatures 2/4 -\n"
            "system 0 page 0 staff 2: bars 1+2 start 0 length 1 in 2/4 signatures 2/4 -\n"
            "pages 1, bars 2\n"
            "staff 1\n"
            "bar 1 at 0 voice 0 chord 1/4 heads 1\n"
            "bar 1 at 0 voice 1 chord 1/8 heads 1\n"
            "bar 1 at 1/8 voice 1 chord 1/8 heads 1\n"
            "bar 1 at 1/4 voice 0 chord 1/4 heads 1\n"
            "bar 1 at 1/4 voice 1 chord 1/4 heads 1\n"
            "bar 2 at 0 voice 0 chord 1/2 heads 1\n"
            "bar 2 at 0 voice 1 chord 1/2 heads 1\n"
            "staff 2\n"
            "bar 1 at 0 voice 0 chord 1/2 heads 2\n"
            "bar 2 at 0 voice 0 chord 1/4 heads 1\n"
            "bar 2 at 1/4 voice 0 rest 1/4\n");
}

TEST(WalkFixtures, TupletsAndTiesAcrossBarLines) {
  // Notes in a group last 2/3 of their written value: three eighths of 1/12 fill 1/4, and so do
  // the quarter of 1/6 and the eighth of 1/12 in bar 3. The tied notes stay two chords.
  const std::string dump = WalkDump(score_test::ScoreFixture().Staff(
      u"Violin",
      "time:2/4 raw:06,20,00,03,0f e:16 e:17 e:18 q:19 tie | h:19 | raw:06,20,00,03,0f q:16 e:17 "
      "raw:06,20,00,03,0f e:16 e:17 e:18 | q:16 raw:06,20,00,03,0f e:16 | / //"));
  // The padding in bar 4 runs from the shorter rest to the longer: 1/32 at 32/96, then 1/8 at
  // 35/96, which ends at 47/96 of the bar's 48/96.
  EXPECT_EQ(dump,
            "system 0 page 0 staff 1: bars 1+4 start 0 length 2 in 2/4 signatures 2/4 - - -\n"
            "pages 1, bars 4\n"
            "staff 1\n"
            "bar 1 at 0 voice 0 chord 1/12 heads 1\n"
            "bar 1 at 1/12 voice 0 chord 1/12 heads 1\n"
            "bar 1 at 1/6 voice 0 chord 1/12 heads 1\n"
            "bar 1 at 1/4 voice 0 chord 1/4 heads 1\n"
            "bar 2 at 0 voice 0 chord 1/2 heads 1\n"
            "bar 3 at 0 voice 0 chord 1/6 heads 1\n"
            "bar 3 at 1/6 voice 0 chord 1/12 heads 1\n"
            "bar 3 at 1/4 voice 0 chord 1/12 heads 1\n"
            "bar 3 at 1/3 voice 0 chord 1/12 heads 1\n"
            "bar 3 at 5/12 voice 0 chord 1/12 heads 1\n"
            "bar 4 at 0 voice 0 chord 1/4 heads 1\n"
            "bar 4 at 1/4 voice 0 chord 1/12 heads 1\n"
            // 1/6 is left: an eighth and a 32nd; the 1/96 behind them is below the smallest rest.
            "bar 4 at 1/3 voice 0 padding rest 1/32\n"
            "bar 4 at 35/96 voice 0 padding rest 1/8\n");
}

TEST(WalkFixtures, RepeatsAndSeveralPages) {
  // Only the Oboe writes the change to 3/4, yet the index gives it to both staves. Its last whole
  // note is too long for a bar of 3/4 and yields no chord; the whole bar is padded instead.
  const std::string dump = WalkDump(
      score_test::ScoreFixture()
          .Staff(u"Oboe", "|: h:16 h:16 | w:16 :| / time:3/4 h:.16 | R:2 | / // |: q:16 r:h | w:16 |] / //")
          .Staff(u"Horn", "|: w:12 | w:12 :| / r:h. | r:h. | / // |: h:.12 | q:12 | / //"));
  // Repeats are not unfolded: start times run once through the score, 2 after two bars of 4/4,
  // then 2 + 3/2 = 7/2. The 1/2 left in bar 6 of staff 2 is padded with two quarters, not one
  // half.
  EXPECT_EQ(dump,
            "system 0 page 0 staff 1: bars 1+2 start 0 length 2 in 4/4 signatures - -\n"
            "system 1 page 0 staff 1: bars 3+2 start 2 length 3/2 in 3/4 signatures 3/4 -\n"
            "system 2 page 1 staff 1: bars 5+2 start 7/2 length 3/2 in 3/4 signatures - -\n"
            "system 0 page 0 staff 2: bars 1+2 start 0 length 2 in 4/4 signatures - -\n"
            "system 1 page 0 staff 2: bars 3+2 start 2 length 3/2 in 3/4 signatures 3/4 -\n"
            "system 2 page 1 staff 2: bars 5+2 start 7/2 length 3/2 in 3/4 signatures - -\n"
            "pages 2, bars 6\n"
            "staff 1\n"
            "bar 1 at 0 voice 0 chord 1/2 heads 1\n"
            "bar 1 at 1/2 voice 0 chord 1/2 heads 1\n"
            "bar 2 at 0 voice 0 chord 1 heads 1\n"
            "bar 3 at 0 voice 0 chord 3/4 heads 1\n"
            "bar 4 at 0 voice 0 rest 3/4\n"
            "bar 5 at 0 voice 0 chord 1/4 heads 1\n"
            "bar 5 at 1/4 voice 0 rest 1/2\n"
            "bar 6 at 0 voice 0 padding rest 3/4\n"
            "staff 2\n"
            "bar 1 at 0 voice 0 chord 1 heads 1\n"
            "bar 2 at 0 voice 0 chord 1 heads 1\n"
            "bar 3 at 0 voice 0 rest 3/4\n"
            "bar 4 at 0 voice 0 rest 3/4\n"
            "bar 5 at 0 voice 0 chord 3/4 heads 1\n"
            "bar 6 at 0 voice 0 chord 1/4 heads 1\n"
            "bar 6 at 1/4 voice 0 padding rest 1/4\n"
            "bar 6 at 1/2 voice 0 padding rest 1/4\n");
}

// A walk may start at a system of the index: its bars, signature and start time come from the
// index entry.
TEST(WalkFixtures, StartAtASystem) {
  score_test::ScoreFixture()
      .Staff(u"Oboe", "|: h:16 h:16 | w:16 :| / time:3/4 h:.16 | R:2 | / // |: q:16 r:h | w:16 |] / //")
      .Apply();
  CBarIndex index;
  index.Build();
  // Systems count from 0 and staves from 1, so this is the third system. The lookup can give null,
  // hence the assertion before the pointer is read.
  const SystemIndexEntry* third = index.Entry(2, 1);
  ASSERT_NE(third, nullptr);
  CGPReaderEventList walker;
  // StartAtBar sets the place from which ReadItems reads on, so the order of the two calls
  // matters.
  walker.StartAtBar(*third);
  walker.ReadItems();
  EXPECT_EQ(DumpStaffEvents(walker.Events()),
            "bar 5 at 0 voice 0 chord 1/4 heads 1\n"
            "bar 5 at 1/4 voice 0 rest 1/2\n"
            "bar 6 at 0 voice 0 padding rest 3/4\n");
  // The length counts from the start of the score, not of the walk: 7/2 before this system and 3/2
  // in it make 5.
  EXPECT_EQ(walker.Length(), CBeatCounter(5, 1));
}

}  // namespace

// Chord grouping and legato trimming on small note lists of a 4/4 track at 120 bpm (2 s bars)
// unless a case says otherwise.
#include "rhythm/chord_grouping.h"

#include <gtest/gtest.h>

#include <cstring>

#include "rhythm/rhythm_transcription.h"
#include "rhythm_test_track.h"
#include "song/note_operations.h"
#include "song/song_globals.h"

namespace {

using rhythm_test::NoteSpec;

// The field is cleared first and at most kTLNameUnits - 1 characters are copied, so a shorter name
// leaves no tail of the former one and the text stays zero-terminated. Copying one by one allows
// for a TCHAR wider than char.
void SetInstrument(TLTrack& track, const char* name) {
  std::memset(track.instrumentName, 0, sizeof(track.instrumentName));
  for (int i = 0; name[i] != 0 && i < kTLNameUnits - 1; ++i)
    track.instrumentName[i] = static_cast<TCHAR>(name[i]);
}

class ChordGroupingTest : public rhythm_test::TrackFixture {
 protected:
  void SetUp() override {
    TrackFixture::SetUp();
    SetGrid(4, 4, 4, 2.0f);
  }
  // Notes as fresh from the analysis: transcribed (no notation yet), chord links not yet grouped.
  static void SetFreshNotes(const std::vector<NoteSpec>& specs, uint32_t track = 0) {
    SetNotes(specs, track);
    TLNoteList& list = g_TLTracks[track].lists[0];
    for (uint32_t n = 0; n < list.count; ++n) {
      // Zero means transcribed but without entries; a note with -1 counts as not transcribed and
      // is passed over by grouping and trimming.
      list.notes[n].notationCount = 0;
      list.notes[n].chordLink = kTLUngroupedChordLink;
    }
  }
  // The link is the index of the chord's first note, so a note that stands alone links to itself
  // (1.0 for note 1). Notes left out of grouping have -1.
  static float Link(uint32_t n, uint32_t track = 0) { return g_TLTracks[track].lists[0].notes[n].chordLink; }
};

TEST_F(ChordGroupingTest, TolerancesFollowTheMetre) {
  // For a 2 s bar: 31.25 ms tight, 62.5 ms for starts, 125 ms for a neighbour's end and a third of
  // a beat, 167 ms, for ends. The 6/8 bar of 1.5 s has the same 0.25 s eighth, so its first three
  // values come out equal.
  const ChordTolerances simple = MakeChordTolerances(CTimeSignature(4, 4), 2.0f);
  EXPECT_FLOAT_EQ(simple.tight, 2.0f / 64);
  EXPECT_FLOAT_EQ(simple.startWindow, 2.0f / 32);
  EXPECT_FLOAT_EQ(simple.neighbourEnd, 2.0f / 16);
  EXPECT_FLOAT_EQ(simple.endWindow, 0.5f / 3);
  const ChordTolerances compound = MakeChordTolerances(CTimeSignature(6, 8), 1.5f);
  EXPECT_FLOAT_EQ(compound.tight, 1.5f / 48);
  EXPECT_FLOAT_EQ(compound.startWindow, 1.5f / 24);
  EXPECT_FLOAT_EQ(compound.neighbourEnd, 0.75f / 6);
  const LegatoLimits legato = MakeLegatoLimits(CTimeSignature(4, 4), 2.0f);
  EXPECT_FLOAT_EQ(legato.beat, 0.5f);
  EXPECT_FLOAT_EQ(legato.startGap, 0.5f / 6);
  EXPECT_FLOAT_EQ(legato.thirtySecond, 2.0f / 32);
}

TEST_F(ChordGroupingTest, NotesThatStartAndEndTogetherFormAChord) {
  struct Case {
    const char* what;
    NoteSpec second;
    bool grouped;
  };
  // The start may differ by up to 62.5 ms and the end by up to 167 ms here: 10 ms passes, 100 ms
  // is too late a start, and 300 ms too late an end.
  const Case cases[] = {
      {"10 ms later, same end", {0.01f, 1.0f, 64.0f}, true},
      {"100 ms later", {0.10f, 1.0f, 64.0f}, false},
      {"end 0.3 s later", {0.01f, 1.3f, 64.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetFreshNotes({{0.0f, 1.0f, 60.0f}, c.second});
    EXPECT_EQ(GroupChordNotes(0, 0, 1, 0), 0);
    EXPECT_EQ(Link(0), 0.0f);
    EXPECT_EQ(Link(1), c.grouped ? 0.0f : 1.0f);
    EXPECT_EQ(Note(1).restCount, c.grouped ? -1 : 0);
  }
}

TEST_F(ChordGroupingTest, ShortOverlapIsNeverGrouped) {
  // Starts 50 ms apart and ends 20 ms apart, but they share only half of the longer note.
  SetFreshNotes({{0.0f, 0.10f, 60.0f}, {0.05f, 0.12f, 64.0f}});
  // Both offsets lie within their windows, so the refusal rests on the overlap alone: 50 ms shared
  // out of a 100 ms note.
  GroupChordNotes(0, 0, 1, 0);
  EXPECT_EQ(Link(1), 1.0f);
}

TEST_F(ChordGroupingTest, ThreeNoteChordLinksEveryMemberToTheFirst) {
  SetFreshNotes({{0.0f, 1.0f, 60.0f}, {0.005f, 1.01f, 64.0f}, {0.01f, 0.99f, 67.0f}, {1.0f, 2.0f, 62.0f}});
  GroupChordNotes(0, 0, 1, 0);
  EXPECT_EQ(Link(1), 0.0f);
  // Note 2 links to note 0, not to its neighbour 1; note 3 starts as the chord ends and stays
  // alone.
  EXPECT_EQ(Link(2), 0.0f);
  EXPECT_EQ(Link(3), 3.0f);
}

TEST_F(ChordGroupingTest, MonophonicStaffAndUntranscribedNotesStayAlone) {
  SetFreshNotes({{0.0f, 1.0f, 60.0f}, {0.01f, 1.0f, 64.0f}});
  // On a monophonic staff even notes that would form a chord get -1, the first one included.
  Track().lists[0].monophonic = 1;
  GroupChordNotes(0, 0, 1, 0);
  EXPECT_EQ(Link(0), -1.0f);
  EXPECT_EQ(Link(1), -1.0f);

  Track().lists[0].monophonic = 0;
  SetFreshNotes({{0.0f, 1.0f, 60.0f}, {0.01f, 1.0f, 64.0f}});
  Note(1).notationCount = -1;
  GroupChordNotes(0, 0, 1, 0);
  EXPECT_EQ(Link(0), 0.0f);
  EXPECT_EQ(Link(1), -1.0f);
}

TEST_F(ChordGroupingTest, InstrumentChangeRegroupsFromTheFirstNote) {
  SetFreshNotes({{0.0f, 1.0f, 60.0f}, {0.01f, 1.0f, 64.0f}});
  SetInstrument(Track(), "Acoustic Grand Piano");
  EXPECT_EQ(GroupChordNotes(0, 0, 1, 1), 0);  // flags already polyphonic
  EXPECT_EQ(Link(1), 0.0f);

  SetInstrument(Track(), "Flute");
  // With the last argument set, the staff's monophonic flag is first matched to the instrument
  // name. A change returns 1 and regroups from note 0 although the call asks for note 1, which is
  // why note 0 loses its link too.
  EXPECT_EQ(GroupChordNotes(0, 1, 1, 1), 1);  // restarts at note 0
  EXPECT_EQ(Track().lists[0].monophonic, 1);
  EXPECT_EQ(Link(0), -1.0f);
  EXPECT_EQ(Link(1), -1.0f);

  SetInstrument(Track(), "Acoustic Grand Piano");
  EXPECT_EQ(GroupChordNotes(0, 1, 1, 1), 1);
  EXPECT_EQ(Link(1), 0.0f);
  // The flag already fits the instrument, so nothing restarts and the result is 0.
  EXPECT_EQ(GroupChordNotes(0, 0, 1, 1), 0);

  SetInstrument(Track(), "No Such Instrument");
  // A name that is not known counts as monophonic.
  EXPECT_EQ(UpdateStaffPolyphony(0), 1);
  EXPECT_EQ(Track().lists[0].monophonic, 1);
}

TEST_F(ChordGroupingTest, BarLengthWithoutGridAndPastTheGrid) {
  // 50 ms apart: inside a 4/4 start window for a 2 s bar (62.5 ms), outside it for 1 s (31 ms).
  struct Case {
    const char* what;
    uint32_t bars;
    float barSeconds;
    uint8_t flags;
    float firstStart;
    bool grouped;
  };
  // Past the grid, the last bar's length sets the window. Without a grid the bar is 2 s, unless
  // the track's tempo flag is set: four quarters at 240 then make 1 s.
  const Case cases[] = {
      {"no grid: a 2 s bar", 0, 2.0f, 0, 0.0f, true},
      {"no grid at 240 bpm: a 1 s bar", 0, 2.0f, kTLTrackFlagGridAtTempo, 0.0f, false},
      {"past a grid of 1 s bars", 2, 1.0f, 0, 5.0f, false},
      {"past a grid of 2 s bars", 2, 2.0f, 0, 9.0f, true},
  };
  // Set for all cases, so the first one also shows that the tempo is ignored while the flag is
  // off.
  g_TLSongTempo = 240;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetGrid(4, 4, c.bars, c.barSeconds);
    Track().flags = c.flags;
    SetFreshNotes(
        {{c.firstStart, c.firstStart + 1.0f, 60.0f}, {c.firstStart + 0.05f, c.firstStart + 1.0f, 64.0f}});
    GroupChordNotes(0, 0, 1, 0);
    EXPECT_EQ(Link(1), c.grouped ? 0.0f : 1.0f);
  }
  g_TLSongTempo = 120;
}

TEST_F(ChordGroupingTest, AnotherTrackIsGroupedWithItsOwnMetre) {
  // The current track is in 4/4; track 1 is in 12/8 with the same 2 s bars, whose start window
  // is 41.7 ms: notes 50 ms apart are a chord in 4/4 but not in 12/8.
  g_TLTrackCount = 2;
  TLTrack& other = g_TLTracks[1];
  other.listCount = 1;
  other.framePeriod = 0.001;
  other.timeSigNumerator = 12;
  other.timeSigDenominator = 8;
  other.barCount = 2;
  other.barTimes[0] = 2.0f;
  other.barTimes[1] = 4.0f;
  SetFreshNotes({{0.0f, 1.0f, 60.0f}, {0.05f, 1.0f, 64.0f}}, 1);
  GroupChordNotes(1, 0, 1, 0);
  EXPECT_EQ(Link(1, 1), 1.0f);
  // The same notes on track 0 do form a chord, so the metre used is that of the track passed in.
  SetFreshNotes({{0.0f, 1.0f, 60.0f}, {0.05f, 1.0f, 64.0f}}, 0);
  GroupChordNotes(0, 0, 1, 0);
  EXPECT_EQ(Link(1, 0), 0.0f);
}

TEST_F(ChordGroupingTest, UnsetMetreGroupsAsFourFour) {
  SetGrid(0, 0, 2, 2.0f);
  SetFreshNotes({{0.0f, 1.0f, 60.0f}, {0.05f, 1.0f, 64.0f}});
  GroupChordNotes(0, 0, 1, 0);
  EXPECT_EQ(Link(1), 0.0f);
  TrimLegatoOverlaps(0);  // must not divide by zero
}

TEST_F(ChordGroupingTest, ShortNoteBetweenStartsExplainsTheOffset) {
  // A grace-like note from 0.0 to 0.04 fills the gap between the chord at 0.0 and a note at 0.04.
  SetFreshNotes({{0.0f, 0.04f, 62.0f}, {0.0f, 1.0f, 60.0f}, {0.04f, 1.0f, 64.0f}});
  const ChordTolerances t = MakeChordTolerances(CTimeSignature(4, 4), 2.0f);
  // The 40 ms offset is more than the tight 31.25 ms but inside the 62.5 ms start window; note 0
  // fills exactly that gap between the chord of note 1 and note 2.
  EXPECT_TRUE(ShortNoteExplainsOffset(0, t, ChordSpan{0.0f, 1.0f, 1}, 2));
  // Without it nothing explains the offset.
  SetFreshNotes({{0.0f, 1.0f, 60.0f}, {0.04f, 1.0f, 64.0f}});
  EXPECT_FALSE(ShortNoteExplainsOffset(0, t, ChordSpan{0.0f, 1.0f, 0}, 1));
}

// Trimming moves chordEnd, the end used for the rhythm, and leaves end as it is.
class LegatoTrimmingTest : public ChordGroupingTest {};

TEST_F(LegatoTrimmingTest, OverlapIntoTheNextMelodyNoteIsTrimmed) {
  struct Case {
    const char* what;
    std::vector<NoteSpec> notes;
    float firstEnd;
  };
  // The start gap is a sixth of a beat, 83 ms, so a start 50 ms later counts as a chord. In the
  // third case the next note starts after that gap but lasts 0.56 s, more than a beat, and ends
  // only 60 ms later, within a 32nd (62.5 ms). The grid ends at 8 s, so the last case lies beyond
  // it.
  const Case cases[] = {
      {"slight overlap", {{0.0f, 0.6f, 60.0f}, {0.5f, 1.0f, 62.0f}}, 0.5f},
      {"next note within the start gap (a chord)", {{0.0f, 0.6f, 60.0f}, {0.05f, 1.0f, 62.0f}}, 0.6f},
      {"next beat-long note ends with it", {{0.0f, 0.6f, 60.0f}, {0.1f, 0.66f, 62.0f}}, 0.6f},
      {"next note starts at the end", {{0.0f, 0.6f, 60.0f}, {0.6f, 1.0f, 62.0f}}, 0.6f},
      {"past the grid, with the last bar's length", {{9.0f, 9.6f, 60.0f}, {9.5f, 10.0f, 62.0f}}, 9.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetFreshNotes(c.notes);
    TrimLegatoOverlaps(0);
    EXPECT_FLOAT_EQ(Note(0).chordEnd, c.firstEnd);
    EXPECT_FLOAT_EQ(Note(0).end, c.notes[0].end);  // the shown note keeps its end
    EXPECT_FLOAT_EQ(Note(1).chordEnd, c.notes[1].end);
  }
}

TEST_F(LegatoTrimmingTest, UntranscribedNotesAreNeitherTrimmedNorUsed) {
  SetFreshNotes({{0.0f, 0.6f, 60.0f}, {0.5f, 1.0f, 62.0f}});
  Note(1).notationCount = -1;
  TrimLegatoOverlaps(0);
  EXPECT_FLOAT_EQ(Note(0).chordEnd, 0.6f);
  SetFreshNotes({{0.0f, 0.6f, 60.0f}, {0.5f, 1.0f, 62.0f}});
  Note(0).notationCount = -1;
  TrimLegatoOverlaps(0);
  EXPECT_FLOAT_EQ(Note(0).chordEnd, 0.6f);
}

TEST_F(LegatoTrimmingTest, ReSortKeepsTheTrimmedRhythmEnd) {
  SetFreshNotes({{0.5f, 1.0f, 62.0f}, {0.0f, 0.6f, 60.0f}});
  // The notes are given in reverse order; this one call sorts them, links them and leaves the
  // earlier one trimmed to the start of the later.
  TLSortTrackNotes(0, 0, 1, 0, 0, 0);
  EXPECT_FLOAT_EQ(Note(0).start, 0.0f);
  EXPECT_FLOAT_EQ(Note(0).chordEnd, 0.5f);
  EXPECT_FLOAT_EQ(Note(0).end, 0.6f);
  EXPECT_EQ(Note(0).chordLink, 0.0f);
  EXPECT_EQ(Note(1).chordLink, 1.0f);
}

TEST_F(LegatoTrimmingTest, TrimmingWorksWithoutBarLines) {
  // With no bar lines the limits still need a bar length, and the 0.1 s overlap is cut just as on
  // a grid.
  SetGrid(4, 4, 0, 2.0f);
  SetFreshNotes({{0.0f, 0.6f, 60.0f}, {0.5f, 1.0f, 62.0f}});
  TrimLegatoOverlaps(0);
  EXPECT_FLOAT_EQ(Note(0).chordEnd, 0.5f);
}

}  // namespace

// The analysis pass over a fixed bar grid: tuplets and duplets, voices and staves, syncopation
// shifts and note-length tidying, and the overlap sweep that forms the voice groups.
#include <gtest/gtest.h>

#include <set>

#include "rhythm/grid_quantisation.h"
#include "rhythm/note_length_tidying.h"
#include "rhythm/overlap_groups.h"
#include "rhythm/rhythm_analysis.h"
#include "rhythm/rhythm_recalc.h"
#include "rhythm_melody_fixture.h"

namespace {

using rhythm_test::NoteSpec;

class AnalysisPassTest : public rhythm_test::MelodyFixture {
 protected:
  // The notes of the fixture, transcribable (no notation yet) and each its own chord.
  static void SetPassNotes(const std::vector<NoteSpec>& specs) {
    SetNotes(specs);
    for (uint32_t n = 0; n < Track().lists[0].count; ++n) Note(n).notationCount = 0;
  }
  static void Analyse() {
    uint32_t first = 5;
    uint32_t last = 0;
    AnalyseTrackRhythm(first, last);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(last, Track().barCount - 1);
  }
  // The note that starts at `seconds` with `pitch` (the pass re-sorts notes).
  static const TLNote& At(float seconds, float pitch) {
    for (uint32_t n = 0; n < Track().lists[0].count; ++n) {
      if (std::fabs(Note(n).start - seconds) < 1e-4f && Note(n).parts[0].pitch == pitch) return Note(n);
    }
    ADD_FAILURE() << "no note at " << seconds;
    return Note(0);
  }
};

TEST_F(AnalysisPassTest, TripletsInFourFourAndDupletsInSixEight) {
  SetGrid(4, 4, 2, 2.0f);
  SetPassNotes(
      {{0.0f, 0.5f, 60}, {0.5f, 0.667f, 62}, {0.667f, 0.833f, 64}, {0.833f, 1.0f, 65}, {1.0f, 2.0f, 67}});
  Analyse();
  EXPECT_EQ(At(0.5f, 62).tupletFlags, kTupletStarts);
  EXPECT_EQ(At(0.667f, 64).tupletFlags, kTupletInside);
  EXPECT_FLOAT_EQ(At(0.833f, 65).chordStart, 0.5f + 1.0f / 3.0f);
  EXPECT_EQ(At(1.0f, 67).tupletFlags, kTupletEnds);
  EXPECT_EQ(At(0.0f, 60).tupletFlags, 0);

  SetGrid(6, 8, 2, 1.5f);
  SetPassNotes({{0.0f, 0.375f, 60}, {0.375f, 0.75f, 62}, {0.75f, 1.5f, 64}});
  Analyse();
  EXPECT_EQ(At(0.0f, 60).tupletFlags, kTupletStarts);
  EXPECT_EQ(At(0.375f, 62).tupletFlags, kTupletInside);
  EXPECT_EQ(At(0.75f, 64).tupletFlags, kTupletEnds);
}

TEST_F(AnalysisPassTest, ASustainedNoteUnderMovingNotesTakesItsOwnVoice) {
  SetInstrument(u"Violin");
  SetGrid(4, 4, 2, 2.0f);
  SetPassNotes({{0.0f, 2.0f, 67}, {0.0f, 0.5f, 72}, {0.5f, 1.0f, 74}, {1.0f, 1.5f, 76}, {1.5f, 2.0f, 77}});
  // The long note and the first short one start together but are no chord.
  Note(1).chordLink = 1.0f;
  Analyse();
  const uint8_t melody = At(0.5f, 74).voice;
  EXPECT_NE(At(0.0f, 67).voice, melody);
  for (float start : {1.0f, 1.5f}) EXPECT_EQ(At(start, start == 1.0f ? 76.0f : 77.0f).voice, melody);
  EXPECT_EQ(Track().listCount, 1);
}

TEST_F(AnalysisPassTest, AnArpeggioRingingOverItsNextNotesIsOneVoiceOfSixteenths) {
  // A harp's broken chords in running sixteenths (2 s bars of 4/4: a sixteenth is 0.125 s), each
  // string ringing on over the next two notes. Written as a harpist reads it: one voice, each
  // note up to the next onset. Played and found onsets wander a little, and a note may be missed.
  struct Case {
    const char* what;
    float jitter;  // seconds, alternately late and early
    int missed;    // index of a note not found, -1 for none
    float ring;    // seconds each note sounds
  };
  const Case cases[] = {
      {"even onsets", 0.0f, -1, 0.3f},
      {"wandering onsets", 0.02f, -1, 0.3f},
      {"a note missed", 0.0f, 6, 0.3f},
      {"a long ring", 0.0f, -1, 0.6f},
  };
  const float arpeggio[] = {57, 60, 64, 69, 64, 60, 57, 60, 62, 65, 69, 74, 69, 65, 62, 65};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetInstrument(u"Orchestral Harp");
    SetGrid(4, 4, 2, 2.0f);
    std::vector<NoteSpec> notes;
    std::vector<float> starts;
    for (int i = 0; i < 16; ++i) {
      if (i == c.missed) continue;
      const float start = 0.125f * static_cast<float>(i) + (i % 2 == 0 ? c.jitter : -c.jitter) * (i > 0);
      notes.push_back({start, start + c.ring, arpeggio[i]});
      starts.push_back(start);
    }
    SetPassNotes(notes);
    Analyse();
    // The notes within the run (a sixteenth or two from its ends, whose spacing is heard on one
    // side only).
    const uint8_t voice = At(starts[0], notes[0].pitch).voice;
    for (size_t i = 1; i + 3 < notes.size(); ++i) {
      const TLNote& note = At(starts[i], notes[i].pitch);
      EXPECT_EQ(note.voice, voice) << "note " << i;
      EXPECT_FLOAT_EQ(note.chordEnd, At(starts[i + 1], notes[i + 1].pitch).chordStart) << "note " << i;
    }
  }
  // A bass struck with the line's first note and held through the bar is a voice of its own,
  // however evenly the line above it runs.
  SetGrid(4, 4, 2, 2.0f);
  std::vector<NoteSpec> notes{{0.0f, 2.0f, 45}};
  for (int i = 0; i < 16; ++i) notes.push_back({0.125f * i, 0.125f * i + 0.3f, arpeggio[i]});
  SetPassNotes(notes);
  Analyse();
  const TLNote& bass = At(0.0f, 45);
  EXPECT_FLOAT_EQ(bass.chordEnd, 2.0f);
  const TLNote& line = At(1.0f, 62);
  EXPECT_TRUE(bass.staff != line.staff || bass.voice != line.voice);
  EXPECT_FLOAT_EQ(line.chordEnd, 1.125f);
  // Chords held a beat, their notes heard one after the other as often as together, are no
  // running line: the notes heard alone keep their lengths.
  notes.clear();
  for (int i = 0; i < 16; ++i) {
    const float start = 0.125f * i;
    notes.push_back({start, start + 0.5f, arpeggio[i]});
    if (i % 2 == 0) notes.push_back({start, start + 0.5f, arpeggio[i] - 12.0f});
  }
  SetPassNotes(notes);
  Analyse();
  EXPECT_GT(At(0.625f, 60).chordEnd, 0.75f);
}

TEST_F(AnalysisPassTest, APianoKeepsItsGrandStaffAndAMelodyStaysOnOneOfIt) {
  SetInstrument(u"Acoustic Grand Piano");
  Track().listCount = 2;
  SetGrid(4, 4, 2, 2.0f);
  std::vector<NoteSpec> texture;
  const float melody[] = {76, 74, 72, 74, 76, 76, 76, 74};
  for (int i = 0; i < 8; ++i) texture.push_back({0.5f * i, 0.5f * (i + 1), melody[i]});
  for (int i = 0; i < 4; ++i) texture.push_back({1.0f * i, 1.0f * (i + 1), i % 2 == 0 ? 48.0f : 43.0f});
  SetPassNotes(texture);
  Analyse();
  EXPECT_EQ(Track().listCount, 2);
  for (uint32_t n = 0; n < Track().lists[0].count; ++n) {
    const TLNote& note = Note(n);
    EXPECT_EQ(note.staff, note.parts[0].pitch < 60 ? 1 : 0) << note.parts[0].pitch << " at " << note.start;
    EXPECT_LE(note.voice, 3);
  }
  // A single line on the piano that one clef holds (none of its notes below G3, or none above
  // E4) takes one staff; a wider line keeps the grand staff and stays on one of its staves,
  // whole: a leap down a seventh or a dip below G3 does not cross to the bass staff; a wide line
  // that lies low goes whole to the bass staff.
  struct Line {
    std::vector<float> pitches;
    int32_t staves;
    uint8_t staff;
  };
  const Line lines[] = {{{72, 74, 76}, 1, 0},
                        {{60, 62, 64, 65, 67, 69, 71, 72}, 1, 0},
                        {{72, 81, 67, 64, 60, 55, 59, 60}, 1, 0},
                        {{48, 50, 52, 53, 55, 57, 59, 60}, 1, 0},
                        {{69, 65, 62, 50, 53, 57, 64, 72}, 2, 0},
                        {{36, 48, 55, 65, 43, 40, 38, 36}, 2, 1}};
  for (const Line& line : lines) {
    SCOPED_TRACE(testing::Message() << "line from " << line.pitches.front());
    std::vector<NoteSpec> specs;
    for (size_t i = 0; i < line.pitches.size(); ++i)
      specs.push_back({0.5f * static_cast<float>(i), 0.5f * static_cast<float>(i) + 0.45f, line.pitches[i]});
    SetPassNotes(specs);
    Analyse();
    EXPECT_EQ(Track().listCount, line.staves);
    for (uint32_t n = 0; n < Track().lists[0].count; ++n) {
      EXPECT_EQ(Note(n).staff, line.staff) << Note(n).parts[0].pitch;
      EXPECT_EQ(Note(n).voice, 0);
    }
  }
}

TEST_F(AnalysisPassTest, AMelodyInstrumentStaysOnOneStaffWhateverItsVoices) {
  // A flute line with a note held under three others: three voices at once, one staff.
  SetGrid(4, 4, 2, 2.0f);
  Track().listCount = 2;
  SetPassNotes({{0.0f, 2.0f, 60},
                {0.0f, 1.0f, 64},
                {0.0f, 0.5f, 79},
                {0.5f, 1.0f, 77},
                {1.0f, 2.0f, 72},
                {2.0f, 4.0f, 67}});
  Analyse();
  EXPECT_EQ(Track().listCount, 1);
  for (uint32_t n = 0; n < Track().lists[0].count; ++n) EXPECT_EQ(Note(n).staff, 0) << Note(n).parts[0].pitch;
}

TEST_F(AnalysisPassTest, NotesOnOrPastTheLastBarLineAreLeftOut) {
  SetGrid(4, 4, 1, 2.0f);
  SetPassNotes({{0.0f, 1.0f, 60}, {2.0f, 2.5f, 62}, {1.0f, 2.3f, 64}, {-0.2f, 0.01f, 65}, {1.5f, 2.1f, 67}});
  Analyse();
  EXPECT_EQ(At(2.0f, 62).voice, kVoiceOutsideGrid);
  EXPECT_EQ(At(1.0f, 64).voice, kVoiceOutsideGrid);
  // A release held a little past the last bar line (an eighth of the bar at most) ends on it.
  EXPECT_LE(At(1.5f, 67).voice, 3);
  EXPECT_FLOAT_EQ(At(1.5f, 67).chordEnd, 2.0f);
  // A note before the score start starts at it and is lengthened to a thirty-second note.
  EXPECT_FLOAT_EQ(At(-0.2f, 65).chordStart, 0.0f);
  EXPECT_GE(At(-0.2f, 65).chordEnd, 2.0f / 32.0f - 1e-4f);
}

class SyncopationTest : public rhythm_test::TrackFixture {
 protected:
  // Notes of one voice on a 4/4 grid of 2 s bars (32 steps), given as (start step, end step).
  void Place(const std::vector<std::pair<int, int>>& steps) {
    SetGrid(4, 4, 2, 2.0f);
    std::vector<NoteSpec> specs;
    for (const auto& [start, end] : steps) specs.push_back({start / 16.0f, end / 16.0f});
    SetNotes(specs);
    QuantiseNotesToGrid(ends_);
  }
  std::vector<int32_t> Starts() const {
    std::vector<int32_t> starts;
    for (uint32_t n = 0; n < Track().lists[0].count; ++n) starts.push_back(Note(n).gridStartIndex);
    return starts;
  }
  GridEndIndexes ends_;
};

TEST_F(SyncopationTest, IsolatedOffBeatOnsetsMoveToTheStrongerNeighbour) {
  // Index 3 of a note that ends after index 5, nothing at 4: moves forward to 4.
  Place({{0, 2}, {3, 7}, {12, 13}});
  SimplifySyncopations(1, 0, 0, ends_);
  EXPECT_EQ(Starts(), (std::vector<int32_t>{0, 4, 12}));
  // Index 1 of a short note with nothing at 0 or 2: moves back to 0.
  Place({{1, 2}, {8, 9}});
  SimplifySyncopations(1, 0, 0, ends_);
  EXPECT_EQ(Starts(), (std::vector<int32_t>{0, 8}));
  // An onset explained by a neighbour one step after it stays.
  Place({{0, 1}, {1, 2}, {2, 3}});
  SimplifySyncopations(1, 0, 0, ends_);
  EXPECT_EQ(Starts(), (std::vector<int32_t>{0, 1, 2}));
}

// An isolated off-beat onset does not move onto the onset of a note on the other staff that had
// ended when it was found: the two would make a chord that was never played. Under a note that
// still sounds, it moves as before.
TEST_F(SyncopationTest, AnOnsetKeepsClearOfANoteFoundBeforeIt) {
  struct Case {
    const char* what;
    float lowEnd;  // the end of the low note from 0 s (s)
    int32_t moved;
  };
  const Case cases[] = {{"after a short low note", 0.0625f, 1}, {"over a held low note", 0.25f, 0}};
  for (const Case& c : cases) {
    SetGrid(4, 4, 2, 2.0f);
    SetNotes({{0.0f, c.lowEnd, 36, 0, 1}, {0.0625f, 0.25f, 52, 0, 0}});
    QuantiseNotesToGrid(ends_);
    SimplifySyncopations(1, 0, 0, ends_);
    const uint32_t upper = Note(0).staff == 0 ? 0 : 1;
    EXPECT_EQ(Note(upper).gridStartIndex, c.moved) << c.what;
  }
}

TEST_F(SyncopationTest, AShiftedOnsetTakesItsCloseFollowersAlong) {
  // Level 2 (two steps): the onset at 2 moves back to 0; the onset at 3, within a step of it in
  // the same bar, moves with it; the grid order is kept.
  Place({{2, 3}, {3, 4}, {16, 17}});
  uint32_t position = 0;
  ShiftVoiceOnsets(position, -2, 32, 2, ends_);
  EXPECT_EQ(Starts(), (std::vector<int32_t>{0, 1, 16}));
  EXPECT_EQ(position, 0u);
}

TEST_F(SyncopationTest, NotesOffTheGridKeepTheirPlacesWhenOnsetsAreReordered) {
  // A note off the grid (inside a tuplet, index -1) sits between two onsets; moving the later
  // onset before the earlier one reorders those two and leaves it where it is.
  Place({{4, 5}, {6, 7}, {8, 9}});
  Note(1).gridStartIndex = -1;
  Note(2).gridStartIndex = 2;
  ReorderNotesByStart(ends_, NoteOrderKey::kGridStart);
  EXPECT_EQ(Starts(), (std::vector<int32_t>{2, -1, 4}));
}

class TidyTest : public rhythm_test::TrackFixture {
 protected:
  // One voice on a grid of `bars` bars; notes given in grid steps of the first bar's length.
  void Tidy(int numerator, int denominator, float barSeconds, const std::vector<std::pair<int, int>>& steps) {
    SetGrid(numerator, denominator, 4, barSeconds);
    const float step = barSeconds / static_cast<float>(32 * numerator / denominator);
    std::vector<NoteSpec> specs;
    for (const auto& [start, end] : steps) specs.push_back({start * step, end * step});
    SetNotes(specs);
    step_ = step;
    TidyNoteLengths(0, 3, CTimeSignature(numerator, denominator));
  }
  int EndStep(uint32_t n) const { return static_cast<int>(std::lround(Note(n).chordEnd / step_)); }
  float step_ = 0.0f;
};

TEST_F(TidyTest, LengthsFitTheLevelTheNoteStartsOn) {
  struct Case {
    const char* what;
    int numerator, denominator;
    std::vector<std::pair<int, int>> notes;
    std::vector<int> ends;
  };
  const std::vector<Case> cases = {
      {"13 steps on a beat become a half note", 4, 4, {{0, 13}, {28, 32}}, {16, 32}},
      {"one step on an eighth position becomes an eighth", 4, 4, {{4, 5}, {16, 20}}, {8, 20}},
      {"7 steps on a 6/8 beat become two thirds of it", 6, 8, {{0, 7}, {16, 24}}, {8, 24}},
      {"a note ending on its start gets one step, then the sixteenth's level: an eighth",
       4,
       4,
       {{0, 0}, {16, 24}},
       {4, 24}},
      {"sixteenths 2 apart share the longest length; the last keeps its own",
       4,
       4,
       {{0, 1}, {2, 4}, {4, 5}, {6, 7}, {14, 16}},
       {2, 4, 6, -1, 16}},
  };
  for (const Case& c : cases) {
    Tidy(c.numerator, c.denominator, 2.0f, c.notes);
    for (uint32_t n = 0; n < c.ends.size(); ++n) {
      if (c.ends[n] < 0) continue;
      EXPECT_EQ(EndStep(n), c.ends[n]) << c.what << ", note " << n;
    }
  }
}

TEST_F(TidyTest, LegatoHoldsANoteUpToANearNextOnset) {
  // 4/4 at 100 beats a minute: a bar of 2.4 s, steps of 0.075 s. A gap of one step is held.
  Tidy(4, 4, 2.4f, {{0, 7}, {8, 16}});
  EXPECT_EQ(EndStep(0), 8);
  // At 130 beats a minute three steps are held, four are not (the quarter keeps its length).
  Tidy(4, 4, 4 * 60.0f / 130.0f, {{0, 5}, {8, 16}});
  EXPECT_EQ(EndStep(0), 8);
  Tidy(4, 4, 4 * 60.0f / 130.0f, {{0, 8}, {12, 20}});
  EXPECT_EQ(EndStep(0), 8);
}

TEST_F(TidyTest, ChordEndsFollowTheirFirstNote) {
  SetGrid(4, 4, 2, 2.0f);
  SetNotes({{0.0f, 1.0f, 60}, {0.0f, 0.5f, 64}, {1.0f, 2.0f, 67}});
  Note(1).chordLink = 0.0f;
  SetChordEnd(0, 0.75f);
  EXPECT_FLOAT_EQ(Note(1).chordEnd, 0.75f);
  EXPECT_FLOAT_EQ(Note(2).chordEnd, 2.0f);
  SetChordEnd(1, 0.25f);  // a follower decides nothing
  EXPECT_FLOAT_EQ(Note(1).chordEnd, 0.75f);
}

TEST_F(AnalysisPassTest, OverlapSweepFormsGroupsAndResetsCrowds) {
  SetGrid(4, 4, 2, 2.0f);
  SetPassNotes({{0.0f, 1.0f, 60}, {0.0f, 1.0f, 64}, {2.0f, 2.5f, 67}, {3.0f, 3.5f, 69}, {3.0f, 3.5f, 72}});
  RhythmChordList list;
  RhythmNoteSet notes = {0, 1, 2, 3, 4};
  TranscriptionStyle style;
  PrepareRangeChords(list, notes, 0, notes.size(), style);
  const ChordSequence chords(list.Chords().begin(), list.Chords().end());
  size_t position = 0;
  std::vector<ChordCluster> groups;
  uint8_t high = 0;
  uint8_t low = 0;
  const float end = CollectOverlapGroups(2, chords, position, style, false, groups, high, low).Value();
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0].size(), 2u);
  EXPECT_EQ(groups[0][0]->Pitch(), 64);  // highest first
  EXPECT_EQ(position, 2u);
  EXPECT_FLOAT_EQ(end, 1.0f);
  EXPECT_EQ(high, 64);
  EXPECT_EQ(low, 60);
  // Nine notes at once on one staff: more than four voices, every chord is reset.
  std::vector<NoteSpec> crowd;
  for (int i = 0; i < 9; ++i) crowd.push_back({0.0f, 1.0f, 60.0f + 2 * i});
  SetPassNotes(crowd);
  RhythmChordList crowded;
  RhythmNoteSet all = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  PrepareRangeChords(crowded, all, 0, all.size(), style);
  const ChordSequence many(crowded.Chords().begin(), crowded.Chords().end());
  position = 0;
  groups.clear();
  CollectOverlapGroups(2, many, position, style, false, groups, high, low);
  EXPECT_TRUE(groups.empty());
  for (uint32_t n = 0; n < 9; ++n) EXPECT_EQ(Note(n).voice, kVoiceReset);
}

class RecalcTest : public rhythm_test::MelodyFixture {};

TEST_F(RecalcTest, EntryPointsLeaveSequenceTracksAndFlaglessEditsAlone) {
  LayMelody(Steady(4, 4, 1.0), 120.0, 0.0, 4, 4);
  SetGrid(4, 4, 3, 2.0f);
  EXPECT_EQ(RecalcRhythmForSpan(kRecalcAtTempo, 0.0f, 1.0f), -1);  // no bit of the edit mask
  EXPECT_EQ(Track().barCount, 3u);
  Track().flags = kTLTrackFlagSequence;
  EXPECT_EQ(RecalcRhythmFromTime(0, 0.0f), -1);
  EXPECT_EQ(RecalcRhythmFromBar(0, 0.0f), -1);
  EXPECT_EQ(RecalcRhythmForSpan(kRecalcNotesChanged, 0.0f, 1.0f), -1);
  EXPECT_EQ(Track().barCount, 3u);
  EXPECT_EQ(RecalcRhythmFromNote(99, 0), 1);
  EXPECT_EQ(RecalcRhythmForNote(99, kRecalcNotesChanged), 0);
}

TEST_F(RecalcTest, FromBarStepsBackThreeBarsAndLaysTheGridAgain) {
  LayMelody(Steady(16, 4, 1.0), 120.0, 0.0, 4, 4);
  SetGrid(4, 4, 12, 2.0f);
  for (uint32_t b = 0; b < 12; ++b) Track().barTimes[b] = 0.5f + 2.0f * (b + 1);
  Track().gridOrigin = 0.5f;
  // A time in bar 10: bar lines 0..7 stay, the grid is laid again from bar line 8.
  const float kept7 = Track().barTimes[7];
  RecalcRhythmFromBar(kRecalcAtTempo, 21.0f);
  EXPECT_FLOAT_EQ(Track().barTimes[7], kept7);
  EXPECT_NEAR(Track().barTimes[8], 9 * 2.0f, 0.02f);  // at the song tempo, measured from 0
  EXPECT_GE(Track().barCount, 16u);
}

}  // namespace

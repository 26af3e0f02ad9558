// Quantisation of note times to the thirty-second grid and tuplet beats.
#include "rhythm/grid_quantisation.h"

#include <gtest/gtest.h>

#include <vector>

#include "rhythm_test_track.h"

namespace {

using rhythm_test::NoteSpec;

// Two beats of 0.5 s from 0.5 s that divide in three (a quarter and an eighth in triplet time),
// and two that divide in two (eighths).
const std::vector<NoteSpec> kTripletBeats = {
    {0.5f, 0.83f, 60}, {0.84f, 1.0f, 62}, {1.0f, 1.33f, 64}, {1.34f, 1.5f, 65}};
const std::vector<NoteSpec> kEighthBeats = {
    {0.5f, 0.75f, 60}, {0.75f, 1.0f, 62}, {1.0f, 1.25f, 64}, {1.25f, 1.5f, 65}};

class GridQuantisationTest : public rhythm_test::TrackFixture {
 protected:
  void SetUp() override {
    TrackFixture::SetUp();
    SetGrid(4, 4, 4, 2.0f);
  }
  GridEndIndexes ends_;
};

TEST_F(GridQuantisationTest, StartAndEndIndexes) {
  SetNotes({{0.53f, 0.9f}, {0.57f, 1.0f}, {1.0f, 2.0f}, {3.0f, 9.0f}});
  QuantiseNotesToGrid(ends_);
  EXPECT_EQ(Note(0).gridStartIndex, 8);  // 0.53 x 32 / 2 = 8.48
  EXPECT_EQ(Note(1).gridStartIndex, 9);
  EXPECT_EQ(Note(2).gridStartIndex, 16);
  EXPECT_EQ(ends_[2], 32u);               // an end on a bar line closes its bar
  EXPECT_EQ(Note(3).gridStartIndex, -1);  // ends after the last bar line
  EXPECT_EQ(ends_.size(), 4u);
}

// Notes found one after the other within one step (62.5 ms) keep their order on the grid: the
// later one takes the next step. A chord's notes found apart but sounding together share a step.
TEST_F(GridQuantisationTest, NotesFoundOneAfterTheOtherKeepTheirOrder) {
  struct Case {
    const char* what;
    std::vector<NoteSpec> notes;
    std::vector<int32_t> starts;
  };
  const Case cases[] = {
      {"a short low note and the next note, on two staves",
       {{0.5f, 0.53f, 36, 0, 1}, {0.53f, 1.0f, 52, 0, 0}},
       {8, 9}},
      {"three notes in a row within two steps", {{0.5f, 0.53f}, {0.53f, 0.56f}, {0.56f, 1.0f}}, {8, 9, 10}},
      {"a chord's notes found 30 ms apart", {{0.5f, 1.0f, 48, 0, 1}, {0.53f, 1.0f, 52, 0, 0}}, {8, 8}},
  };
  for (const Case& c : cases) {
    SetNotes(c.notes);
    QuantiseNotesToGrid(ends_);
    std::vector<int32_t> starts;
    for (uint32_t n = 0; n < c.notes.size(); ++n) starts.push_back(Note(n).gridStartIndex);
    EXPECT_EQ(starts, c.starts) << c.what;
    // A note moved a step lasts at least that step.
    const uint32_t last = static_cast<uint32_t>(c.notes.size() - 1);
    EXPECT_GT(ends_[last], static_cast<uint32_t>(starts[last])) << c.what;
  }
}

TEST_F(GridQuantisationTest, NoteBeforeTheScoreStartTakesTheBarsFirstStep) {
  Track().gridOrigin = 0.5f;
  SetNotes({{0.4f, 1.0f}});
  QuantiseNotesToGrid(ends_);
  EXPECT_EQ(Note(0).gridStartIndex, 0);
}

TEST_F(GridQuantisationTest, TripletOnABeat) {
  SetNotes({{0.5f, 0.667f, 60}, {0.667f, 0.833f, 62}, {0.833f, 1.0f, 64}, {1.0f, 1.5f, 65}});
  QuantiseNotesToGrid(ends_);
  EXPECT_EQ(Note(0).tupletFlags, kTupletStarts);
  EXPECT_EQ(Note(1).tupletFlags, kTupletInside);
  EXPECT_EQ(Note(2).tupletFlags, kTupletInside);
  EXPECT_EQ(Note(3).tupletFlags, kTupletEnds);
  EXPECT_FLOAT_EQ(Note(1).chordStart, 0.5f + 0.5f / 3);
  EXPECT_FLOAT_EQ(Note(2).chordStart, 0.5f + 1.0f / 3);
  EXPECT_FLOAT_EQ(Note(0).chordEnd, 0.5f + 0.5f / 3);
  EXPECT_EQ(Note(1).gridStartIndex, -1);
  // Straight eighths on the same beat are no triplet.
  SetNotes({{0.5f, 0.75f}, {0.75f, 1.0f}, {1.0f, 1.5f}});
  QuantiseNotesToGrid(ends_);
  for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(Note(n).tupletFlags, 0) << n;
}

// Triplet beats one after another (0.5 s a beat from 0.5 s): the note that closes one beat opens
// the next one's group, and notes that the grid puts at a beat's first step with its first note
// (a chord, or a partial found as a note of the line) open the group with it.
TEST_F(GridQuantisationTest, TripletBeatsInARowAndChordsOnTheBeat) {
  constexpr uint8_t S = kTupletStarts, I = kTupletInside, E = kTupletEnds;
  struct Case {
    const char* what;
    std::vector<NoteSpec> notes;
    std::vector<uint8_t> flags;
    std::vector<float> starts;
    float firstEnd;  // where the beat's first note (and a chord with it) ends
  };
  const float third = 0.5f / 3;
  const Case cases[] = {
      {"three beats of a quarter and an eighth",
       {{0.5f, 0.83f, 60},
        {0.84f, 1.0f, 62},
        {1.0f, 1.33f, 64},
        {1.34f, 1.5f, 65},
        {1.5f, 1.83f, 67},
        {1.84f, 2.0f, 69},
        {2.0f, 2.5f, 71}},
       {S, I, S, I, S, I, E},
       {0.5f, 0.5f + 2 * third, 1.0f, 1.0f + 2 * third, 1.5f, 1.5f + 2 * third, 2.0f},
       0.5f + 2 * third},
      {"three eighths, then a quarter and an eighth",
       {{0.5f, 0.66f, 60},
        {0.67f, 0.83f, 62},
        {0.84f, 1.0f, 64},
        {1.01f, 1.33f, 65},
        {1.34f, 1.5f, 67},
        {1.5f, 2.0f, 69}},
       {S, I, I, S, I, E},
       {0.5f, 0.5f + third, 0.5f + 2 * third, 1.0f, 1.0f + 2 * third, 1.5f},
       0.5f + third},
      {"a chord on the beat",
       {{0.5f, 0.83f, 60}, {0.51f, 0.83f, 72}, {0.84f, 1.0f, 62}, {1.0f, 1.5f, 64}},
       {S, S, I, E},
       {0.5f, 0.5f, 0.5f + 2 * third, 1.0f},
       0.5f + 2 * third},
  };
  for (const Case& c : cases) {
    SetNotes(c.notes);
    QuantiseNotesToGrid(ends_);
    for (uint32_t n = 0; n < c.notes.size(); ++n) {
      EXPECT_EQ(Note(n).tupletFlags, c.flags[n]) << c.what << " " << n;
      EXPECT_NEAR(Note(n).chordStart, c.starts[n], 1e-4f) << c.what << " " << n;
    }
    // The beat's first note, and a note sounding with it, end on a point of their group.
    EXPECT_NEAR(Note(0).chordEnd, c.firstEnd, 1e-4f) << c.what;
    if (c.flags[1] == kTupletStarts) {
      EXPECT_NEAR(Note(1).chordEnd, c.firstEnd, 1e-4f) << c.what;
    }
  }
}

// In a piece whose beats divide in three, a beat of a quarter and an eighth in triplet time (the
// long-short of 6/8 written in a simple metre) is a tuplet also when the next beat brings no
// onset of the line (a rest, a held note) or one too far ahead of the beat to close the tuplet:
// the thirds are then measured to the grid's next beat. Each case opens with two triplet beats
// closed by onsets (0.5 s a beat from 0.5 s); the beat tried is the third, from 1.5 s. Where the
// opening beats divide in two, the same beat stays on the grid.
TEST_F(GridQuantisationTest, TripletBeatClosedByTheGridsNextBeat) {
  struct Case {
    const char* what;
    bool opensInThrees;
    std::vector<NoteSpec> beat;
    bool tuplet;
    float innerStart;  // the beat's second note's start when a tuplet
  };
  const Case cases[] = {
      {"rest on the next beat",
       true,
       {{1.5f, 1.83f, 67}, {1.84f, 2.0f, 69}, {2.5f, 3.0f, 71}},
       true,
       1.5f + 1.0f / 3},
      {"last notes of the grid", true, {{1.5f, 1.83f, 67}, {1.82f, 2.0f, 69}}, true, 1.5f + 1.0f / 3},
      {"next onset 35 ms early",
       true,
       {{1.5f, 1.66f, 67}, {1.66f, 1.96f, 69}, {1.965f, 2.4f, 71}},
       true,
       1.5f + 0.5f / 3},
      {"dotted eighth and sixteenth",
       true,
       {{1.5f, 1.87f, 67}, {1.875f, 2.0f, 69}, {2.5f, 3.0f, 71}},
       false,
       0},
      {"eighths", true, {{1.5f, 1.75f, 67}, {1.75f, 2.0f, 69}, {2.5f, 3.0f, 71}}, false, 0},
      {"a piece in eighths", false, {{1.5f, 1.83f, 67}, {1.84f, 2.0f, 69}, {2.5f, 3.0f, 71}}, false, 0},
  };
  for (const Case& c : cases) {
    std::vector<NoteSpec> notes = c.opensInThrees ? kTripletBeats : kEighthBeats;
    notes.insert(notes.end(), c.beat.begin(), c.beat.end());
    SetNotes(notes);
    QuantiseNotesToGrid(ends_);
    if (!c.tuplet) {
      // The beat's first note closes the second opening triplet beat, and opens no group itself.
      EXPECT_EQ(Note(4).tupletFlags, c.opensInThrees ? kTupletEnds : 0) << c.what;
      for (uint32_t n = 5; n < notes.size(); ++n) EXPECT_EQ(Note(n).tupletFlags, 0) << c.what << " " << n;
      continue;
    }
    EXPECT_EQ(Note(4).tupletFlags, kTupletStarts) << c.what;
    EXPECT_EQ(Note(5).tupletFlags, kTupletInside) << c.what;
    EXPECT_FLOAT_EQ(Note(5).chordStart, c.innerStart) << c.what;
    EXPECT_LE(Note(5).chordEnd, 2.0f + 1e-5f) << c.what;  // the tuplet ends on its beat
    // A note after the beat is no part of it.
    if (notes.size() > 6) {
      EXPECT_EQ(Note(6).tupletFlags, 0) << c.what;
    }
  }
}

// In a piece whose beats divide in three, a beat that opens with a rest is a tuplet too when its
// notes stand on its thirds: its first note opens the group on the beat. Each case opens with two
// triplet beats as above; the beat tried is the third, from 1.5 s, closed by a note at 2.0 s.
TEST_F(GridQuantisationTest, TripletBeatOpeningWithARest) {
  struct Case {
    const char* what;
    bool opensInThrees;
    std::vector<NoteSpec> beat;
    std::vector<float> tupletStarts;  // the beat's notes' starts when a tuplet, else empty
  };
  const Case cases[] = {
      {"rest, note, note", true, {{1.67f, 1.83f, 67}, {1.84f, 2.0f, 69}}, {1.5f + 0.5f / 3, 1.5f + 1.0f / 3}},
      {"rest of two thirds, note", true, {{1.82f, 2.0f, 67}}, {1.5f + 1.0f / 3}},
      {"rest, eighth", true, {{1.75f, 2.0f, 67}}, {}},
      {"a piece in eighths", false, {{1.67f, 1.83f, 67}, {1.84f, 2.0f, 69}}, {}},
  };
  for (const Case& c : cases) {
    std::vector<NoteSpec> notes = c.opensInThrees ? kTripletBeats : kEighthBeats;
    notes.back().end = 1.45f;  // the line falls silent before the beat
    notes.insert(notes.end(), c.beat.begin(), c.beat.end());
    notes.push_back({2.0f, 2.5f, 71});
    SetNotes(notes);
    QuantiseNotesToGrid(ends_);
    const auto closing = static_cast<uint32_t>(notes.size() - 1);
    if (c.tupletStarts.empty()) {
      for (uint32_t n = 4; n < notes.size(); ++n) EXPECT_EQ(Note(n).tupletFlags, 0) << c.what << " " << n;
      continue;
    }
    EXPECT_EQ(Note(4).tupletFlags, kTupletStarts) << c.what;
    for (uint32_t n = 4; n < closing; ++n)
      EXPECT_FLOAT_EQ(Note(n).chordStart, c.tupletStarts[n - 4]) << c.what;
    for (uint32_t n = 5; n < closing; ++n) EXPECT_EQ(Note(n).tupletFlags, kTupletInside) << c.what;
    EXPECT_EQ(Note(closing).tupletFlags, kTupletEnds) << c.what;
  }
  // A note held into the beat leaves no rest to open it: the beat stays on the grid.
  std::vector<NoteSpec> held = kTripletBeats;
  held.back().end = 1.67f;
  held.push_back({1.67f, 2.0f, 67});
  held.push_back({2.0f, 2.5f, 71});
  SetNotes(held);
  QuantiseNotesToGrid(ends_);
  EXPECT_EQ(Note(4).tupletFlags, 0);
}

// A beat whose one inner onset stands near its first third, that note held over the second (a
// third and two thirds), is read as two eighths, the inner onset found early, in a piece whose
// beats divide in two; in a piece whose beats divide in three it is a tuplet. A beat of two thirds
// and a rest is a tuplet either way. The beat tried is the third, from 1.5 s, closed at 2.0 s.
TEST_F(GridQuantisationTest, ThirdAndTwoThirdsIsATupletOnlyInAPieceInThrees) {
  constexpr uint8_t S = kTupletStarts, I = kTupletInside, E = kTupletEnds;
  struct Case {
    const char* what;
    bool opensInThrees;
    float innerEnd;
    std::vector<uint8_t> flags;  // the beat's two notes and the closing note
  };
  const Case cases[] = {
      {"held over the second third, a piece in eighths", false, 1.98f, {0, 0, 0}},
      {"held over the second third, a piece in threes", true, 1.98f, {S, I, E}},
      {"let go at the second third, a piece in eighths", false, 1.80f, {S, I, E}},
  };
  for (const Case& c : cases) {
    std::vector<NoteSpec> notes = c.opensInThrees ? kTripletBeats : kEighthBeats;
    notes.insert(notes.end(), {{1.5f, 1.66f, 67}, {1.665f, c.innerEnd, 69}, {2.0f, 2.5f, 71}});
    SetNotes(notes);
    QuantiseNotesToGrid(ends_);
    // The beat's first note closes the second opening triplet beat too.
    const uint8_t closesBefore = c.opensInThrees ? E : 0;
    EXPECT_EQ(Note(4).tupletFlags, c.flags[0] | closesBefore) << c.what;
    EXPECT_EQ(Note(5).tupletFlags, c.flags[1]) << c.what;
    EXPECT_EQ(Note(6).tupletFlags, c.flags[2]) << c.what;
    if (c.flags[1] == 0) {
      EXPECT_GT(Note(5).gridStartIndex, Note(4).gridStartIndex) << c.what;  // on the grid, after the beat
    }
  }
}

TEST_F(GridQuantisationTest, DupletInCompoundMetre) {
  SetGrid(6, 8, 2, 1.5f);
  SetNotes({{0.0f, 0.375f, 60}, {0.375f, 0.75f, 62}, {0.75f, 1.5f, 64}});
  QuantiseNotesToGrid(ends_);
  EXPECT_EQ(Note(0).tupletFlags, kTupletStarts);
  EXPECT_EQ(Note(1).tupletFlags, kTupletInside);
  EXPECT_EQ(Note(2).tupletFlags, kTupletEnds);
  EXPECT_FLOAT_EQ(Note(1).chordStart, 0.375f);
}

TEST_F(GridQuantisationTest, SyncopationLevelsPerBeat) {
  struct Case {
    int32_t beat;
    bool compound;
    int32_t levels;
  };
  for (const Case& c : {Case{8, false, 2}, Case{16, false, 3}, Case{4, false, 1}, Case{2, false, 0},
                        Case{12, true, 2}, Case{6, true, 1}, Case{4, true, 0}}) {
    EXPECT_EQ(SyncopationLevels(c.beat, c.compound), c.levels) << c.beat;
  }
}

// Onsets of one line that the rounding puts one step apart: heard as one chord (closer than the
// window) the odd step joins the even one, the nearer in time where both sides have an onset; a
// figure heard a step apart, a repeated pitch, notes found one after the other and another voice
// keep their steps. A bar of 4 s
// from 0 (steps of 0.125 s); the window is 0.09 s.
TEST_F(GridQuantisationTest, OnsetsOfOneChordSplitByAStepJoin) {
  struct Case {
    const char* what;
    std::vector<NoteSpec> notes;
    std::vector<int32_t> steps;  // per pitch 60, 62, 64, 65 present, in that order
  };
  const Case cases[] = {
      {"later note on the odd step", {{1.0f, 2.0f, 60}, {1.07f, 2.0f, 64}}, {8, 8}},
      {"earlier note on the odd step", {{0.92f, 2.0f, 60}, {1.0f, 2.0f, 64}}, {8, 8}},
      {"both sides: the nearer", {{0.8f, 1.0f, 60}, {0.88f, 1.5f, 62}, {0.94f, 2.0f, 64}}, {6, 8, 8}},
      {"a figure heard a step apart", {{1.0f, 1.125f, 60}, {1.125f, 2.0f, 64}}, {8, 9}},
      {"a repeated pitch", {{1.0f, 1.05f, 60}, {1.07f, 2.0f, 60}}, {8, 9}},
      {"a note found after the other ended", {{1.0f, 1.06f, 60}, {1.07f, 2.0f, 64}}, {8, 9}},
      {"another voice", {{1.0f, 2.0f, 60, 0}, {1.07f, 2.0f, 64, 1}}, {8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetGrid(4, 4, 2, 4.0f);
    SetNotes(c.notes);
    QuantiseNotesToGrid(ends_);
    for (uint8_t voice = 0; voice < 2; ++voice) JoinSplitOnsets(0, voice, 0.09f, ends_);
    std::vector<int32_t> steps;
    for (const float pitch : {60.0f, 62.0f, 64.0f, 65.0f}) {
      for (uint32_t n = 0; n < c.notes.size(); ++n) {
        if (Note(n).parts[0].pitch == pitch) steps.push_back(Note(n).gridStartIndex);
      }
    }
    EXPECT_EQ(steps, c.steps);
  }
}

TEST_F(GridQuantisationTest, GridTimesWrittenBackAndGridExtended) {
  SetNotes({{0.53f, 0.9f}, {0.57f, 0.58f}, {1.0f, 1.3f}});
  QuantiseNotesToGrid(ends_);
  Note(2).gridStartIndex = 4 * 32 + 8;  // a shift moved it into bar 4, past the grid
  ends_[2] = kNoGridIndex;
  ApplyGridTimes(ends_);
  EXPECT_FLOAT_EQ(Note(0).chordStart, 0.5f);
  EXPECT_FLOAT_EQ(Note(0).chordEnd, 0.9f);  // its end index lies above the start: kept
  EXPECT_FLOAT_EQ(Note(1).chordStart, 0.5625f);
  EXPECT_FLOAT_EQ(Note(1).chordEnd, 0.625f);  // one grid step
  EXPECT_EQ(Track().barCount, 5u);
  EXPECT_FLOAT_EQ(Track().barTimes[4], 10.0f);
  EXPECT_FLOAT_EQ(Note(2).chordStart, 8.5f);
}

TEST_F(GridQuantisationTest, IndexBeyondTheCapacityKeepsTheShownTimes) {
  SetGrid(4, 4, kTLMaxBars, 1.0f);
  SetNotes({{0.5f, 0.6f}});
  Note(0).gridStartIndex = static_cast<int32_t>(kTLMaxBars * 32 + 5);
  Note(0).chordStart = 7.0f;
  GridEndIndexes ends(1, kNoGridIndex);
  ApplyGridTimes(ends);
  EXPECT_EQ(Track().barCount, kTLMaxBars);
  EXPECT_FLOAT_EQ(Note(0).chordStart, 0.5f);
  EXPECT_FLOAT_EQ(Note(0).chordEnd, 0.6f);
  EXPECT_EQ(Note(0).voice, 4);
}

}  // namespace

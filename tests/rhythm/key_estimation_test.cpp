#include "rhythm/key_estimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rhythm_test_track.h"
#include "song/note_analysis.h"
#include "song/note_operations.h"
#include "song/song_globals.h"

namespace {

class KeyEstimationTest : public rhythm_test::TrackFixture {
 protected:
  // Notes of the given pitches, each `count` times, 0.25 s apart.
  static void SetPitches(const std::vector<std::pair<float, int>>& pitches, uint32_t track = 0) {
    std::vector<rhythm_test::NoteSpec> specs;
    float t = 0.0f;
    for (const auto& [pitch, count] : pitches) {
      for (int i = 0; i < count; ++i, t += 0.25f) specs.push_back({t, t + 0.2f, pitch});
    }
    SetNotes(specs, track);
  }

  struct Result {
    int key;
    int tonic;
    int major;
    uint16_t masks[2];
  };
  static Result Estimate(int32_t track = -1, double windowStart = -1.0, double windowEnd = -1.0) {
    Result r{};
    r.key = EstimateSongKey(r.masks, track, &r.tonic, &r.major, windowStart, windowEnd);
    return r;
  }
};

TEST_F(KeyEstimationTest, CMajorScale) {
  SetPitches({{60, 1}, {62, 1}, {64, 1}, {65, 1}, {67, 1}, {69, 1}, {71, 1}, {72, 1}});
  const Result r = Estimate();
  EXPECT_EQ(r.key, 0);
  EXPECT_EQ(r.major, 1);
  EXPECT_EQ(r.tonic, 0);
  EXPECT_EQ(r.masks[0], 1u << 6);
  EXPECT_EQ(r.masks[1], 0u);
}

TEST_F(KeyEstimationTest, AHarmonicMinorPhrase) {
  // A B C D E F G# A, the tonic and fifth repeated.
  SetPitches({{69, 2}, {71, 1}, {72, 2}, {74, 1}, {76, 2}, {77, 1}, {68, 1}, {57, 1}});
  const Result r = Estimate();
  EXPECT_EQ(r.key, 0);
  EXPECT_EQ(r.major, 0);
  EXPECT_EQ(r.tonic, 9);
  EXPECT_EQ(r.masks[0], 0u);
  EXPECT_EQ(r.masks[1], 1u << 6);
}

TEST_F(KeyEstimationTest, OpeningWithChromaticNotes) {
  // G 4, D 3, B 3, F# 2 and the chromatic C# 1 and G# 1: no key holds all six, so the weakest
  // (G#) is dropped; D major scores 26, B minor 30.
  SetPitches({{67, 4}, {62, 3}, {71, 3}, {66, 2}, {73, 1}, {68, 1}});
  const Result r = Estimate();
  EXPECT_EQ(r.key, 2);
  EXPECT_EQ(r.major, 0);
  EXPECT_EQ(r.tonic, 11);
  EXPECT_EQ(r.masks[0], 1u << 8);  // D major, 26 > 20
  EXPECT_EQ(r.masks[1], 1u << 8);
}

TEST_F(KeyEstimationTest, OneFaintNaturalTellsTheKey) {
  // A tune in C on C, D, E, F and G, which fit both C major and F major (F major scoring more),
  // and one B natural, a forty-sixth of the notes: it rules F major out.
  SetPitches({{72, 10}, {74, 8}, {76, 9}, {77, 8}, {79, 10}, {71, 1}});
  Result r = Estimate();
  EXPECT_EQ(r.key, 0);
  EXPECT_EQ(r.major, 1);
  EXPECT_EQ(r.tonic, 0);
  EXPECT_EQ(r.masks[0], 1u << 6);
  // Without it the tune is read in F major.
  SetPitches({{72, 10}, {74, 8}, {76, 9}, {77, 8}, {79, 10}});
  r = Estimate();
  EXPECT_EQ(r.key, -1);
}

TEST_F(KeyEstimationTest, TriadAndMinorWeights) {
  SetPitches({{60, 1}, {64, 1}, {67, 1}});
  Result r = Estimate();
  EXPECT_EQ(r.key, 0);
  EXPECT_EQ(r.major, 1);
  EXPECT_EQ(r.masks[0], (1u << 6) | (1u << 5));
  EXPECT_EQ(r.masks[1], (1u << 7) | (1u << 2));

  SetPitches({{69, 3}, {64, 2}, {60, 1}, {68, 1}});
  r = Estimate();
  EXPECT_EQ(r.key, 0);
  EXPECT_EQ(r.major, 0);
}

TEST_F(KeyEstimationTest, WhatCounts) {
  // No notes.
  SetNotes({});
  Result r = Estimate();
  EXPECT_EQ(r.key, 0);
  EXPECT_EQ(r.major, 1);
  EXPECT_EQ(r.masks[0], 0u);
  EXPECT_EQ(r.masks[1], 0u);

  // 50 notes of F# major's tonic triad then many Cs: without a window the Cs do not count.
  std::vector<std::pair<float, int>> pitches = {{66, 20}, {70, 15}, {73, 15}, {60, 40}};
  SetPitches(pitches);
  EXPECT_EQ(Estimate().key, -6);  // F# major is written as G flat major: six flats
  // With a window every note counts and C wins the histogram.
  EXPECT_NE(Estimate(-1, 0.0, 1000.0).key, -6);

  // Percussive notes and notes hidden by the level filter do not count.
  SetPitches({{60, 1}, {64, 1}, {67, 1}, {66, 3}});
  TLNoteAnalysis percussive = {};
  percussive.flags = 0x8000;
  for (uint32_t n = 3; n < 6; ++n) {
    Note(n).partCount = 1;
    Note(n).parts[0].analysis = &percussive;
  }
  Track().flags = 0x40;
  EXPECT_EQ(Estimate().key, 0);
  for (uint32_t n = 3; n < 6; ++n) Note(n).partCount = 0;
  Track().flags = 0;

  // A note without a usable pitch is left out.
  SetPitches({{60, 1}, {64, 1}, {67, 1}, {66, 2}});
  Note(3).parts[0].pitch = std::nanf("");
  Note(4).parts[0].pitch = 1e30f;
  r = Estimate();
  EXPECT_EQ(r.key, 0);
  EXPECT_EQ(r.masks[0], (1u << 6) | (1u << 5));
}

TEST_F(KeyEstimationTest, TrackKeysFollowIntervals) {
  SetPitches({{60, 1}, {64, 1}, {67, 1}});
  g_TLTrackCount = 2;
  SetPitches({{60, 1}, {64, 1}, {67, 1}}, 1);
  const int8_t intervals[2] = {2, -3};
  int8_t keys[2] = {99, 99};
  EstimateTrackKeys(intervals, keys, -1, -1.0, -1.0);
  EXPECT_EQ(keys[0], 2);  // C up a tone: D major
  EXPECT_EQ(keys[1], 3);  // C down a minor third: A major
  int8_t one = 99;
  EstimateTrackKeys(intervals, &one, 1, -1.0, -1.0);
  EXPECT_EQ(one, 3);
  // A sequence track is not counted.
  g_TLTracks[1].flags = 0x80;
  keys[1] = 99;
  EstimateTrackKeys(intervals, keys, -1, -1.0, -1.0);
  EXPECT_EQ(keys[1], 99);
}

TEST_F(KeyEstimationTest, ChordNotesWeighWithTheirOwnSpan) {
  // C D E G A, each 0.5 s, and at the start a chord of F (0.30 s) and F# (0.45 s). No key
  // holds all seven classes, so the weaker of F and F# is dropped: F# weighs more over its own
  // span (G major); over the chord's shared span the two tie and F stays (F major).
  SetGrid(4, 4, 4, 2.0f);
  SetNotes({{0.0f, 0.45f, 66.0f},
            {0.0f, 0.30f, 65.0f},
            {0.6f, 1.1f, 60.0f},
            {1.2f, 1.7f, 62.0f},
            {1.8f, 2.3f, 64.0f},
            {2.4f, 2.9f, 67.0f},
            {3.0f, 3.5f, 69.0f}});
  TLNoteAnalysis measured = {};
  measured.flags = 0x10;
  for (uint32_t n = 0; n < Track().lists[0].count; ++n) {
    Note(n).partCount = 1;
    Note(n).parts[0].analysis = &measured;
    Note(n).notationCount = 0;
    Note(n).chordLink = kTLUngroupedChordLink;
  }
  TLSortTrackNotes(0, 0, 1, 0, 0, 0);
  ASSERT_FLOAT_EQ(Note(1).chordEnd, 0.30f);  // the F is first now, the chord grouped
  ASSERT_EQ(Note(1).chordLink, Note(0).chordLink);
  ASSERT_FLOAT_EQ(Note(0).chordEnd, 0.30f);

  struct Case {
    const char* what;
    double windowStart;
    double windowEnd;
  };
  const Case cases[] = {
      {"no window", -1.0, -1.0},
      {"window from after the chord's end but before the F#'s", 0.35, 100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = Estimate(-1, c.windowStart, c.windowEnd);
    EXPECT_EQ(r.key, 1);
    EXPECT_EQ(r.major, 1);
    EXPECT_EQ(r.tonic, 7);
  }
}

}  // namespace

// The note measures: representative frequency with vibrato smoothing and glide flattening, and
// the trimming of silent harmonics, components and frames.
#include "analysis/notes/note_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "song/analysis_fixtures.h"
#include "song/song_globals.h"

namespace {

using song_test::AnalysedTrackTest;
using song_test::AnalysisHolder;
using song_test::MakeSteadyAnalysis;

double Semitones(double hz, double reference) { return 12.0 * std::log2(hz / reference); }

class NoteMeasuresTest : public AnalysedTrackTest {
 protected:
  void SetUp() override {
    AnalysedTrackTest::SetUp();
    g_TLTracks[0].frequencyStep = 10.0f;
  }
  // Sets the fundamental of a frame, harmonic 2 following at twice it.
  static void SetFrequency(TLNoteAnalysis* a, int frame, double hz) {
    a->fundamental[frame] = static_cast<float>(hz);
    a->harmonics[0]->frequencies[frame] = static_cast<float>(hz);
    a->harmonics[1]->frequencies[frame] = static_cast<float>(2.0 * hz);
  }
};

// A triangle vibrato of +-0.5 semitone around 440 Hz with half cycles of 19 frames (0.15 s):
// a rise to the first turning point at frame 19, then `halfCycles` whole half cycles, then a jump
// 4 semitones up held to the end (`tailFrames`).
TLNoteAnalysis* MakeVibratoNote(int halfCycles, int tailFrames) {
  const int half = 19;
  const int vibratoFrames = half * (halfCycles + 1) + 2;
  TLNoteAnalysis* a = MakeSteadyAnalysis(vibratoFrames + tailFrames, 2, 440.0f, 1000);
  for (int f = 0; f < vibratoFrames; ++f) {
    const int phase = f % (2 * half);
    const double position = phase < half ? phase / double(half) : 2.0 - phase / double(half);
    const double hz = 440.0 * std::exp2((position - 0.5) / 12.0);
    a->fundamental[f] = static_cast<float>(hz);
    a->harmonics[0]->frequencies[f] = static_cast<float>(hz);
  }
  for (int f = vibratoFrames; f < vibratoFrames + tailFrames; ++f) {
    a->fundamental[f] = static_cast<float>(440.0 * std::exp2(4.0 / 12.0));
  }
  return a;
}

TEST_F(NoteMeasuresTest, VibratoNeedsThreeHalfCyclesBeforeItIsSmoothed) {
  struct Case {
    int halfCycles;
    bool smoothed;
  } cases[] = {{3, true}, {4, true}, {2, false}};
  for (const Case& c : cases) {
    AnalysisHolder a(MakeVibratoNote(c.halfCycles, 10));
    std::vector<uint8_t> marks(a.a->endFrame, 0);
    const float before = a.a->fundamental[19];
    TLSmoothVibrato(a.a, marks.data(), 1);
    int marked = 0;
    for (uint8_t mark : marks) marked += (mark & 4) != 0;
    if (c.smoothed) {
      EXPECT_EQ(marked, 19 * c.halfCycles + 1) << c.halfCycles;
      EXPECT_EQ(marks[18] & 4, 0);
      // Each smoothed half cycle holds one frequency near the centre; the harmonics follow.
      EXPECT_EQ(a.a->fundamental[20], a.a->fundamental[30]) << c.halfCycles;
      EXPECT_LT(std::fabs(Semitones(a.a->fundamental[25], 440.0)), 0.35) << c.halfCycles;
      EXPECT_FLOAT_EQ(a.a->harmonics[0]->frequencies[25], a.a->fundamental[25]);
    } else {
      EXPECT_EQ(marked, 0);
      EXPECT_EQ(a.a->fundamental[19], before);
    }
  }
}

TEST_F(NoteMeasuresTest, VibratoStillOpenAtTheNoteEndIsLeftAlone) {
  AnalysisHolder a(MakeVibratoNote(5, 0));
  std::vector<uint8_t> marks(a.a->endFrame, 0);
  const std::vector<float> before(a.a->fundamental, a.a->fundamental + a.a->endFrame);
  TLSmoothVibrato(a.a, marks.data(), 1);
  EXPECT_EQ(std::vector<float>(a.a->fundamental, a.a->fundamental + a.a->endFrame), before);
}

TEST_F(NoteMeasuresTest, ScoopIntoAStablePitchIsFlattenedAndLeftOutOfTheMean) {
  // Frames 0..5 rise by half a semitone a frame from 3 semitones under 440 Hz, then 54 frames hold.
  AnalysisHolder a(MakeSteadyAnalysis(60, 2, 440.0f, 1000));
  for (int f = 0; f < 6; ++f) SetFrequency(a.a, f, 440.0 * std::exp2((-3.0 + 0.5 * f) / 12.0));
  std::vector<uint8_t> marks(60, 0);
  TLFlattenGlides(a.a, marks.data(), 1);
  for (int f = 1; f <= 6; ++f) {
    EXPECT_EQ(marks[f] & 1, 1) << f;
    EXPECT_NEAR(a.a->fundamental[f], 440.0f, 0.01f) << f;
    EXPECT_NEAR(a.a->harmonics[1]->frequencies[f], 880.0f, 0.02f) << f;
  }
  EXPECT_EQ(marks[10], 0);

  // A glide of a single semitone is a pitch inflection, not flattened.
  AnalysisHolder small(MakeSteadyAnalysis(60, 2, 440.0f, 1000));
  for (int f = 0; f < 4; ++f) SetFrequency(small.a, f, 440.0 * std::exp2((-1.0 + 0.25 * f) / 12.0));
  std::vector<uint8_t> none(60, 0);
  TLFlattenGlides(small.a, none.data(), 1);
  EXPECT_EQ(none, std::vector<uint8_t>(60, 0));
}

TEST_F(NoteMeasuresTest, MeanFrequencyTable) {
  struct Case {
    const char* name;
    TLNoteAnalysis* analysis;
    float expected;
    float tolerance;
  };
  // A scoop from 5 semitones below: without flattening it would pull the mean down.
  TLNoteAnalysis* scoop = MakeSteadyAnalysis(40, 2, 330.0f, 1000);
  for (int f = 0; f < 10; ++f) SetFrequency(scoop, f, 330.0 * std::exp2((-5.0 + 0.5 * f) / 12.0));
  // Short notes measure without margins.
  TLNoteAnalysis* shortNote = MakeSteadyAnalysis(3, 2, 523.25f, 1000);
  // Unvoiced frames only.
  TLNoteAnalysis* silent = MakeSteadyAnalysis(20, 2, 0.0f, 1000);
  // Two levels: the louder half counts more, within a semitone.
  TLNoteAnalysis* weighted = MakeSteadyAnalysis(80, 2, 400.0f, 1000);
  for (int f = 40; f < 80; ++f) {
    SetFrequency(weighted, f, 410.0);
    weighted->harmonics[0]->amplitudes[f] = 3000;
  }
  Case cases[] = {{"vibrato", MakeVibratoNote(6, 30), 440.0f, 8.0f},
                  {"scoop", scoop, 330.0f, 0.5f},
                  {"short", shortNote, 523.25f, 0.01f},
                  {"silent", silent, 440.0f, 0.0f},
                  {"weighted", weighted, 407.5f, 0.5f}};
  for (Case& c : cases) {
    AnalysisHolder holder(c.analysis);
    const std::vector<float> before(c.analysis->fundamental, c.analysis->fundamental + c.analysis->endFrame);
    EXPECT_NEAR(TLMeasureMeanFrequency(c.analysis, 1, -1, -1, 0), c.expected, c.tolerance) << c.name;
    // The measure works on a copy.
    EXPECT_EQ(std::vector<float>(c.analysis->fundamental, c.analysis->fundamental + c.analysis->endFrame),
              before)
        << c.name;
  }
  EXPECT_EQ(TLMeasureMeanFrequency(nullptr, 1, -1, -1, 0), 0.0f);
}

TEST_F(NoteMeasuresTest, MeanFrequencyOfARangeAndOfTheDetectedSeries) {
  AnalysisHolder a(MakeSteadyAnalysis(100, 2, 300.0f, 1000));
  for (int f = 50; f < 100; ++f) {
    SetFrequency(a.a, f, 600.0);
    a.a->detectedFundamental[f] = 150.0f;
  }
  EXPECT_NEAR(TLMeasureMeanFrequency(a.a, 1, 60, 100, 0), 600.0f, 0.01f);
  EXPECT_NEAR(TLMeasureMeanFrequency(a.a, 2, 0, 40, 0), 300.0f, 0.01f);
  EXPECT_NEAR(TLMeasureMeanFrequency(a.a, 1, 60, -1, 1), 150.0f, 0.01f);
}

TEST_F(NoteMeasuresTest, FramesForSeconds) {
  EXPECT_EQ(TLFramesForSeconds(0.1), 13);  // 12.8 frames of 1/128 s
  EXPECT_EQ(TLFramesForSeconds(0.2), 26);
  EXPECT_EQ(TLFramesForSeconds(-1.0), 0);
  g_TLCurrentTrack = -1;
  EXPECT_EQ(TLFramesForSeconds(1.0), 0);
}

TEST_F(NoteMeasuresTest, TrimmingDropsSilentHarmonicsComponentsAndTrailingFrames) {
  // Harmonic 1 sounds in frames 0..29 of 40; harmonic 2 has a sounding and a silent component
  // beyond two sounding ones; harmonic 3 is silent.
  TLNoteAnalysis* a = song_test::MakeEmptyAnalysis(40, {1, 3, 1});
  for (int f = 0; f < 30; ++f) a->harmonics[0]->amplitudes[f] = 500;
  a->harmonics[1]->amplitudes[0 * 40 + 5] = 2;
  a->harmonics[1]->amplitudes[1 * 40 + 5] = 1;  // not above the threshold of 1
  a->harmonics[1]->amplitudes[2 * 40 + 5] = 9;
  const uint32_t note = AddAnalysedNote(128, a);
  TLTrimSilentHarmonics(-1);
  const TLNote& n = g_TLTracks[0].lists[0].notes[note];
  EXPECT_EQ(a->harmonicCount, 2);
  EXPECT_EQ(a->componentCounts[1], 1);
  EXPECT_EQ(a->endFrame, 30);
  EXPECT_EQ(a->harmonics[0]->amplitudes[29], 500);
  EXPECT_FLOAT_EQ(n.end, 1.0f + 30.0f / 128.0f);
  EXPECT_FLOAT_EQ(n.detectedEnd, 1.0f + 30.0f / 128.0f);

  // All silent: one frame kept, every harmonic dropped.
  TLNoteAnalysis* quiet = song_test::MakeEmptyAnalysis(20, {1, 1});
  AddAnalysedNote(300, quiet);
  TLTrimSilentHarmonics(0);
  EXPECT_EQ(quiet->harmonicCount, 0);
  EXPECT_EQ(quiet->endFrame, 1);
}

}  // namespace

namespace {

class NoteDetuningTest : public song_test::AnalysedTrackTest {
 protected:
  // Adds a note whose part 0 is marked `pitch` and measured `cents` off it.
  static void AddDetuned(int frame, int pitch, double cents) {
    AddNote(0, frame / 128.0f, (frame + 20) / 128.0f, 0);
    TLNote& n = g_TLTracks[0].lists[0].notes[g_TLTracks[0].lists[0].count - 1];
    n.partCount = 1;
    n.parts[0].pitch = static_cast<float>(pitch);
    n.parts[0].frequency = static_cast<float>(440.0 * std::exp2((pitch - 69 + cents / 100.0) / 12.0));
  }
  static float PitchOf(uint32_t k) { return g_TLTracks[0].lists[0].notes[k].parts[0].pitch; }
};

TEST_F(NoteDetuningTest, NotesOnTheMinoritySideMoveToTheMajoritySide) {
  struct Case {
    const char* name;
    std::vector<double> cents;  // the last note is the edited one
    uint8_t option;
    float expectedLast;  // marked pitch 60 before
    bool checked;
  } cases[] = {
      // Most notes about 45 cents flat: the one marked 45 cents sharp goes up a semitone.
      {"flat track", {-45, -45, -40, -45, 45}, 0x10, 61.0f, true},
      {"sharp track", {45, 45, 40, 45, -45}, 0x10, 59.0f, true},
      // A note on the majority side stays.
      {"same side", {-45, -45, -40, -45, -45}, 0x10, 60.0f, true},
      // An in-tune track is left alone.
      {"in tune", {0, 5, -5, 0, 45}, 0x10, 60.0f, false},
      // Three notes are too few.
      {"three notes", {-45, -45, 45}, 0x10, 60.0f, false},
      // Without the track option nothing happens.
      {"option off", {-45, -45, -40, -45, 45}, 0x00, 60.0f, false},
  };
  for (const Case& c : cases) {
    TLResetSongForTests();
    AddTracks(1);
    g_TLTracks[0].framePeriod = song_test::kTestFramePeriod;
    g_TLTracks[0].flags = c.option;
    for (size_t i = 0; i < c.cents.size(); ++i) AddDetuned(static_cast<int>(i) * 30, 60, c.cents[i]);
    const uint32_t last = static_cast<uint32_t>(c.cents.size() - 1);
    TLAdjustNoteDetuning(0, static_cast<int32_t>(last));
    EXPECT_EQ(PitchOf(last), c.expectedLast) << c.name;
    EXPECT_EQ((g_TLTracks[0].lists[0].notes[last].flagWord & 1) != 0, c.checked) << c.name;
    EXPECT_EQ(PitchOf(0), 60.0f) << c.name;
  }
}

}  // namespace

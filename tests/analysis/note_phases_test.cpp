// Phase alignment, the expansion of stretched notes, the effect-applied working copy, the onset
// level, the sine table and the pan gains.
#include "analysis/notes/note_phases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/analysis_globals.h"
#include "analysis/notes/note_measures.h"
#include "song/analysis_fixtures.h"
#include "song/note_effects.h"
#include "song/note_selections.h"
#include "song/unit_conversion.h"

namespace {

using song_test::AmplitudeAt;
using song_test::AnalysedTrackTest;
using song_test::AnalysisHolder;
using song_test::FrequencyAt;
using song_test::kTestFramePeriod;
using song_test::MakeSteadyAnalysis;
using song_test::PhaseAt;

constexpr double kTwoPi = 2.0 * M_PI;

struct Pair {
  float left;
  float right;
};
Pair Phases(const TLNoteAnalysis* a, int h, int j, int frame) {
  Pair p{};
  TLUnpackPhasePair(PhaseAt(a, h, j, frame), &p.left, &p.right);
  return p;
}
double Turn(double radians) { return std::fmod(std::fmod(radians, kTwoPi) + kTwoPi, kTwoPi); }
uint32_t Packed(double left, double right) {
  uint32_t word = 0;
  TLPackPhasePair(&word, left, right);
  return word;
}

class NotePhasesTest : public AnalysedTrackTest {};

TEST_F(NotePhasesTest, AlignedPhasesStartAtZeroAndAdvanceAtTheLastFrequency) {
  AnalysisHolder a(MakeSteadyAnalysis(8, 2, 100.0f, 1000));
  a.a->flags |= kTLAnalysisRealignPhases;
  a.a->harmonics[0]->frequencies[3] = 0.0f;  // frame 3 has no frequency: frame 4 still advances
  TLAlignNotePhases(a.a, -1, 0, kTestFramePeriod);
  EXPECT_EQ(a.a->flags & kTLAnalysisRealignPhases, 0);
  for (int h = 0; h < 2; ++h) {
    const double step = kTwoPi * 100.0 * (h + 1) * kTestFramePeriod;
    for (int f = 0; f < 8; ++f) {
      const Pair p = Phases(a.a, h, 0, f);
      EXPECT_NEAR(p.left, Turn(step * f), 2e-4) << h << " " << f;
      EXPECT_EQ(p.left, p.right);
    }
  }
  // A percussive analysis keeps its phases.
  AnalysisHolder drum(MakeSteadyAnalysis(4, 1, 100.0f, 1000, kTLAnalysisPercussive));
  drum.a->harmonics[0]->phases[2] = 1234;
  TLAlignNotePhases(drum.a, -1, 0, kTestFramePeriod);
  EXPECT_EQ(drum.a->harmonics[0]->phases[2], 1234u);
}

TEST_F(NotePhasesTest, MeasuredStartSkipsTheFirstFrameOfAShortNote) {
  // Carried back to frame 0, the measured phases of frames 0, 1 and 2 are 1.2, 1.0 and 1.4. Over
  // frames 0..2 the best agreement is 1.2; a 3-frame note measures from frame 1 on, where the
  // first of two equally good candidates, 1.0, wins.
  AnalysisHolder a(MakeSteadyAnalysis(3, 1, 100.0f, 1000));
  const double step = kTwoPi * 100.0 * kTestFramePeriod;
  const double carried[3] = {1.2, 1.0, 1.4};
  for (int f = 0; f < 3; ++f) {
    a.a->harmonics[0]->phases[f] = Packed(carried[f] + step * f, carried[f] + 0.5 + step * f);
  }
  TLAlignNotePhases(a.a, -1, 1, kTestFramePeriod);
  EXPECT_NEAR(Phases(a.a, 0, 0, 0).left, 1.0, 2e-3);
  EXPECT_NEAR(Phases(a.a, 0, 0, 0).right, 1.5, 2e-3);
  EXPECT_NEAR(Phases(a.a, 0, 0, 2).left, Turn(1.0 + 2 * step), 2e-3);
}

TEST_F(NotePhasesTest, OnlyNotesStretchedBeyondOneAndAHalfAreExpanded) {
  InitNoteSelections();
  struct Case {
    float stretch;
    int frames;
  } cases[] = {{1.4f, 10}, {2.6f, 30}};
  std::vector<uint32_t> notes;
  for (const Case& c : cases) {
    TLNoteAnalysis* a = MakeSteadyAnalysis(10, 1, 100.0f, 1000);
    for (int f = 0; f < 10; ++f) {
      a->fundamental[f] = 100.0f + 3.0f * f;
      a->detectedFundamental[f] = 200.0f + 3.0f * f;
      a->harmonics[0]->frequencies[f] = a->fundamental[f];
      a->harmonics[0]->amplitudes[f] = static_cast<uint16_t>(1000 + 30 * f);
    }
    a->harmonics[0]->amplitudes[5] = 0;  // a silent frame: frame 4's value is held up to it
    const uint32_t index = AddAnalysedNote(static_cast<int>(notes.size()) * 100, a);
    TLNote& note = NoteAt(0, index);
    note.end = note.start + static_cast<float>(10 * kTestFramePeriod * c.stretch);
    notes.push_back(index);
  }
  SelectOnly(notes);
  TLExpandStretchedNotes();
  for (size_t i = 0; i < notes.size(); ++i) {
    const TLNoteAnalysis* a = NoteAnalysis(notes[i]);
    ASSERT_EQ(a->endFrame - a->firstFrame, cases[i].frames) << cases[i].stretch;
    const TLNote& note = NoteAt(0, notes[i]);
    EXPECT_NEAR(note.detectedEnd - note.detectedStart, cases[i].frames * kTestFramePeriod, 1e-6);
  }
  const TLNoteAnalysis* a = NoteAnalysis(notes[1]);
  const float expectedFundamental[] = {100, 101, 102, 103, 104, 105};
  for (int f = 0; f < 6; ++f) EXPECT_FLOAT_EQ(a->fundamental[f], expectedFundamental[f]) << f;
  EXPECT_FLOAT_EQ(a->fundamental[29], 127.0f);  // the last old frame is held
  EXPECT_FLOAT_EQ(a->detectedFundamental[4], 204.0f);
  EXPECT_FLOAT_EQ(FrequencyAt(a, 0, 0, 4), 104.0f);
  EXPECT_EQ(AmplitudeAt(a, 0, 0, 4), 1040);
  for (int f = 12; f < 15; ++f) EXPECT_EQ(AmplitudeAt(a, 0, 0, f), 1120) << f;
  EXPECT_EQ(AmplitudeAt(a, 0, 0, 15), 0);
  EXPECT_EQ(PhaseAt(a, 0, 0, 0), 0u);
  EXPECT_NE(PhaseAt(a, 0, 0, 1), 0u);
}

TEST_F(NotePhasesTest, DetectedSeriesReceivesTheFundamentals) {
  TLNoteAnalysis* a = MakeSteadyAnalysis(4, 1, 300.0f, 1000);
  a->detectedFundamental[2] = 111.0f;
  AddAnalysedNote(0, a);
  TLCopyFundamentalToDetected(-1);
  for (int f = 0; f < 4; ++f) EXPECT_EQ(a->detectedFundamental[f], 300.0f);
  EXPECT_FLOAT_EQ(TLSetDetectedFundamental(a, 9, 5.0f), 5.0f);  // outside: nothing stored
  EXPECT_EQ(a->detectedFundamental[3], 300.0f);
}

// ---- The effect-applied copy --------------------------------------------------------------------

struct Copy {
  TLNoteAnalysis* a = nullptr;
  ~Copy() {
    if (a != nullptr) {
      TLReleaseNoteAnalysis(a);
      delete a;
    }
  }
};

TEST_F(NotePhasesTest, EffectCopyByMode) {
  Copy none;
  EXPECT_FALSE(TLApplyNoteEffects(nullptr, &none.a, 0, 0.0f, 0.0f, false, false, 0, nullptr, 0));
  EXPECT_EQ(none.a, nullptr);

  // 8000 Hz: harmonic 3 lies above half the playback rate; a pending 6 dB raise.
  AnalysisHolder a(MakeSteadyAnalysis(4, 3, 8000.0f, 1000));
  for (int h = 1; h < 3; ++h) {
    for (int f = 0; f < 4; ++f) a.a->harmonics[h]->amplitudes[f] = 500;
  }
  ASSERT_TRUE(TLAddNoteEffect(a.a, kTLEffectVolume, 1, 6.0f, 0.0f));
  struct Case {
    uint8_t mode;
    int harmonic1;
    int harmonic3;
  } cases[] = {{kTLEffectsForSynthesis, 1995, 0},
               {kTLEffectsForDrawing, 1995, 998},
               {kTLEffectsForMeasuring, 1000, 500},
               {kTLEffectsForTraining, 1000, 500}};
  for (const Case& c : cases) {
    Copy copy;
    ASSERT_TRUE(
        TLApplyNoteEffects(a.a, &copy.a, c.mode, kTestFramePeriod, 0.0f, false, false, -1, nullptr, 0));
    EXPECT_NEAR(AmplitudeAt(copy.a, 0, 0, 1), c.harmonic1, 1) << int(c.mode);
    EXPECT_NEAR(AmplitudeAt(copy.a, 2, 0, 1), c.harmonic3, 1) << int(c.mode);
    EXPECT_NE(copy.a, a.a);
  }
  EXPECT_EQ(AmplitudeAt(a.a, 0, 0, 1), 1000);  // the source is untouched

  // In place: the source takes the effects and the copy keeps it as it was.
  Copy before;
  ASSERT_TRUE(TLApplyNoteEffects(a.a, &before.a, kTLEffectsForDrawing, kTestFramePeriod, 0.0f, true, false, 0,
                                 nullptr, 0));
  EXPECT_NEAR(AmplitudeAt(a.a, 0, 0, 1), 1995, 1);
  EXPECT_EQ(AmplitudeAt(before.a, 0, 0, 1), 1000);
}

// A copy whose pitch effects moved its frequencies has its phases re-derived only when the caller
// asks, through the flag that then tells it so; a volume change alone is no pitch change.
TEST_F(NotePhasesTest, PitchEffectsRephaseTheCopyWhenTheFlagIsGiven) {
  struct Case {
    const char* name;
    uint8_t effect;
    bool withFlag;
    bool rephased;
  } cases[] = {{"glide, flag", kTLEffectSlide, true, true},
               {"glide, no flag", kTLEffectSlide, false, false},
               {"volume, flag", kTLEffectVolume, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisHolder a(MakeSteadyAnalysis(16, 2, 220.0f, 1000));
    ASSERT_TRUE(TLAddNoteEffect(a.a, c.effect, 1, 12.0f, 0.0f));
    bool flag = false;
    Copy copy;
    ASSERT_TRUE(TLApplyNoteEffects(a.a, &copy.a, kTLEffectsForDrawing, kTestFramePeriod, 0.0f, false, false,
                                   -1, c.withFlag ? &flag : nullptr, 0));
    EXPECT_EQ(flag, c.rephased);
    int changedFrames = 0;
    for (int f = 0; f < 16; ++f) changedFrames += PhaseAt(copy.a, 0, 0, f) != PhaseAt(a.a, 0, 0, f) ? 1 : 0;
    EXPECT_EQ(changedFrames > 0, c.rephased);
  }
}

TEST_F(NotePhasesTest, DoublingShiftsByTheModesIntervalWithinThePianoRange) {
  struct Case {
    uint16_t flags;  // bit 0 and bits 8-9 give the mode
    float pitch;
    float expectedPitch;
    int expectedLevel;
  } cases[] = {
      {0x0300, 60.0f, 72.0f, 900},     // 3: an octave up at 0.9
      {0x0300, 100.0f, 100.0f, 1000},  // 112 is beyond 108: unshifted
      {0x0101, 60.0f, 48.0f, 1000},    // 5: an octave down at 1.0
      {0x0100, 60.0f, 64.0f, 700},     // 1: a major third up at 0.7
      {0x0000, 60.0f, 60.0f, 900},     // 0: unshifted at 0.9
  };
  for (const Case& c : cases) {
    AnalysisHolder a(MakeSteadyAnalysis(4, 2, PitchToFrequency(c.pitch, 440.0), 1000));
    a.a->flags |= c.flags;
    Copy copy;
    ASSERT_TRUE(TLApplyNoteEffects(a.a, &copy.a, kTLEffectsForDrawing, kTestFramePeriod, 0.0f, false, true,
                                   -1, nullptr, 0));
    EXPECT_NEAR(FrequencyToPitch(copy.a->fundamental[2], 440.0), c.expectedPitch, 1e-3) << c.flags;
    EXPECT_NEAR(FrequencyToPitch(FrequencyAt(copy.a, 1, 0, 2) / 2.0, 440.0), c.expectedPitch, 1e-3)
        << c.flags;
    EXPECT_EQ(AmplitudeAt(copy.a, 0, 0, 2), c.expectedLevel) << c.flags;
  }
  // A percussive analysis is never doubled.
  AnalysisHolder drum(MakeSteadyAnalysis(4, 1, 261.63f, 1000, kTLAnalysisPercussive | 0x0300));
  Copy copy;
  ASSERT_TRUE(TLApplyNoteEffects(drum.a, &copy.a, kTLEffectsForDrawing, kTestFramePeriod, 0.0f, false, true,
                                 -1, nullptr, 0));
  EXPECT_FLOAT_EQ(copy.a->fundamental[0], 261.63f);
}

TEST_F(NotePhasesTest, PitchEditedNotesAreRemappedForSynthesisOnly) {
  // Detected at 440 Hz, moved down to 220 Hz: the synthesis copy re-maps the harmonics (over the
  // whole series) and scales the inharmonicity by (220 / 440)^2.
  AnalysisHolder a(MakeSteadyAnalysis(6, 4, 220.0f, 1000));
  for (int f = 0; f < 6; ++f) a.a->detectedFundamental[f] = 440.0f;
  a.a->inharmonicity = 0.0008f;
  struct Case {
    uint8_t mode;
    int32_t remap;
    bool remapped;
  } cases[] = {{kTLEffectsForSynthesis, 0, true},
               {kTLEffectsForSynthesis, -1, false},
               {kTLEffectsForDrawing, 0, false}};
  for (const Case& c : cases) {
    Copy copy;
    ASSERT_TRUE(
        TLApplyNoteEffects(a.a, &copy.a, c.mode, kTestFramePeriod, 0.0f, false, false, c.remap, nullptr, 0));
    EXPECT_EQ(copy.a->harmonicCount, c.remapped ? kTLMaxHarmonics : 4) << int(c.mode) << c.remap;
    EXPECT_FLOAT_EQ(copy.a->inharmonicity, c.remapped ? 0.0002f : 0.0008f) << int(c.mode) << c.remap;
  }
}

// ---- Onset level, sine table, pan gains ------------------------------------------------------------

TEST_F(NotePhasesTest, OnsetLevelIsTheLoudestFrameOfTheFirstTwoThirds) {
  AnalysisHolder a(MakeSteadyAnalysis(60, 3, 200.0f, 100));
  a.a->harmonics[0]->amplitudes[30] = 900;   // inside frames 0..39
  a.a->harmonics[0]->amplitudes[45] = 5000;  // beyond them
  for (int f = 0; f < 60; ++f) a.a->harmonics[2]->amplitudes[f] = 50;
  a.a->harmonics[2]->amplitudes[10] = 700;
  const uint8_t third[3] = {0, 0, 1};
  EXPECT_FLOAT_EQ(TLMeasureOnsetLevel(a.a, -1, -1, nullptr), 950.0f);
  EXPECT_FLOAT_EQ(TLMeasureOnsetLevel(a.a, -1, -1, third), 700.0f);
  EXPECT_FLOAT_EQ(TLMeasureOnsetLevel(a.a, 30, 90, nullptr), 5050.0f);  // the end is clamped
  EXPECT_FLOAT_EQ(TLMeasureOnsetLevel(a.a, 40, 40, nullptr), 0.0f);
  EXPECT_FLOAT_EQ(TLMeasureOnsetLevel(nullptr, -1, -1, nullptr), 0.0f);
}

TEST(SynthesisTablesTest, SineTableAndPanGains) {
  TLBuildSineTable();
  ASSERT_EQ(g_TLSineTable.size(), static_cast<size_t>(kTLSineTableSize));
  EXPECT_DOUBLE_EQ(g_TLSineTable[8191], std::sin(8191.5 * kTwoPi / 32768.0));
  EXPECT_NEAR(g_TLSineTable[0], std::sin(0.5 / 5215.189175235227), 1e-15);
  TLFreeSineTable();
  EXPECT_TRUE(g_TLSineTable.empty());
  TLBuildSineTable();  // the analysis reads it too

  struct Case {
    int16_t pan;
    int32_t channels;
    float left;
    float right;
  } cases[] = {{-32767, 2, 2.0f, 0.0f}, {0, 2, 1.0f, 1.0f}, {32767, 2, 0.0f, 2.0f}, {16383, 2, 0.5f, 1.5f}};
  for (const Case& c : cases) {
    float gains[2] = {-1.0f, -1.0f};
    TLPanGains(gains, c.pan, c.channels);
    EXPECT_NEAR(gains[0], c.left, 1e-4) << c.pan;
    EXPECT_NEAR(gains[1], c.right, 1e-4) << c.pan;
  }
  float mono[2] = {-1.0f, -1.0f};
  TLPanGains(mono, -32767, 1);
  EXPECT_EQ(mono[0], 1.0f);
}

}  // namespace

// Note analyses: ids, layout, readers, resize, clone, cut, join and the phase-pair packing.
#include "song/note_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/test_support.h"
#include "song/analysis_fixtures.h"
#include "song/song_globals.h"
#include "song/time_base.h"

namespace {

// Builds note analyses whose values encode their harmonic, component and frame, runs one song
// function on each, then checks the result against those tags. A value that was moved, lost or
// read from the wrong slot therefore shows where it came from. Most tests keep their record in a
// holder, change it in place and read it back through the readers or straight from the arrays.
// Frames given to readers and setters are absolute, while the arrays and the tags count from 0 at
// the analysis' first frame. The forced allocation failure, the id counter and the extra join
// frames are shared state that tests set before the call they affect.
constexpr double kPi = 3.14159265358979323846;

// A filled analysis whose every value tells where it came from (the tagged analysis of
// analysis_fixtures.h), moved to start at frame `first`.
using song_test::AnalysisHolder;
// The arguments are harmonic, component and frame, each from 0, with the frame relative to the
// start of the analysis.
constexpr auto Amp = song_test::TagAmp;
constexpr auto Phase = song_test::TagPhase;
constexpr auto Freq = song_test::TagFreq;

// Only the two frame limits change; the arrays still begin at element 0. With `first` 10, absolute
// frame 11 therefore reads the values tagged with frame 1.
TLNoteAnalysis* MakeAnalysis(int first, int frames, const std::vector<uint8_t>& counts, uint16_t flags = 0) {
  TLNoteAnalysis* a = song_test::MakeTaggedAnalysis(frames, counts, flags);
  a->firstFrame = first;
  a->endFrame = first + frames;
  return a;
}

// The state an analysis must be in after a failed allocation, or after a join has emptied it:
// seven array pointers null, no harmonics counted and no harmonic record reachable. The count
// matters as much as the pointers, since a count left over would send a reader into blocks that no
// longer exist.
bool HasNoArrays(const TLNoteAnalysis* a) {
  return a->fundamental == nullptr && a->detectedFundamental == nullptr && a->pan == nullptr &&
         a->harmonicBlock == nullptr && a->amplitudeBlock == nullptr && a->phaseBlock == nullptr &&
         a->frequencyBlock == nullptr && a->harmonicCount == 0 && a->harmonics[0] == nullptr;
}

// Tests here write process-wide values such as g_TLNextAnalysisId and g_TLExtraFrames, so the
// engine is reset on both sides of each test.
class NoteAnalysisTest : public testing::Test {
 protected:
  void SetUp() override { melo_test::ResetEngine(); }
  void TearDown() override { melo_test::ResetEngine(); }
};

// Each row gives the stored counter and the next two ids. Zero and -7 both restart at 1, and
// INT32_MAX is still handed out but is followed by 1 instead of overflowing to a negative id.
TEST_F(NoteAnalysisTest, IdsAreNeverZeroOrNegative) {
  struct Case {
    int32_t counter;
    int32_t first;
    int32_t second;
  };
  // A counter reset to 0 (project open) or damaged must not hand out 0, which ends undo id lists.
  const Case cases[] = {{1, 1, 2}, {0, 1, 2}, {-7, 1, 2}, {41, 41, 42}, {INT32_MAX, INT32_MAX, 1}};
  // The id is taken twice because the first call alone would not show that a repaired or wrapped
  // counter goes on counting from the right place.
  for (const Case& c : cases) {
    g_TLNextAnalysisId.store(c.counter);
    EXPECT_EQ(TLTakeAnalysisId(), c.first) << c.counter;
    EXPECT_EQ(TLTakeAnalysisId(), c.second) << c.counter;
  }
}

// A harmonic's slice starts after all components of the harmonics before it, each component taking
// one value per frame. With counts 2, 1, 3 and 4 frames the slices start at elements 0, 8 and 12,
// in the amplitude, phase and frequency blocks alike.
TEST_F(NoteAnalysisTest, AllocationLaysComponentsOutHarmonicAfterHarmonic) {
  AnalysisHolder held;
  held.a = MakeAnalysis(0, 4, {2, 1, 3});
  TLNoteAnalysis* a = held.a;
  EXPECT_EQ(a->harmonics[0]->amplitudes, a->amplitudeBlock);
  EXPECT_EQ(a->harmonics[1]->amplitudes, a->amplitudeBlock + 2 * 4);
  EXPECT_EQ(a->harmonics[2]->amplitudes, a->amplitudeBlock + 3 * 4);
  EXPECT_EQ(a->harmonics[2]->phases, a->phaseBlock + 3 * 4);
  EXPECT_EQ(a->harmonics[2]->frequencies, a->frequencyBlock + 3 * 4);
  EXPECT_EQ(a->harmonics[3], nullptr);

  // A percussive analysis keeps one fundamental and one frequency per component.
  AnalysisHolder drum;
  // Frequencies take one element per component here, so harmonic 1 starts at element 2 and not at
  // 2 * 5. Reading frame 4 must return the single value tagged with frame 0, and an index by frame
  // would leave the block.
  drum.a = MakeAnalysis(0, 5, {2, 2}, kTLAnalysisPercussive);
  EXPECT_EQ(drum.a->harmonics[1]->frequencies, drum.a->frequencyBlock + 2);
  EXPECT_FLOAT_EQ(TLGetHarmonicFrequency(drum.a, 1, 4, 1), Freq(1, 1, 0));
  EXPECT_FLOAT_EQ(TLGetDetectedFundamental(drum.a, 3), 200.0f);
}

TEST_F(NoteAnalysisTest, FailedAllocationLeavesNoArrays) {
  // Each pass lets one more allocation succeed before the failure, so every array in turn is the
  // one that cannot be made. Whatever was allocated before it must be released and its pointer
  // cleared.
  for (int32_t okBefore = 0; okBefore < 7; ++okBefore) {
    TLNoteAnalysis a{};
    a.endFrame = 8;
    TLSetAnalysisAllocFailAfter(okBefore);
    EXPECT_FALSE(TLAllocNoteAnalysis(&a, -1, 3, nullptr)) << okBefore;
    EXPECT_TRUE(HasNoArrays(&a)) << okBefore;
  }
  // Turns the forced failure off, so that the two refusals below can only come from their
  // arguments.
  TLSetAnalysisAllocFailAfter(-1);
  TLNoteAnalysis a{};
  EXPECT_FALSE(TLAllocNoteAnalysis(&a, -2, 3, nullptr));  // negative frame count refused
  EXPECT_FALSE(TLAllocNoteAnalysis(&a, 4, 49, nullptr));  // more than 48 harmonics refused
  EXPECT_TRUE(HasNoArrays(&a));
}

// Levels, pan and fundamentals clamp the frame to the analysis, whereas phases answer 0 outside
// it. A harmonic or component beyond its count reads 0 in each case tried, and component -1 asks
// for the sum of a harmonic's levels.
TEST_F(NoteAnalysisTest, ReadersClampFramesAndRefuseOutsideCounts) {
  AnalysisHolder held;
  held.a = MakeAnalysis(10, 4, {2, 1});
  const TLNoteAnalysis* a = held.a;
  EXPECT_FLOAT_EQ(TLGetHarmonicLevel(a, 0, 11, 1), Amp(0, 1, 1));
  EXPECT_FLOAT_EQ(TLGetHarmonicLevel(a, 0, 2, 0), Amp(0, 0, 0));   // before first: clamped
  EXPECT_FLOAT_EQ(TLGetHarmonicLevel(a, 0, 99, 0), Amp(0, 0, 3));  // after end: clamped
  EXPECT_FLOAT_EQ(TLGetHarmonicLevel(a, 0, 12, -1), Amp(0, 0, 2) + Amp(0, 1, 2));
  EXPECT_FLOAT_EQ(TLGetHarmonicLevel(a, 1, 12, 1), 0.0f);  // component beyond count
  EXPECT_FLOAT_EQ(TLGetHarmonicLevel(a, 2, 12, 0), 0.0f);  // harmonic beyond count
  EXPECT_FLOAT_EQ(TLGetHarmonicLevel(nullptr, 0, 12, 0), 0.0f);
  EXPECT_EQ(TLGetHarmonicPhases(a, 1, 13, 0), Phase(1, 0, 3));
  EXPECT_EQ(TLGetHarmonicPhases(a, 1, 14, 0), 0u);  // phases are not clamped
  EXPECT_EQ(TLGetHarmonicPhases(a, 1, 9, 0), 0u);
  // Frame 50 clamps to the last frame, index 3, whose pan is 10 * 3.
  EXPECT_EQ(TLGetNoteFramePan(a, 50), 30);
  EXPECT_FLOAT_EQ(TLGetDetectedFundamental(a, 0), 200.0f);

  // Component -1: the ideal partial from the fundamental, stretched by the inharmonicity.
  held.a->inharmonicity = 0.01f;
  // Harmonic index 1 has number k = 2, so the stretch term k^2 - 1 is 3. The fundamental at
  // absolute frame 11 is 101, which gives 202 * 1.03 = 208.06.
  EXPECT_FLOAT_EQ(TLGetHarmonicFrequency(a, 1, 11, -1), 2.0f * 101.0f * (1.0f + 0.01f * 3.0f));
  held.a->inharmonicity = 0.0f;
  EXPECT_FLOAT_EQ(TLGetHarmonicFrequency(a, 1, 11, -1), 202.0f);
  held.a->harmonics[1]->number = 0;  // no harmonic number: component 0's own frequency
  EXPECT_FLOAT_EQ(TLGetHarmonicFrequency(a, 1, 11, -1), Freq(1, 0, 1));

  // An analysis without frames reads 0 everywhere.
  AnalysisHolder empty;
  // With no frames, clamping has no valid frame to land on, so the readers must answer 0 before
  // they index an array, even though a harmonic is counted.
  empty.a = MakeAnalysis(5, 0, {1});
  EXPECT_FLOAT_EQ(TLGetHarmonicLevel(empty.a, 0, 5, 0), 0.0f);
  EXPECT_FLOAT_EQ(TLGetHarmonicFrequency(empty.a, 0, 5, -1), 0.0f);
  EXPECT_EQ(TLGetNoteFramePan(empty.a, 5), 0);
  EXPECT_FLOAT_EQ(TLSumHarmonicLevels(empty.a, 5, -1, 0, 0, nullptr), 0.0f);
}

// The setter returns the rounded and clamped value even when it stores nothing, so the return
// value does not tell whether the write took place. That is why each row also names a place to
// read back. The 2.5 row pins halves to round up to 3, where rounding to even would give 2.
TEST_F(NoteAnalysisTest, LevelAndPhaseSettersRoundClampAndStayInside) {
  AnalysisHolder held;
  held.a = MakeAnalysis(10, 4, {2, 1});
  TLNoteAnalysis* a = held.a;
  struct Case {
    int harmonic;
    int frame;
    int component;
    float value;
    float returned;
    int readHarmonic;  // where the result is read (component 0 of harmonic 1 for refusals)
    int readFrame;
    int readComponent;
    int stored;
  } cases[] = {
      {0, 11, 1, 70000.0f, 65535.0f, 0, 11, 1, 65535},
      {0, 11, 1, -3.0f, 0.0f, 0, 11, 1, 0},
      {0, 11, 1, 1.4f, 1.0f, 0, 11, 1, 1},
      {0, 11, 1, 2.5f, 3.0f, 0, 11, 1, 3},
      {1, 12, 1, 7.0f, 7.0f, 1, 12, 0, Amp(1, 0, 2)},  // component beyond the count
      {2, 12, 0, 7.0f, 7.0f, 1, 12, 0, Amp(1, 0, 2)},  // harmonic beyond the count
      {1, 14, 0, 7.0f, 7.0f, 1, 13, 0, Amp(1, 0, 3)},  // frame after the end
  };
  // For the refused writes the read goes to a valid slot of harmonic 1, which must still hold its
  // tag; a write that slipped past the bounds check could land in a neighbouring value.
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(TLSetHarmonicLevel(a, c.harmonic, c.frame, c.component, c.value), c.returned) << c.value;
    EXPECT_FLOAT_EQ(TLGetHarmonicLevel(a, c.readHarmonic, c.readFrame, c.readComponent),
                    static_cast<float>(c.stored))
        << c.value;
  }
  // Component -1 writes 40 to both components of harmonic 0, hence the sum of 80 when read back.
  TLSetHarmonicLevel(a, 0, 12, -1, 40.0f);  // every component
  EXPECT_FLOAT_EQ(TLGetHarmonicLevel(a, 0, 12, -1), 80.0f);
  EXPECT_FLOAT_EQ(TLSetHarmonicLevel(nullptr, 0, 0, 0, 5.0f), 5.0f);

  // Frame 13 is the last one. The two writes after it aim one frame and one component too far, and
  // neither may replace the stored word.
  TLSetHarmonicPhases(a, 1, 13, 0xABCD, 0);
  EXPECT_EQ(TLGetHarmonicPhases(a, 1, 13, 0), 0xABCDu);
  TLSetHarmonicPhases(a, 1, 14, 0x1111, 0);  // after the end
  TLSetHarmonicPhases(a, 1, 13, 0x1111, 1);  // component beyond count
  EXPECT_EQ(TLGetHarmonicPhases(a, 1, 13, 0), 0xABCDu);
}

// The arguments after the frame are the component (-1 for all), the first harmonic, the end
// harmonic (exclusive) and an optional array for each harmonic's share. An end of 0 takes all
// harmonics, as the first call shows.
TEST_F(NoteAnalysisTest, SumHarmonicLevelsOverRangesAndComponents) {
  AnalysisHolder held;
  held.a = MakeAnalysis(0, 3, {2, 1, 2});
  const int f = 1;
  // Sized for the largest harmonic count because shares are stored by harmonic index.
  float shares[kTLMaxHarmonics] = {};
  const float all = TLSumHarmonicLevels(held.a, f, -1, 0, 0, shares);
  EXPECT_FLOAT_EQ(all, Amp(0, 0, f) + Amp(0, 1, f) + Amp(1, 0, f) + Amp(2, 0, f) + Amp(2, 1, f));
  EXPECT_FLOAT_EQ(shares[1], Amp(1, 0, f));
  EXPECT_FLOAT_EQ(shares[2], Amp(2, 0, f) + Amp(2, 1, f));
  // Component 1 only exists in harmonics 0 and 2.
  EXPECT_FLOAT_EQ(TLSumHarmonicLevels(held.a, f, 1, 0, 0, nullptr), Amp(0, 1, f) + Amp(2, 1, f));
  // [1, 2) and an end beyond the count (= all from the first).
  EXPECT_FLOAT_EQ(TLSumHarmonicLevels(held.a, f, 0, 1, 2, nullptr), Amp(1, 0, f));
  EXPECT_FLOAT_EQ(TLSumHarmonicLevels(held.a, f, 0, 1, 40, nullptr), Amp(1, 0, f) + Amp(2, 0, f));
  EXPECT_FLOAT_EQ(TLSumHarmonicLevels(nullptr, f, -1, 0, 0, nullptr), 0.0f);
}

// Component counts must move down together with the harmonics. From counts 1, 3, 1, removing
// harmonic 0 has to leave 3, 1. If the counts stayed in place, the new harmonic 0 would count one
// component and its component 2 would read 0.
TEST_F(NoteAnalysisTest, RemoveHarmonicKeepsEachHarmonicsComponentCount) {
  AnalysisHolder held;
  held.a = MakeAnalysis(0, 2, {1, 3, 1});
  TLRemoveHarmonic(held.a, 0);
  ASSERT_EQ(held.a->harmonicCount, 2);
  EXPECT_EQ(held.a->componentCounts[0], 3);
  EXPECT_EQ(held.a->componentCounts[1], 1);
  EXPECT_FLOAT_EQ(TLGetHarmonicLevel(held.a, 0, 1, 2), Amp(1, 2, 1));
  EXPECT_FLOAT_EQ(TLGetHarmonicLevel(held.a, 1, 1, 1), 0.0f);  // harmonic 2 had one component
  TLRemoveHarmonic(held.a, 5);                                 // outside: nothing
  EXPECT_EQ(held.a->harmonicCount, 2);
}

// Each row changes the frame count, the harmonic count or the component counts of a 4-frame
// analysis with counts 2 and 1. A frame count of -1, a harmonic count of 0xFF and null counts each
// mean that this dimension stays as it is.
TEST_F(NoteAnalysisTest, ResizeKeepsWhatRemainsAndZeroesWhatIsNew) {
  struct Case {
    const char* name;
    int newFrames;
    int newHarmonics;
    std::vector<uint8_t> counts;  // empty: keep
  };
  const Case cases[] = {
      {"more frames", 6, 0xFF, {}},
      {"fewer frames", 2, 0xFF, {}},
      {"more harmonics", -1, 4, {2, 1, 2, 2}},
      {"fewer harmonics", -1, 1, {}},
      {"more components", -1, 0xFF, {3, 2}},
      {"fewer components", 3, 0xFF, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisHolder held;
    held.a = MakeAnalysis(0, 4, {2, 1});
    uint8_t counts[kTLMaxHarmonics] = {};
    std::copy(c.counts.begin(), c.counts.end(), counts);
    // The last argument is the frame period. With 0.0, added components are expected to hold zero
    // frequencies and phases; a positive period makes them continue a phase, which a later test
    // covers.
    ASSERT_TRUE(
        TLResizeNoteAnalysis(held.a, c.newFrames, c.newHarmonics, c.counts.empty() ? nullptr : counts, 0.0));
    TLNoteAnalysis* a = held.a;
    const int n = c.newFrames == -1 ? 4 : c.newFrames;
    // Set by the caller here, so that the record's span agrees with the new arrays, such as 6
    // frames in the first row.
    a->endFrame = n;
    const int h = (c.newHarmonics & 0xFF) == 0xFF ? 2 : c.newHarmonics;
    ASSERT_EQ(a->harmonicCount, h);
    const uint8_t oldCounts[2] = {2, 1};
    for (int k = 0; k < h; ++k) {
      EXPECT_EQ(a->harmonics[k]->number, k + 1);
      for (int j = 0; j < a->componentCounts[k]; ++j) {
        for (int f = 0; f < n; ++f) {
          // A value survives only if its harmonic, component and frame all existed before. The
          // arrays are read with the new frame count as stride, so growing from 4 to 6 frames must
          // also move component 1 from element 4 to element 6.
          const bool kept = k < 2 && j < oldCounts[k] && f < 4;
          EXPECT_EQ(a->harmonics[k]->amplitudes[j * n + f], kept ? Amp(k, j, f) : 0) << k << j << f;
          EXPECT_EQ(a->harmonics[k]->phases[j * n + f], kept ? Phase(k, j, f) : 0u) << k << j << f;
          EXPECT_FLOAT_EQ(a->harmonics[k]->frequencies[j * n + f], kept ? Freq(k, j, f) : 0.0f);
        }
      }
    }
    // The fundamental and the pan have one value per frame, whatever the harmonics do, and follow
    // the same rule of keeping old frames and zeroing new ones.
    for (int f = 0; f < n; ++f) {
      EXPECT_FLOAT_EQ(a->fundamental[f], f < 4 ? 100.0f + f : 0.0f);
      EXPECT_EQ(a->pan[f], f < 4 ? 10 * f : 0);
    }
  }
}

// A resize keeps the numbers of the harmonics it keeps: a percussive analysis' band harmonics
// stay 0 (an order of 1, 2, ... would make them a series), also the ones it adds.
TEST_F(NoteAnalysisTest, ResizeKeepsHarmonicNumbers) {
  struct Case {
    const char* name;
    uint16_t flags;
    int newFrames;
    int newHarmonics;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {"percussive, fewer frames", kTLAnalysisPercussive, 2, 0xFF, {0, 0}},
      {"percussive, more harmonics", kTLAnalysisPercussive, -1, 3, {0, 0, 0}},
      {"series, more harmonics", 0, 6, 3, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisHolder held;
    held.a = MakeAnalysis(0, 4, {1, 1}, c.flags);
    // The first two expected numbers are also the input, written before the resize. Only a third
    // entry is a number the resize has to choose: 0 beside band harmonics, 3 in a series.
    for (int k = 0; k < 2; ++k) held.a->harmonics[k]->number = c.expected[k];
    ASSERT_TRUE(TLResizeNoteAnalysis(held.a, c.newFrames, c.newHarmonics, nullptr, 0.0));
    ASSERT_EQ(held.a->harmonicCount, static_cast<int>(c.expected.size()));
    for (size_t k = 0; k < c.expected.size(); ++k)
      EXPECT_EQ(held.a->harmonics[k]->number, c.expected[k]) << k;
  }
}

// With a frame period given, an added component copies the frequency of component 0 and gets a
// phase that runs on from 0 by 2 pi * frequency * period per frame. At 100 Hz and 0.001 s that is
// 0.6283 rad, so frame 1 packs as 6283 on both channels.
TEST_F(NoteAnalysisTest, ResizeContinuesPhasesOfAddedComponents) {
  AnalysisHolder held;
  held.a = MakeAnalysis(0, 4, {2});
  for (int f = 0; f < 4; ++f) held.a->harmonics[0]->frequencies[f] = 100.0f;  // component 0
  uint8_t counts[kTLMaxHarmonics] = {3};
  const double period = 0.001;
  ASSERT_TRUE(TLResizeNoteAnalysis(held.a, -1, 0xFF, counts, period));
  double expected = 0.0;
  for (int f = 0; f < 4; ++f) {
    EXPECT_FLOAT_EQ(TLGetHarmonicFrequency(held.a, 0, f, 2), 100.0f);
    uint32_t want = 0;
    TLPackPhasePair(&want, expected, expected);
    EXPECT_EQ(TLGetHarmonicPhases(held.a, 0, f, 2), want) << f;
    // Advanced after the comparison, because a frame's phase depends on the frequencies of the
    // frames before it and not on its own.
    expected += 2.0 * kPi * 100.0 * period;
  }
  EXPECT_EQ(TLGetHarmonicPhases(held.a, 0, 0, 2), 0u);              // starts at 0, 0
  EXPECT_EQ(TLGetHarmonicPhases(held.a, 0, 2, 1), Phase(0, 1, 2));  // old component untouched

  // A harmonic the resize adds runs at the ideal frequency k f0 (1 + B (k^2 - 1)).
  held.a->inharmonicity = 0.001f;
  // Keeps the three components of harmonic 0 and gives the added harmonic 1 a single one. That
  // harmonic has no component 0 of its own to copy from, so its frequency must come from the
  // fundamental.
  uint8_t withThird[kTLMaxHarmonics] = {3, 1};
  ASSERT_TRUE(TLResizeNoteAnalysis(held.a, -1, 2, withThird, period));
  for (int f = 0; f < 4; ++f) {
    const float ideal = 2.0f * (100.0f + f) * (1.0f + 0.001f * 3.0f);
    EXPECT_FLOAT_EQ(TLGetHarmonicFrequency(held.a, 1, f, 0), ideal) << f;
  }
  uint32_t secondFrame = 0;
  // The step into frame 1 uses frame 0's fundamental of 100, not frame 1's 101. The ideal
  // frequency is 2 * 100 * 1.003 = 200.6 Hz, which makes about 1.2604 rad over one period.
  const double step = 2.0 * kPi * 2.0 * 100.0 * 1.003 * period;
  TLPackPhasePair(&secondFrame, step, step);
  EXPECT_EQ(TLGetHarmonicPhases(held.a, 1, 1, 0), secondFrame);
}

// The failure comes after two successful allocations, when old and new arrays can exist side by
// side. Neither set may remain: the caller keeps the record, but its notes' data are gone, and a
// reader must answer 0 instead of following an old pointer.
TEST_F(NoteAnalysisTest, FailedResizeFreesEverything) {
  AnalysisHolder held;
  held.a = MakeAnalysis(0, 4, {2, 1});
  TLSetAnalysisAllocFailAfter(2);
  EXPECT_FALSE(TLResizeNoteAnalysis(held.a, 8, 0xFF, nullptr, 0.0));
  EXPECT_TRUE(HasNoArrays(held.a));
  EXPECT_FLOAT_EQ(TLGetHarmonicLevel(held.a, 0, 1, 0), 0.0f);
}

// The copy is compared through the readers with absolute frames 3 to 7, so the frame limits have
// to be copied as well as the blocks. The percussive row covers the shorter fundamental and
// frequency arrays, where copying one value per frame would read too far.
TEST_F(NoteAnalysisTest, CloneIsADeepIndependentCopy) {
  struct Case {
    const char* name;
    bool newId;
    uint16_t flags;
  };
  const Case cases[] = {
      {"same id", false, 0}, {"new id", true, 0}, {"percussive", false, kTLAnalysisPercussive}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisHolder source;
    source.a = MakeAnalysis(3, 5, {2, 3}, c.flags);
    source.a->id = 12;
    // Only the row that asks for a new id may take 77 from the counter; the others must carry over
    // 12.
    g_TLNextAnalysisId.store(77);
    source.a->effectCount = 1;
    source.a->effects[0] = {1, 0.5f, 7.0f, 0};
    AnalysisHolder clone;
    ASSERT_TRUE(TLCloneNoteAnalysis(source.a, &clone.a, false, c.newId));
    EXPECT_EQ(clone.a->id, c.newId ? 77 : 12);
    EXPECT_EQ(clone.a->harmonicCount, 2);
    EXPECT_EQ(clone.a->effectCount, 1);
    EXPECT_FLOAT_EQ(clone.a->effects[0].secondAmount, 7.0f);
    EXPECT_NE(clone.a->amplitudeBlock, source.a->amplitudeBlock);
    for (int h = 0; h < 2; ++h) {
      for (int j = 0; j < source.a->componentCounts[h]; ++j) {
        for (int f = 3; f < 8; ++f) {
          EXPECT_FLOAT_EQ(TLGetHarmonicLevel(clone.a, h, f, j), TLGetHarmonicLevel(source.a, h, f, j));
          EXPECT_EQ(TLGetHarmonicPhases(clone.a, h, f, j), TLGetHarmonicPhases(source.a, h, f, j));
          EXPECT_FLOAT_EQ(TLGetHarmonicFrequency(clone.a, h, f, j),
                          TLGetHarmonicFrequency(source.a, h, f, j));
        }
      }
    }
    EXPECT_EQ(TLGetNoteFramePan(clone.a, 7), 40);
    // A write to the clone must not reach the source, which would happen if a harmonic record
    // still pointed into the source's block.
    clone.a->harmonics[0]->amplitudes[0] = 1;
    EXPECT_EQ(source.a->harmonics[0]->amplitudes[0], Amp(0, 0, 0));
    source.Drop();  // the clone owns its own blocks
    EXPECT_FLOAT_EQ(TLGetHarmonicLevel(clone.a, 1, 7, 2), Amp(1, 2, 4));
  }
}

// Harmonics 10 and 11 get two components like their neighbours, and those from 12 on get none. The
// added components are only room to write into, so they read as silent, while the harmonics that
// were there keep their values.
TEST_F(NoteAnalysisTest, CloneExpandsToFortyEightHarmonicsFromNeighbouringCounts) {
  AnalysisHolder source;
  source.a = MakeAnalysis(0, 3, std::vector<uint8_t>(10, 2));
  AnalysisHolder clone;
  ASSERT_TRUE(TLCloneNoteAnalysis(source.a, &clone.a, true, false));
  ASSERT_EQ(clone.a->harmonicCount, 48);
  for (int h = 0; h < 48; ++h) {
    EXPECT_EQ(clone.a->componentCounts[h], h <= 11 ? 2 : 0) << h;
    EXPECT_EQ(clone.a->harmonics[h]->number, h + 1) << h;
  }
  EXPECT_FLOAT_EQ(TLGetHarmonicLevel(clone.a, 9, 2, 1), Amp(9, 1, 2));
  EXPECT_FLOAT_EQ(TLGetHarmonicLevel(clone.a, 10, 2, 1), 0.0f);

  // A percussive source is never expanded.
  AnalysisHolder drum;
  drum.a = MakeAnalysis(0, 3, {1, 1}, kTLAnalysisPercussive);
  AnalysisHolder drumClone;
  ASSERT_TRUE(TLCloneNoteAnalysis(drum.a, &drumClone.a, true, false));
  EXPECT_EQ(drumClone.a->harmonicCount, 2);
}

// A missing source leaves the out pointer as it was. An allocation failure instead leaves a record
// behind that the caller still has to release, which the holder does here.
TEST_F(NoteAnalysisTest, CloneFailuresAndEdges) {
  TLNoteAnalysis* out = nullptr;
  EXPECT_FALSE(TLCloneNoteAnalysis(nullptr, &out, false, false));
  EXPECT_EQ(out, nullptr);

  AnalysisHolder source;
  source.a = MakeAnalysis(0, 3, {2});
  AnalysisHolder clone;
  TLSetAnalysisAllocFailAfter(1);
  EXPECT_FALSE(TLCloneNoteAnalysis(source.a, &clone.a, false, false));
  ASSERT_NE(clone.a, nullptr);  // the record stays at the out pointer, without arrays
  EXPECT_TRUE(HasNoArrays(clone.a));
  TLSetAnalysisAllocFailAfter(-1);

  AnalysisHolder empty;
  empty.a = MakeAnalysis(0, 0, {1, 1}, kTLAnalysisPercussive);
  AnalysisHolder emptyClone;
  ASSERT_TRUE(TLCloneNoteAnalysis(empty.a, &emptyClone.a, false, false));
  EXPECT_EQ(emptyClone.a->endFrame - emptyClone.a->firstFrame, 0);
  // A clone of an analysis without frames still needs a block, since a null block is the mark of a
  // failed allocation.
  EXPECT_NE(emptyClone.a->amplitudeBlock, nullptr);
}

// A cut at the start moves the first frame up and leaves the end, so the remaining sound keeps its
// time. A cut further in keeps the start and pulls the end back: removing frames 12 to 14 of 10 to
// 16 leaves an end of 13 and source frames 0, 1, 5.
TEST_F(NoteAnalysisTest, CutRemovesFramesAndMovesTheRestDown) {
  struct Case {
    const char* name;
    int frame;
    int count;
    int first;
    int end;
    std::vector<int> keptFrames;  // source frame (relative) now at each position
  };
  const Case cases[] = {
      {"at the first frame", 10, 2, 12, 16, {2, 3, 4, 5}},
      {"in the middle", 12, 3, 10, 13, {0, 1, 5}},
      {"past the end clamps", 14, 9, 10, 14, {0, 1, 2, 3}},
      {"the last frame", 15, 1, 10, 15, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisHolder held;
    held.a = MakeAnalysis(10, 6, {2, 1});
    TLCutNoteAnalysisFrames(held.a, c.frame, c.count);
    EXPECT_EQ(held.a->firstFrame, c.first);
    EXPECT_EQ(held.a->endFrame, c.end);
    for (size_t i = 0; i < c.keptFrames.size(); ++i) {
      const int t = c.first + static_cast<int>(i);
      const int src = c.keptFrames[i];
      EXPECT_FLOAT_EQ(TLGetHarmonicLevel(held.a, 0, t, 1), Amp(0, 1, src)) << i;
      EXPECT_EQ(TLGetHarmonicPhases(held.a, 1, t, 0), Phase(1, 0, src)) << i;
      EXPECT_FLOAT_EQ(TLGetHarmonicFrequency(held.a, 0, t, 1), Freq(0, 1, src)) << i;
      EXPECT_EQ(TLGetNoteFramePan(held.a, t), 10 * src) << i;
      // Indexed from 0 even when the first frame has become 12, so the data must really have moved
      // to the front of the arrays.
      EXPECT_FLOAT_EQ(held.a->fundamental[i], 100.0f + src) << i;
    }
  }
  AnalysisHolder held;
  held.a = MakeAnalysis(10, 6, {1});
  TLCutNoteAnalysisFrames(held.a, 30, 2);  // outside the note: nothing
  EXPECT_EQ(held.a->endFrame, 16);
}

// The earlier analysis spans frames 0 to 4 and the later 9 to 12, which leaves frames 4 to 8 to be
// filled. Each harmonic gets the larger of the two component counts: 2 from 2 and 1, then 2 from
// none and 2.
TEST_F(NoteAnalysisTest, JoinFillsTheGapWithTheEarlierFundamentalAndSilence) {
  g_TLExtraFrames = 4;
  AnalysisHolder early;
  early.a = MakeAnalysis(0, 4, {2});
  early.a->fundamental[3] = 0.0f;  // the last non-zero fundamental is frame 2's
  AnalysisHolder late;
  late.a = MakeAnalysis(9, 3, {1, 2});
  ASSERT_TRUE(TLJoinNoteAnalyses(late.a, early.a));  // the earlier one absorbs, whatever the order
  TLNoteAnalysis* e = early.a;
  EXPECT_EQ(e->firstFrame, 0);
  EXPECT_EQ(e->endFrame, 12);
  EXPECT_EQ(e->harmonicCount, 2);
  EXPECT_EQ(e->componentCounts[0], 2);
  EXPECT_EQ(e->componentCounts[1], 2);
  EXPECT_TRUE(HasNoArrays(late.a));
  for (int t = 0; t < 12; ++t) {
    SCOPED_TRACE(t);
    if (t < 4) {  // the earlier note's own frames
      EXPECT_FLOAT_EQ(TLGetHarmonicLevel(e, 0, t, 1), Amp(0, 1, t));
      EXPECT_FLOAT_EQ(e->fundamental[t], t == 3 ? 0.0f : 100.0f + t);
    } else if (t < 9) {  // the gap
      // Frame 3's fundamental was set to 0, so the fill must look further back, to the 102 of
      // frame 2.
      EXPECT_FLOAT_EQ(e->fundamental[t], 102.0f);
      EXPECT_FLOAT_EQ(TLGetDetectedFundamental(e, t), 0.0f);
      EXPECT_EQ(TLGetNoteFramePan(e, t), 0);
      EXPECT_FLOAT_EQ(TLSumHarmonicLevels(e, t, -1, 0, 0, nullptr), 0.0f);
    } else {  // the later note's frames
      const int l = t - 9;
      EXPECT_FLOAT_EQ(e->fundamental[t], 100.0f + l);
      EXPECT_EQ(TLGetNoteFramePan(e, t), 10 * l);
      EXPECT_FLOAT_EQ(TLGetHarmonicLevel(e, 0, t, 0), Amp(0, 0, l));
      EXPECT_FLOAT_EQ(TLGetHarmonicLevel(e, 0, t, 1), 0.0f);  // the later note had one component
      EXPECT_FLOAT_EQ(TLGetHarmonicLevel(e, 1, t, 1), Amp(1, 1, l));
      EXPECT_EQ(TLGetHarmonicPhases(e, 1, t, 1), Phase(1, 1, l));
      EXPECT_FLOAT_EQ(TLGetHarmonicFrequency(e, 1, t, 0), Freq(1, 0, l));
    }
  }
}

TEST_F(NoteAnalysisTest, JoinOfOverlappingAndContainedAnalyses) {
  g_TLExtraFrames = 4;  // the later one's data win over the last two frames of the earlier one
  AnalysisHolder early;
  early.a = MakeAnalysis(0, 6, {1});
  AnalysisHolder late;
  late.a = MakeAnalysis(2, 6, {1});
  ASSERT_TRUE(TLJoinNoteAnalyses(early.a, late.a));
  EXPECT_EQ(early.a->endFrame, 8);
  // -1 marks frames that keep the earlier data; other entries are frame indices in the later
  // analysis. Its data take over at 6 - 2 = 4, and as it starts at frame 2, frame 4 reads its
  // index 2.
  const int fromLate[8] = {-1, -1, -1, -1, 2, 3, 4, 5};
  for (int t = 0; t < 8; ++t) {
    const uint16_t want = fromLate[t] < 0 ? Amp(0, 0, t) : Amp(0, 0, fromLate[t]);
    EXPECT_FLOAT_EQ(TLGetHarmonicLevel(early.a, 0, t, 0), want) << t;
  }

  AnalysisHolder outer;
  outer.a = MakeAnalysis(0, 10, {1});
  AnalysisHolder inner;
  inner.a = MakeAnalysis(3, 2, {1});
  // The inner analysis lies wholly inside the outer one, so it adds nothing and is only emptied.
  // Frame 4 must still read the outer tag 4, not the inner tag 1, and the end must not shrink to
  // 5.
  ASSERT_TRUE(TLJoinNoteAnalyses(inner.a, outer.a));
  EXPECT_EQ(outer.a->endFrame, 10);
  EXPECT_TRUE(HasNoArrays(inner.a));
  EXPECT_FLOAT_EQ(TLGetHarmonicLevel(outer.a, 0, 4, 0), Amp(0, 0, 4));
}

// The percussive target has one fundamental and one frequency per component, so only its levels
// can grow by frame. Its frequency stays the drum's own, while frame 6 holds the level of the
// later note's index 1, as that note starts at 5.
TEST_F(NoteAnalysisTest, JoinIntoAPercussiveAnalysisStaysInsideItsSingleValues) {
  g_TLExtraFrames = 2;
  AnalysisHolder drum;
  drum.a = MakeAnalysis(0, 3, {1}, kTLAnalysisPercussive);
  AnalysisHolder late;
  late.a = MakeAnalysis(5, 3, {1});
  ASSERT_TRUE(TLJoinNoteAnalyses(drum.a, late.a));
  EXPECT_EQ(drum.a->endFrame, 8);
  EXPECT_FLOAT_EQ(drum.a->fundamental[0], 100.0f);
  EXPECT_FLOAT_EQ(TLGetHarmonicFrequency(drum.a, 0, 7, 0), Freq(0, 0, 0));
  EXPECT_FLOAT_EQ(TLGetHarmonicLevel(drum.a, 0, 6, 0), Amp(0, 0, 1));
}

// The factor is 10^(dB / 20), the rule for amplitudes: 20 dB multiplies by 10, and -6.0206 dB
// halves.
TEST_F(NoteAnalysisTest, ScaleByDecibels) {
  struct Case {
    float level;
    float db;
    float expected;
  };
  const Case cases[] = {
      {1000.0f, 0.0f, 1000.0f}, {0.0f, 6.0f, 0.0f}, {1000.0f, 20.0f, 10000.0f}, {1000.0f, -6.0206f, 500.0f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(TLScaleByDecibels(c.level, c.db), c.expected, 0.05f) << c.level << " " << c.db;
  }
}

// Each channel takes 16 bits in steps of 0.0001 rad, and the largest value, 62832, fits. The phase
// is wrapped before it is rounded: -pi / 2 becomes 4.71239 and packs as 47124, while a phase just
// under two pi may round up to 62832 and is not folded to 0.
TEST_F(NoteAnalysisTest, PhasePairsPackWrappedTenThousandthsLeftLow) {
  struct Case {
    const char* name;
    double phase;
    uint32_t packed;
  };
  const Case cases[] = {
      {"zero", 0.0, 0},
      {"one radian", 1.0, 10000},
      {"minus half pi wraps first", -kPi / 2.0, 47124},
      {"just below two pi", 6.28318525, 62832},
      {"exactly two pi wraps to 0", 2.0 * kPi, 0},
      {"several turns", 1.0 + 6.0 * kPi, 10000},
      {"not a number", std::nan(""), 0},
      {"infinite", INFINITY, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled with a pattern so that a call that returned early, for instance on a phase that is
    // not a number, would leave bits behind. The second call likewise has to clear the low half
    // written by the first.
    uint32_t word = 0xDEADBEEF;
    TLPackPhasePair(&word, c.phase, 0.0);
    EXPECT_EQ(word, c.packed);
    TLPackPhasePair(&word, 0.0, c.phase);
    EXPECT_EQ(word, c.packed << 16);
  }
}

TEST_F(NoteAnalysisTest, PhasePairsRoundTrip) {
  const double phases[] = {0.0, 0.5, 1.234, kPi, 4.0, 6.2831};
  for (double left : phases) {
    for (double right : phases) {
      uint32_t word = 0;
      TLPackPhasePair(&word, left, right);
      float l = -1.0f;
      float r = -1.0f;
      TLUnpackPhasePair(word, &l, &r);
      // Half a packing step is the largest rounding error; the extra 1e-6 allows for the float
      // result.
      EXPECT_NEAR(l, left, 0.5e-4 + 1e-6);
      EXPECT_NEAR(r, right, 0.5e-4 + 1e-6);
    }
  }
  float l = 0.0f;
  float r = 0.0f;
  // Different halves show a swap, which the packing and unpacking together would hide if both had
  // it.
  TLUnpackPhasePair((47124u << 16) | 10000u, &l, &r);
  EXPECT_FLOAT_EQ(l, 1.0f);
  EXPECT_FLOAT_EQ(r, 4.7124f);
}

}  // namespace

// Purification: splits at pitch steps and re-attacks, and masking ratings.
#include "analysis/notes/note_purification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_globals.h"
#include "analysis/notes/note_measures.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "song/analysis_fixtures.h"
#include "song/note_helpers.h"
#include "song/song_globals.h"
#include "song/track_editing.h"

namespace {

using song_test::AnalysedTrackTest;
using song_test::MakeSteadyAnalysis;

class NotePurificationTest : public AnalysedTrackTest {
 protected:
  void SetUp() override {
    AnalysedTrackTest::SetUp();
    TLResetAnalysisGlobals();
    g_TLAnalysis.framePeriod = song_test::kTestFramePeriod;
    g_TLTracks[0].frequencyStep = 10.0f;
  }
  static TLNoteList& Notes() { return g_TLTracks[0].lists[0]; }
  static int FrameOf(float seconds) { return static_cast<int>(std::lround(seconds * 128.0)); }
  // A 300 Hz note of `frames` frames from frame 128 whose fundamental and level
  // per frame come from the shapers.
  static uint32_t AddShapedNote(int frames, const std::function<double(int)>& hz,
                                const std::function<double(int)>& level) {
    TLNoteAnalysis* a = MakeSteadyAnalysis(frames, 2, 300.0f, 1000);
    for (int f = 0; f < frames; ++f) {
      a->fundamental[f] = static_cast<float>(hz(f));
      a->detectedFundamental[f] = a->fundamental[f];
      a->harmonics[0]->frequencies[f] = a->fundamental[f];
      a->harmonics[0]->amplitudes[f] = static_cast<uint16_t>(level(f));
    }
    return AddAnalysedNote(128, a);
  }
  // A note of `hz` found from the harmonics of a note `harmonic` times as high alone (a ghost root):
  // `level` at that harmonic, its own harmonics under it silent.
  static TLNoteAnalysis* MakeGhostRootAnalysis(int frames, float hz, int harmonic, uint16_t level) {
    TLNoteAnalysis* a = MakeSteadyAnalysis(frames, harmonic, hz, 0);
    for (int f = 0; f < frames; ++f) a->harmonics[harmonic - 1]->amplitudes[f] = level;
    return a;
  }
  // Note `k` of track 0, rated, is an inner harmonic (or not) and the level filter hides it (or not).
  static void ExpectInnerHarmonic(uint32_t k, bool inner, const char* name) {
    EXPECT_EQ(TLNoteIsInnerHarmonic(0, static_cast<int32_t>(k)), inner) << name;
    EXPECT_EQ(NotePassesLevelFilter(&Notes().notes[k], 0, -1.0f), !inner) << name;
  }
  // A note found over a 300 Hz note of level 200 and whether it is that note's partial.
  struct UpperNote {
    const char* name;
    int startAfter;  // frames after the held note's start
    int frames;
    float hz;
    int32_t level;
    bool inner;
  };
  // Each case's held note of `heldFrames` frames, `spacing` frames after the one before, and its
  // upper note; the upper note is hidden as its partial or not, and the held note never is.
  static void ExpectUpperNotes(const std::vector<UpperNote>& cases, int heldFrames, int spacing) {
    int start = 128;
    std::vector<uint32_t> upper;
    std::vector<uint32_t> held;
    for (const UpperNote& c : cases) {
      // In start order, as the analysis lists them.
      auto addHeld = [&] {
        held.push_back(AddAnalysedNote(start, MakeSteadyAnalysis(heldFrames, 2, 300.0f, 20000)));
        Notes().notes[held.back()].parts[0].level = 200;
      };
      if (c.startAfter >= 0) addHeld();
      upper.push_back(AddAnalysedNote(start + c.startAfter, MakeSteadyAnalysis(c.frames, 2, c.hz, 12000)));
      Notes().notes[upper.back()].parts[0].level = c.level;
      if (c.startAfter < 0) addHeld();
      start += spacing;
    }
    g_TLTracks[0].flags |= kTLTrackFlagFilterOn;
    TLRateMaskedNotes(0, 0.0f);
    for (size_t i = 0; i < upper.size(); ++i) {
      ExpectInnerHarmonic(upper[i], cases[i].inner, cases[i].name);
      EXPECT_TRUE(NotePassesLevelFilter(&Notes().notes[held[i]], 0, -1.0f)) << cases[i].name;
    }
  }
};

TEST_F(NotePurificationTest, SplitsAtPitchStepsAndReattacksOnly) {
  struct Case {
    const char* name;
    int frames;
    std::function<double(int)> hz;
    std::function<double(int)> level;
    std::vector<int> pieces;  // start frames of the notes after the pass
  };
  const auto steady = [](int) { return 300.0; };
  const Case cases[] = {
      // Legato: 300 Hz, then 400 Hz from frame 64 with a small swell at the
      // change.
      {"legato",
       128,
       [](int f) { return f < 64 ? 300.0 : 400.0; },
       [](int f) { return f < 64 ? 1000.0 : 1100.0; },
       {128, 192}},
      // A note let go that rings on, its level wavering, until the next, louder note starts at
      // frame 100: windows starting before it already lean to the new pitch, but the split goes
      // where the pitch steps, not at the wavering of the release before it.
      {"release before the step",
       160,
       [](int f) { return f < 100 ? 300.0 : 400.0; },
       [](int f) {
         if (f >= 100) return 3000.0;
         return 1000.0 - 7.0 * f + (f % 6 == 0 ? 60.0 : 0.0);
       },
       {128, 228}},
      // A steady pitch is never cut at a pitch step, however the level moves.
      {"swell", 128, steady, [](int f) { return 1000.0 + 15.0 * f; }, {128}},
      // Second attack 10 dB up for 0.3 s.
      {"reattack", 256, steady, [](int f) { return f >= 128 && f < 166 ? 3162.0 : 1000.0; }, {128, 256}},
      // The same attack after a swell that already rose before it is no
      // re-attack.
      {"rising before",
       256,
       steady,
       [](int f) {
         if (f >= 128 && f < 166) return 3162.0;
         if (f >= 70 && f < 128) return 1000.0 + (f - 70) * 1000.0 / 57.0;
         return 1000.0;
       },
       {128}},
      // 8 dB is just above the 7 dB a re-attack needs.
      {"8 dB attack", 256, steady, [](int f) { return f >= 128 && f < 166 ? 2512.0 : 1000.0; }, {128, 256}},
      // 5 dB is below it.
      {"soft attack", 256, steady, [](int f) { return f >= 128 && f < 166 ? 1778.0 : 1000.0; }, {128}},
  };
  for (const Case& c : cases) {
    TLResetSongForTests();
    AddTracks(1);
    g_TLTracks[0].framePeriod = song_test::kTestFramePeriod;
    g_TLTracks[0].frameCount = 4096;
    g_TLTracks[0].frequencyStep = 10.0f;
    AddShapedNote(c.frames, c.hz, c.level);
    TLSplitNotesAtChanges();
    std::vector<int> starts;
    for (uint32_t k = 0; k < Notes().count; ++k) starts.push_back(FrameOf(Notes().notes[k].start));
    EXPECT_EQ(starts, c.pieces) << c.name;
    EXPECT_EQ(FrameOf(Notes().notes[Notes().count - 1].end), 128 + c.frames) << c.name;
  }
}

TEST_F(NotePurificationTest, MaskingRatingsFollowTheLoudestOverlappingNeighbour) {
  // Three notes on the same frames: loud, 15 dB under it and 30 dB under it;
  // one quiet note alone.
  AddAnalysedNote(100, MakeSteadyAnalysis(40, 2, 200.0f, 32000));
  AddAnalysedNote(100, MakeSteadyAnalysis(40, 2, 300.0f, 5690));
  AddAnalysedNote(100, MakeSteadyAnalysis(40, 2, 400.0f, 1012));
  AddAnalysedNote(600, MakeSteadyAnalysis(40, 2, 400.0f, 10));
  EXPECT_NEAR(TLNoteMaskingDepth(0, 1), 0.5f, 0.01f);
  EXPECT_EQ(TLNoteMaskingDepth(0, 0), 0.0f);

  Notes().notes[2].clearedWord = 0xFFFF;
  EXPECT_EQ(TLRateMaskedNotes(-1, 0.0f), kTLMaskedNoteThreshold);
  const uint8_t expected[] = {0, 128, 255, 0};
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(Notes().notes[k].level, expected[k]) << k;
    EXPECT_EQ(Notes().notes[k].flags & 1, 1) << k;
  }
  EXPECT_EQ(Notes().notes[2].clearedWord, 0);
  EXPECT_EQ(g_TLNoteLevelThreshold, kTLMaskedNoteThreshold);
}

TEST_F(NotePurificationTest, RatingReportsProgressEverySixteenthNote) {
  static std::vector<int32_t> shown;
  shown.clear();
  g_Hooks.progressSet = [](int32_t percent) { shown.push_back(percent); };
  for (int k = 0; k < 33; ++k) AddAnalysedNote(100 + 60 * k, MakeSteadyAnalysis(40, 2, 300.0f, 1000));
  TLRateMaskedNotes(0, 0.0f);
  Hooks_ResetForTests();
  EXPECT_EQ(shown, (std::vector<int32_t>{0, 48, 96}));
}

TEST_F(NotePurificationTest, RatingSkipsRatedNotesBeforeTheWindowAndTracksThatOptOut) {
  AddAnalysedNote(0, MakeSteadyAnalysis(40, 2, 200.0f, 32000));
  AddAnalysedNote(0, MakeSteadyAnalysis(40, 2, 300.0f, 1000));
  AddAnalysedNote(1000, MakeSteadyAnalysis(40, 2, 200.0f, 32000));
  AddAnalysedNote(1000, MakeSteadyAnalysis(40, 2, 300.0f, 1000));
  // The first two are rated already and end more than 1 s before the first
  // unrated note.
  for (uint32_t k = 0; k < 2; ++k) {
    Notes().notes[k].flags |= 1;
    Notes().notes[k].level = 7;
  }
  g_TLTracks[0].flags |= 0x10;
  g_TLNoteLevelThreshold = 100.0f;
  EXPECT_EQ(TLRateMaskedNotes(0, 3.0f), 3.0f);
  EXPECT_EQ(Notes().notes[3].level, 0);
  EXPECT_EQ(g_TLNoteLevelThreshold, 100.0f);

  g_TLTracks[0].flags &= ~0x10;
  TLRateMaskedNotes(0, 0.0f);
  EXPECT_EQ(Notes().notes[1].level, 7);
  EXPECT_EQ(Notes().notes[3].level, 255);
}

TEST_F(NotePurificationTest, PurifyingSplitsTrimsAndRates) {
  // A legato note whose last 20 frames are silent, under a loud note.
  TLNoteAnalysis* a = MakeSteadyAnalysis(148, 2, 300.0f, 1000);
  for (int f = 64; f < 148; ++f) {
    a->fundamental[f] = 400.0f;
    a->harmonics[0]->frequencies[f] = 400.0f;
    a->harmonics[0]->amplitudes[f] = f < 128 ? 1100 : 0;
  }
  AddAnalysedNote(128, a);
  AddAnalysedNote(128, MakeSteadyAnalysis(200, 2, 100.0f, 40000));
  EXPECT_TRUE(TLPurifyTrackNotes());
  ASSERT_EQ(Notes().count, 3u);
  uint32_t upper = 0;
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(Notes().notes[k].flags & 1, 1) << k;
    if (std::lround(Notes().notes[k].parts[0].frequency) == 400) upper = k;
  }
  EXPECT_EQ(FrameOf(Notes().notes[upper].start), 192);
  EXPECT_EQ(FrameOf(Notes().notes[upper].end), 256);
  EXPECT_GT(Notes().notes[upper].level, 200);
  EXPECT_EQ(g_TLNoteLevelThreshold, kTLMaskedNoteThreshold);
}

// The clean-up of an opened file splits a legato note at its pitch step only while the extra pass
// is on (the default, and the application's ripping jobs); off (another parent's jobs) the note
// stays whole, and is still summarised and rated.
TEST_F(NotePurificationTest, TheCleanUpSplitsAtPitchStepsOnlyWithItsExtraPass) {
  struct Case {
    bool extraPass;
    std::vector<int> starts;  // start frames of the notes after the clean-up
  } const kCases[] = {{true, {128, 192}}, {false, {128}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.extraPass);
    TLResetSongForTests();
    AddTracks(1);
    g_TLTracks[0].framePeriod = song_test::kTestFramePeriod;
    g_TLTracks[0].frameCount = 4096;
    g_TLTracks[0].frequencyStep = 10.0f;
    g_TLCurrentTrack = 0;
    AddShapedNote(
        128, [](int f) { return f < 64 ? 300.0 : 400.0; }, [](int f) { return f < 64 ? 1000.0 : 1100.0; });
    g_TLPurifyExtraPass = c.extraPass;
    EXPECT_TRUE(TLPurifyAudio());
    std::vector<int> starts;
    for (uint32_t k = 0; k < Notes().count; ++k) {
      starts.push_back(FrameOf(Notes().notes[k].start));
      EXPECT_EQ(Notes().notes[k].flags & 1, 1) << k;
    }
    EXPECT_EQ(starts, c.starts);
  }
  g_TLPurifyExtraPass = true;
}

TEST_F(NotePurificationTest, DrumHitsAreRatedFullyMaskedAndTheFilterHidesThem) {
  struct Case {
    const char* name;
    int frames;
    std::function<double(int)> db;  // level by frame, dB under full scale
    bool drum;
  };
  const Case cases[] = {
      {"struck and gone", 40, [](int f) { return -6.0 - 2.0 * f; }, true},
      {"short hit", 10, [](int f) { return -6.0 - 2.0 * f; }, true},
      {"too short to tell", 6, [](int f) { return -6.0 - 2.0 * f; }, false},
      {"piano decay", 100, [](int f) { return -6.0 - 0.2 * f; }, false},
      // Held for 0.06 s, then let go: a short note, not a hit.
      {"staccato", 40, [](int f) { return f < 8 ? -6.0 : -6.0 - 3.0 * (f - 8); }, false},
      // A slow attack: the peak of the first 0.035 s is at its end.
      {"bowed", 60, [](int f) { return std::min(-6.0, -20.0 + 4.0 * f); }, false},
  };
  int start = 128;
  for (const Case& c : cases) {
    AddShapedNote(
        c.frames, [](int) { return 300.0; }, [&](int f) { return 32767.0 * std::pow(10.0, c.db(f) / 20.0); });
    TLNote& added = Notes().notes[Notes().count - 1];
    added.start = static_cast<float>(start * song_test::kTestFramePeriod);
    added.end = static_cast<float>((start + c.frames) * song_test::kTestFramePeriod);
    start += 200;
  }
  g_TLTracks[0].flags |= kTLTrackFlagFilterOn;
  TLRateMaskedNotes(0, 0.0f);
  for (uint32_t k = 0; k < Notes().count; ++k) {
    EXPECT_EQ(TLNoteIsDrumHit(0, static_cast<int32_t>(k)), cases[k].drum) << cases[k].name;
    EXPECT_EQ(Notes().notes[k].level, cases[k].drum ? 255 : 0) << cases[k].name;
    EXPECT_EQ(NotePassesLevelFilter(&Notes().notes[k], 0, -1.0f), !cases[k].drum) << cases[k].name;
  }
}

TEST_F(NotePurificationTest, AShortQuieterHarmonicInsideAHeldNoteIsHiddenAndPlayedNotesAreNot) {
  struct Case {
    const char* name;
    int startFrame;
    int frames;
    float hz;
    int32_t level;
    bool inner;
  };
  // A held 300 Hz note of 1 s from frame 128 (added first), then notes over it in start order.
  const Case cases[] = {
      {"at its attack", 130, 8, 900.0f, 50, false},
      {"partial heard a moment", 168, 8, 900.0f, 50, true},
      {"played at the twelfth", 178, 38, 900.0f, 50, false},
      {"no harmonic", 198, 8, 950.0f, 50, false},
      {"louder than the held note", 218, 8, 1200.0f, 250, false},
  };
  AddAnalysedNote(128, MakeSteadyAnalysis(128, 2, 300.0f, 20000));
  Notes().notes[0].parts[0].level = 200;
  for (const Case& c : cases) {
    const uint32_t k = AddAnalysedNote(c.startFrame, MakeSteadyAnalysis(c.frames, 2, c.hz, 12000));
    Notes().notes[k].parts[0].level = c.level;
  }
  TLRateMaskedNotes(0, 0.0f);
  EXPECT_FALSE(TLNoteIsInnerHarmonic(0, 0));
  for (uint32_t k = 1; k < Notes().count; ++k) {
    const Case& c = cases[k - 1];
    EXPECT_EQ(TLNoteIsInnerHarmonic(0, static_cast<int32_t>(k)), c.inner) << c.name;
    if (c.inner) {
      EXPECT_EQ(Notes().notes[k].level, 255) << c.name;
    } else {
      EXPECT_LT(Notes().notes[k].level, 128) << c.name;
    }
  }
}

TEST_F(NotePurificationTest, AnOctaveOrTwelfthSoundingOnlyWithAHeldNoteIsHiddenAndPlayedNotesAreNot) {
  struct Case {
    const char* name;
    int startAfter;  // frames after the held note's start (128 frames of 300 Hz, level 200)
    int frames;
    float hz;
    int32_t level;
    bool heldFirst;  // the held note comes first in the list
    bool inner;
  };
  // A frame is 1/128 s: 0.05 s is 6.4 frames, 0.1 s 12.8 frames.
  const Case cases[] = {
      // A reed's twelfth, louder than its fundamental, starting a little after it.
      {"twelfth struck with it", 3, 125, 900.0f, 400, true, true},
      {"octave struck with it", 0, 128, 600.0f, 200, true, true},
      {"octave 2.4 times as loud struck with it", 0, 128, 600.0f, 480, true, true},
      // An octave louder still is played over its ghost root; a twelfth as loud is still a reed's.
      {"octave over a note 2.6 times quieter", 0, 128, 600.0f, 520, true, false},
      {"twelfth thrice as loud struck with it", 0, 128, 900.0f, 600, true, true},
      // Of the same start and ending sooner, it is listed before the note it sounds in.
      {"listed before the note", 0, 124, 900.0f, 200, false, true},
      {"fourth harmonic struck with it", 0, 128, 1200.0f, 200, true, false},
      {"twelfth held on after it", 3, 150, 900.0f, 200, true, false},
      {"twelfth struck before it", -4, 132, 900.0f, 200, true, false},
      // A quiet note an octave under a played one is the sub-octave, not the note it is part of
      // (and, a quarter as loud, a ghost root of it: hidden itself).
      {"over a much quieter note", 0, 128, 600.0f, 800, true, false},
      {"partial swelling to its end", 40, 88, 900.0f, 90, true, true},
      {"louder partial swelling to its end", 40, 88, 900.0f, 150, true, false},
  };
  int held = 128;
  std::vector<uint32_t> upper;
  std::vector<uint32_t> heldNotes;
  for (const Case& c : cases) {
    // Under an octave 2.5 times as loud or more, it is found from the octave's harmonics alone.
    const bool ghostRoot = 2 * c.level >= 5 * 200 && c.hz == 600.0f;
    auto addHeld = [&] {
      const uint32_t k = AddAnalysedNote(held, ghostRoot ? MakeGhostRootAnalysis(128, 300.0f, 2, 20000)
                                                         : MakeSteadyAnalysis(128, 2, 300.0f, 20000));
      Notes().notes[k].parts[0].level = 200;
    };
    if (c.heldFirst) addHeld();
    const uint32_t k = AddAnalysedNote(held + c.startAfter, MakeSteadyAnalysis(c.frames, 2, c.hz, 12000));
    Notes().notes[k].parts[0].level = c.level;
    upper.push_back(k);
    if (!c.heldFirst) addHeld();
    held += 400;
  }
  g_TLTracks[0].flags |= kTLTrackFlagFilterOn;
  TLRateMaskedNotes(0, 0.0f);
  for (size_t i = 0; i < upper.size(); ++i) {
    const Case& c = cases[i];
    ExpectInnerHarmonic(upper[i], c.inner, c.name);
    const bool heldIsGhostRoot = 2 * c.level >= 5 * 200 && !c.inner;
    EXPECT_EQ(TLNoteIsInnerHarmonic(0, static_cast<int32_t>(upper[i] + (c.heldFirst ? -1 : 1))),
              heldIsGhostRoot)
        << c.name;
  }
}

// A piano's voices doubling each other at the octave or the twelfth are struck together, let go
// together and die away together, about as loud: neither is the other's partial. A struck string's
// partial found as a note is mostly well under its note; a held reed's or organ pipe's partial,
// which does not die away, may sound as loud as its note.
TEST_F(NotePurificationTest, AVoiceStruckWithItsLowerOctaveOrTwelfthAsLoudAsItIsNoPartial) {
  struct Case {
    const char* name;
    float hz;       // over a 300 Hz note of level 200 struck and let go with it (0.75 s)
    int32_t level;  // the upper note's level
    double fallDb;  // how far both die away over their length
    bool inner;
  };
  const Case cases[] = {
      {"octave as loud, dying away", 600.0f, 200, 12.0, false},
      {"octave 2 dB under, dying away", 600.0f, 160, 12.0, false},
      {"twelfth as loud, dying away", 900.0f, 200, 12.0, false},
      {"octave 2 dB under, fading by 3 dB", 600.0f, 160, 3.0, true},
      {"octave 8 dB under, dying away", 600.0f, 80, 12.0, true},
      {"twelfth 6 dB under, dying away", 900.0f, 100, 12.0, true},
      {"octave as loud, held", 600.0f, 200, 0.0, true},
      {"twelfth as loud, held", 900.0f, 200, 0.0, true},
  };
  constexpr int kFrames = 96;
  auto decaying = [](int frames, float hz, double fallDb, double level) {
    TLNoteAnalysis* a = MakeSteadyAnalysis(frames, 2, hz, 0);
    for (int f = 0; f < frames; ++f) {
      a->harmonics[0]->amplitudes[f] =
          static_cast<uint16_t>(level * std::pow(10.0, -fallDb / 20.0 * f / kFrames));
    }
    return a;
  };
  int start = 128;
  std::vector<uint32_t> upper;
  for (const Case& c : cases) {
    const uint32_t held = AddAnalysedNote(start, decaying(kFrames, 300.0f, c.fallDb, 20000.0));
    Notes().notes[held].parts[0].level = 200;
    const uint32_t k = AddAnalysedNote(start, decaying(kFrames, c.hz, c.fallDb, 100.0 * c.level));
    Notes().notes[k].parts[0].level = c.level;
    upper.push_back(k);
    start += 300;
  }
  g_TLTracks[0].flags |= kTLTrackFlagFilterOn;
  TLRateMaskedNotes(0, 0.0f);
  for (size_t i = 0; i < upper.size(); ++i) {
    ExpectInnerHarmonic(upper[i], cases[i].inner, cases[i].name);
    EXPECT_FALSE(TLNoteIsInnerHarmonic(0, static_cast<int32_t>(upper[i] - 1))) << cases[i].name;
  }
}

// A partial of a held chord swells and ends with it; a melody note repeated on that partial ends
// where it is struck again, with the chord struck again beside it, and is no partial.
TEST_F(NotePurificationTest, ANoteEndingWhereItIsStruckAgainIsNoPartialEndingWithItsHeldNote) {
  struct Case {
    const char* name;
    int againAfter;  // frames from its end to the next note of its pitch; -1 none
    bool inner;
  };
  // A frame is 1/128 s: 0.08 s is 10 frames.
  const Case cases[] = {
      {"swelling to the held note's end", -1, true},
      {"struck again at its end", 7, false},
      {"its pitch found again later", 20, true},
  };
  int held = 128;
  std::vector<uint32_t> upper;
  std::vector<uint32_t> heldNotes;
  for (const Case& c : cases) {
    // A held 300 Hz note of 128 frames; its twelfth from 40 frames on to its end, 6 dB under it.
    const uint32_t h = AddAnalysedNote(held, MakeSteadyAnalysis(128, 2, 300.0f, 20000));
    Notes().notes[h].parts[0].level = 200;
    const uint32_t k = AddAnalysedNote(held + 40, MakeSteadyAnalysis(88, 2, 900.0f, 12000));
    Notes().notes[k].parts[0].level = 90;
    upper.push_back(k);
    if (c.againAfter >= 0) {
      const uint32_t again =
          AddAnalysedNote(held + 128 + c.againAfter, MakeSteadyAnalysis(64, 2, 900.0f, 12000));
      Notes().notes[again].parts[0].level = 150;
    }
    held += 400;
  }
  g_TLTracks[0].flags |= kTLTrackFlagFilterOn;
  TLRateMaskedNotes(0, 0.0f);
  for (size_t i = 0; i < upper.size(); ++i) ExpectInnerHarmonic(upper[i], cases[i].inner, cases[i].name);
}

TEST_F(NotePurificationTest, AQuietNoteAnOctaveOrTwelfthUnderALouderOneIsAGhostRoot) {
  struct Case {
    const char* name;
    int startAfter;  // frames after the played note's start (128 frames of 600 Hz, level 400)
    int frames;
    float hz;
    int32_t level;
    bool ghost;
  };
  // A frame is 1/128 s: 0.03 s is 3.8 frames.
  const Case cases[] = {
      {"octave under, struck with it", 0, 128, 300.0f, 100, true},
      {"8 dB quieter", 0, 100, 300.0f, 160, true},
      {"twelfth under, found midway", 60, 40, 200.0f, 100, true},
      {"octave under, from the same attack", -3, 131, 300.0f, 100, true},
      {"octave under, held on after it", 10, 300, 300.0f, 120, true},
      // Played notes under it: a bass doubling the melody (let go sooner: an octave struck and let
      // go with it would be its partial), or struck before it.
      {"bass doubling it", 0, 100, 300.0f, 400, false},
      {"6 dB quieter", 0, 100, 300.0f, 200, false},
      {"struck before it", -20, 148, 300.0f, 100, false},
      {"after it ended", 130, 40, 300.0f, 100, false},
      {"two octaves under", 0, 128, 150.0f, 100, false},
      {"a fifth under", 0, 128, 400.0f, 100, false},
  };
  int played = 128;
  std::vector<uint32_t> under;
  for (const Case& c : cases) {
    // In start order, as the analysis lists them; of the same start, the quiet note first.
    auto addPlayed = [&] {
      const uint32_t k = AddAnalysedNote(played, MakeSteadyAnalysis(128, 2, 600.0f, 20000));
      Notes().notes[k].parts[0].level = 400;
    };
    if (c.startAfter > 0) addPlayed();
    // Found from the played note's harmonics alone, silent at its own.
    const double ratio = 600.0 / c.hz;
    const int harmonic =
        std::fabs(ratio - std::round(ratio)) < 0.01 ? static_cast<int>(std::lround(ratio)) : 1;
    const uint32_t k =
        AddAnalysedNote(played + c.startAfter, MakeGhostRootAnalysis(c.frames, c.hz, harmonic, 12000));
    Notes().notes[k].parts[0].level = c.level;
    under.push_back(k);
    if (c.startAfter <= 0) addPlayed();
    played += 600;
  }
  g_TLTracks[0].flags |= kTLTrackFlagFilterOn;
  TLRateMaskedNotes(0, 0.0f);
  for (size_t i = 0; i < under.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(TLNoteIsInnerHarmonic(0, static_cast<int32_t>(under[i])), c.ghost) << c.name;
    EXPECT_EQ(NotePassesLevelFilter(&Notes().notes[under[i]], 0, -1.0f), !c.ghost) << c.name;
    const int32_t playedIndex = static_cast<int32_t>(under[i] + (c.startAfter > 0 ? -1 : 1));
    EXPECT_FALSE(TLNoteIsInnerHarmonic(0, playedIndex)) << c.name;
    EXPECT_TRUE(NotePassesLevelFilter(&Notes().notes[playedIndex], 0, -1.0f)) << c.name;
  }
}

// A church organ's or a bassoon's low note has a weak fundamental and a strong second (or third)
// partial, which the analysis finds as a note of its own, 8 dB or more over the note. The note
// carries its third and fifth partials between that partial's harmonics, while a ghost root, read
// from a played note's harmonics alone, holds no more than leakage there: the low note stays and
// its octave or twelfth, found with it and let go with it, is hidden as its partial. An octave
// that lasts on, or found well before the note, is played, and a piano's octave struck with the
// note dies away with it as a voice of its own. A note found where a note of its pitch ends, under
// an octave that lasts on, is that held note read on under the next chord (a choir's bass split
// where the voices over it move): it stays a ghost root, however much its own harmonics hold.
TEST_F(NotePurificationTest, ALowNoteWithAWeakFundamentalIsKeptAndItsLoudOctaveHiddenAsItsPartial) {
  struct Case {
    const char* name;
    float hz;        // of the note over the 300 Hz note (128 frames, level 1000)
    int startAfter;  // frames after the low note's start (1/128 s each)
    int frames;
    double upperLevel;   // on the 16-bit scale, steady (its level summary too)
    bool weakRoot;       // the low note carries its own partials (else leakage only: a ghost root)
    double fallDb;       // how far both die away over the low note's length
    bool afterItsPitch;  // a note of the low note's pitch ends where it starts
    bool upperInner;
    bool lowInner;
  };
  const Case cases[] = {
      {"organ pipe's octave found 0.06 s sooner", 600.0f, -8, 136, 4000.0, true, 0.0, false, true, false},
      // 19.5 dB over the note's level: its own partial masks it no more than the others do.
      {"organ pipe's octave twice as loud", 600.0f, 0, 128, 8000.0, true, 0.0, false, true, false},
      {"bassoon's twelfth found with it", 900.0f, -2, 130, 4000.0, true, 0.0, false, true, false},
      {"octave over its ghost root", 600.0f, 0, 128, 4000.0, false, 0.0, false, false, true},
      {"octave held on over a held note's tail", 600.0f, 0, 166, 4000.0, true, 0.0, true, false, true},
      {"octave held on 0.3 s after it", 600.0f, 0, 166, 4000.0, true, 0.0, false, false, false},
      {"octave found 0.15 s sooner", 600.0f, -19, 147, 4000.0, true, 0.0, false, false, false},
      {"piano octave struck with it, dying away", 600.0f, 0, 128, 4000.0, true, 12.0, false, false, false},
  };
  // Harmonics 1 to 8 of the low note: with partials of its own between its octave's (a sum of 650
  // at its odd harmonics, 16 dB under its octave's level of 4000), or leakage only (28 dB under);
  // under a twelfth, its harmonics 1, 2, 4, 5 and 7 are its own.
  const uint16_t kOctaveWeakRoot[8] = {150, 100, 300, 50, 150, 30, 50, 20};
  const uint16_t kTwelfthWeakRoot[8] = {150, 300, 100, 200, 100, 30, 50, 20};
  const uint16_t kGhostRoot[8] = {40, 0, 60, 0, 40, 0, 20, 0};
  int start = 128;
  std::vector<std::pair<uint32_t, uint32_t>> added;  // upper, low
  for (const Case& c : cases) {
    const uint16_t* levels = !c.weakRoot ? kGhostRoot : c.hz == 900.0f ? kTwelfthWeakRoot : kOctaveWeakRoot;
    auto fall = [&](int f) { return std::pow(10.0, -c.fallDb / 20.0 * f / 128.0); };
    TLNoteAnalysis* low = MakeSteadyAnalysis(128, 8, 300.0f, 0);
    for (int h = 0; h < 8; ++h) {
      for (int f = 0; f < 128; ++f)
        low->harmonics[h]->amplitudes[f] = static_cast<uint16_t>(std::lround(levels[h] * fall(f)));
    }
    TLNoteAnalysis* upper = MakeSteadyAnalysis(c.frames, 2, c.hz, 0);
    for (int f = 0; f < c.frames; ++f)
      upper->harmonics[0]->amplitudes[f] =
          static_cast<uint16_t>(std::lround(c.upperLevel * fall(f + c.startAfter)));
    if (c.afterItsPitch)
      Notes().notes[AddAnalysedNote(start - 128, MakeSteadyAnalysis(128, 8, 300.0f, 1000))].parts[0].level =
          1000;
    // In start order, as the analysis lists them; of the same start, the low note first.
    const uint32_t u0 = c.startAfter < 0 ? AddAnalysedNote(start + c.startAfter, upper) : 0;
    const uint32_t l = AddAnalysedNote(start, low);
    const uint32_t u = c.startAfter < 0 ? u0 : AddAnalysedNote(start + c.startAfter, upper);
    Notes().notes[l].parts[0].level = 1000;
    Notes().notes[u].parts[0].level = static_cast<int32_t>(c.upperLevel);
    added.emplace_back(u, l);
    start += 400;
  }
  g_TLTracks[0].flags |= kTLTrackFlagFilterOn;
  TLRateMaskedNotes(0, 0.0f);
  for (size_t i = 0; i < added.size(); ++i) {
    const std::string name = cases[i].name;
    ExpectInnerHarmonic(added[i].first, cases[i].upperInner, (name + ", upper").c_str());
    ExpectInnerHarmonic(added[i].second, cases[i].lowInner, (name + ", low").c_str());
  }
}

// The pitch of a low note with a weak fundamental resolves from its upper partials, after its
// strong octave is found as a note: the clean-up hides that octave as its partial, starts the
// note where the octave was found and gives it the octave's level, the tone's loudness (the note
// alone holds 16 dB less).
TEST_F(NotePurificationTest, ALowNoteWithAWeakFundamentalStartsWhereItsOctaveWasFoundAtItsLevel) {
  g_TLCurrentTrack = 0;
  // Its odd harmonics carry partials of its own, 16 dB under its octave.
  const uint16_t kLevels[8] = {150, 100, 300, 50, 150, 30, 50, 20};
  TLNoteAnalysis* low = MakeSteadyAnalysis(128, 8, 300.0f, 0);
  for (int h = 0; h < 8; ++h) {
    for (int f = 0; f < 128; ++f) low->harmonics[h]->amplitudes[f] = kLevels[h];
  }
  // The octave is found 0.06 s (8 frames) before it and let go with it.
  AddAnalysedNote(128, MakeSteadyAnalysis(136, 2, 600.0f, 4000));
  AddAnalysedNote(136, low);
  g_TLTracks[0].flags |= kTLTrackFlagFilterOn;
  EXPECT_TRUE(TLPurifyTrackNotes());
  ASSERT_EQ(Notes().count, 2u);
  for (uint32_t k = 0; k < 2; ++k) {
    const TLNote& note = Notes().notes[k];
    const bool octave = std::lround(note.parts[0].frequency) == 600;
    EXPECT_EQ(NotePassesLevelFilter(&note, 0, -1.0f), !octave) << k;
    EXPECT_EQ(FrameOf(note.start), 128) << k;
  }
  EXPECT_GT(Notes().notes[0].parts[0].level, 0);
  EXPECT_EQ(Notes().notes[0].parts[0].level, Notes().notes[1].parts[0].level);
}

// A struck note's high partials (a marimba bar's double octave, a string's seventh harmonic) are
// found with its attack, up to a few frames before it, and die with it some 10 dB under it; a note
// two octaves up played with it is about as loud; a quiet octave found as soon is a partial too.
TEST_F(NotePurificationTest, AHighPartialStruckAndLetGoWithItsNoteIsHiddenAndPlayedNotesAreNot) {
  // A frame is 1/128 s: 0.05 s is 6.4 frames, 0.12 s 15.4 frames. The struck note lasts 128.
  const std::vector<UpperNote> cases = {
      {"double octave 10 dB under it", 0, 128, 1200.0f, 63, true},
      {"double octave found 0.04 s sooner", -5, 133, 1200.0f, 63, true},
      {"double octave let go 0.1 s sooner", 2, 113, 1200.0f, 63, true},
      {"seventh harmonic 14 dB under it", -3, 134, 2100.0f, 40, true},
      {"double octave 6 dB under it", 0, 128, 1200.0f, 100, true},
      {"double octave 4 dB under it", 0, 128, 1200.0f, 126, false},
      {"double octave struck 0.1 s sooner", -13, 141, 1200.0f, 63, false},
      {"double octave held on 0.2 s after it", 0, 154, 1200.0f, 63, false},
      {"double octave let go 0.2 s sooner", 0, 102, 1200.0f, 63, false},
      {"octave found 0.04 s sooner", -5, 133, 600.0f, 63, true},
      {"no harmonic", 0, 128, 1270.0f, 63, false},
  };
  ExpectUpperNotes(cases, 128, 400);
}

// A low note's octave partial fades long before the note, and its upper partials, found as notes
// once its fundamental has faded under them, ring on a moment after it; an octave played with the
// note is about as loud, and a note played in its tail louder than a sixth of it.
TEST_F(NotePurificationTest, AnOctaveFadingWithinItsNoteAndAPartialRingingOnInItsTailAreHidden) {
  // A frame is 1/128 s. The held note lasts 256.
  const std::vector<UpperNote> cases = {
      {"octave fading 1 s before the note ends", 0, 128, 600.0f, 100, true},
      {"octave found 0.04 s sooner, fading", -5, 100, 600.0f, 63, true},
      {"octave three quarters as loud", 0, 128, 600.0f, 150, false},
      {"octave struck 0.1 s sooner", -13, 100, 600.0f, 63, false},
      {"octave ringing 0.2 s on", 0, 282, 600.0f, 63, false},
      {"fifth harmonic in the tail ringing 0.3 s on", 128, 166, 1500.0f, 30, true},
      {"octave in the tail 12 dB under ringing on", 128, 166, 600.0f, 50, false},
      {"fifth harmonic in the tail ringing 0.7 s on", 128, 218, 1500.0f, 30, false},
  };
  ExpectUpperNotes(cases, 256, 600);
}

// A held 150 Hz note of a rich timbre (its fundamental weak, its octave and double octave strong,
// as a low organ pipe's) and notes found over it 0.5 s into it: a partial the analysis takes for a
// note of its own, its level moving from the held note's harmonic to the new note, brings no
// attack and is hidden; a note played there adds its own level and stays.
TEST_F(NotePurificationTest, APartialFoundLaterInAHeldNoteIsHiddenAndANotePlayedOnItIsNot) {
  struct Case {
    const char* name;
    float hz;
    int frames;         // from 64 frames after the held note's start (256 frames, level 200)
    uint16_t level;     // of the note over it (harmonic 1)
    int32_t summary;    // its level summary
    bool takesPartial;  // the held note's harmonic at its frequency falls silent from its start
    uint16_t before;    // level of a note of its pitch ending where it starts (0: none)
    double fallDb;      // how far the held note's harmonic there falls over the 64 frames before it
    int lateFrames;     // frames from its onset to its attack, carrying the partial's level
    bool inner;
  };
  const Case cases[] = {
      {"double octave without an attack", 600.0f, 96, 4000, 200, true, 0, 0.0, 0, true},
      {"octave without an attack", 300.0f, 160, 3000, 150, true, 0, 0.0, 0, true},
      // The partial doubles (6 dB) as the held note's ranks beat.
      {"octave swelling on its partial", 300.0f, 96, 6000, 150, true, 0, 0.0, 0, true},
      {"octave swelling on its rising partial", 300.0f, 96, 6000, 150, true, 0, -6.0, 0, true},
      // A struck string's partial decays (here by 12 dB): the same rise (5.4 dB) is an attack.
      {"octave struck over its decaying partial", 300.0f, 96, 6000, 150, true, 0, 12.0, 0, false},
      // Found 0.05 s before its attack: over a decaying partial the next 0.05 s show the attack.
      {"octave struck over its decaying partial, found early", 300.0f, 96, 6000, 150, true, 0, 12.0, 6,
       false},
      {"octave swelling 0.05 s after its onset", 300.0f, 96, 6000, 150, true, 0, 0.0, 6, true},
      {"octave played", 300.0f, 96, 6000, 150, false, 0, 0.0, 0, false},
      // 5000 over the partial's 3000 raises the level there by 8.5 dB.
      {"octave played half again as loud as the partial", 300.0f, 96, 5000, 150, false, 0, 0.0, 0, false},
      {"twelfth played", 450.0f, 96, 4000, 150, false, 0, 0.0, 0, false},
      // The level before it is partly its own note's: the rise (3.5 dB) is no partial's swell.
      {"octave struck again", 300.0f, 96, 6000, 150, true, 1000, 0.0, 0, false},
      {"much louder than the held note", 600.0f, 96, 4000, 400, true, 0, 0.0, 0, false},
      {"held on after it", 600.0f, 220, 4000, 200, true, 0, 0.0, 0, false},
  };
  // Harmonics 1 to 8 of the held note, on the 16-bit level scale.
  const uint16_t kHeld[8] = {500, 3000, 1500, 4000, 800, 2000, 300, 1200};
  int held = 128;
  std::vector<uint32_t> upper;
  std::vector<uint32_t> heldNotes;
  for (const Case& c : cases) {
    TLNoteAnalysis* a = MakeSteadyAnalysis(256, 8, 150.0f, 0);
    const int harmonic = static_cast<int>(std::lround(c.hz / 150.0f));
    for (int h = 0; h < 8; ++h) {
      for (int f = 0; f < 256; ++f) {
        const bool atIt = h + 1 == harmonic;
        const double fall = atIt && f < 64 ? std::pow(10.0, c.fallDb * (64 - f) / 64.0 / 20.0) : 1.0;
        a->harmonics[h]->amplitudes[f] =
            atIt && c.takesPartial && f >= 64 ? 0 : static_cast<uint16_t>(std::lround(kHeld[h] * fall));
      }
    }
    heldNotes.push_back(AddAnalysedNote(held, a));
    Notes().notes[heldNotes.back()].parts[0].level = 200;
    if (c.before > 0) AddAnalysedNote(held + 32, MakeSteadyAnalysis(32, 2, c.hz, c.before));
    TLNoteAnalysis* over = MakeSteadyAnalysis(c.frames, 2, c.hz, c.level);
    for (int f = 0; f < c.lateFrames; ++f) over->harmonics[0]->amplitudes[f] = kHeld[harmonic - 1];
    const uint32_t k = AddAnalysedNote(held + 64, over);
    Notes().notes[k].parts[0].level = c.summary;
    upper.push_back(k);
    held += 400;
  }
  g_TLTracks[0].flags |= kTLTrackFlagFilterOn;
  TLRateMaskedNotes(0, 0.0f);
  for (size_t i = 0; i < upper.size(); ++i) {
    const Case& c = cases[i];
    ExpectInnerHarmonic(upper[i], c.inner, c.name);
    EXPECT_TRUE(NotePassesLevelFilter(&Notes().notes[heldNotes[i]], 0, -1.0f)) << c.name;
  }
}

// Small sets of notes found together: a reed's octave and twelfth sound with its note from its
// attack and are lost a little before it ends, the twelfth, louder than the note, found a frame or
// two sooner; a struck bar's double octave dies away soon after the attack. Played notes at those
// intervals stay: a piano note an octave under a held melody note, a melody doubling the bass an
// octave up found a moment sooner, a chord's quieter twelfth struck a moment sooner, a twelfth
// much louder than its note, a double octave played as loud, or one that lasts.
TEST_F(NotePurificationTest, PartialsFoundBesideTheirNoteAreHiddenAndPlayedDoublingsAreNot) {
  struct Found {
    int startAfter;  // frames after the set's start (1/128 s each)
    int frames;
    float hz;
    int32_t level;
    bool inner;
  };
  struct Case {
    const char* name;
    std::vector<Found> notes;
  };
  const Case cases[] = {
      {"sax note with its octave and twelfth",
       {{0, 128, 300.0f, 200, false}, {0, 118, 600.0f, 180, true}, {-3, 120, 900.0f, 300, true}}},
      {"chord's quieter twelfth struck sooner",
       {{0, 128, 300.0f, 200, false}, {-2, 130, 900.0f, 120, false}}},
      {"twelfth 7 dB louder let go sooner", {{0, 128, 300.0f, 200, false}, {0, 118, 900.0f, 450, false}}},
      {"piano octave under a held melody note", {{0, 128, 600.0f, 200, false}, {40, 60, 300.0f, 120, false}}},
      {"melody doubling the bass an octave up",
       {{0, 128, 300.0f, 100, false}, {-2, 126, 600.0f, 190, false}}},
      {"vibraphone double octave dying away", {{0, 64, 300.0f, 200, false}, {-2, 20, 1200.0f, 96, true}}},
      {"melody note struck on its chord's double octave",
       {{0, 64, 300.0f, 200, false}, {0, 20, 1200.0f, 130, false}}},
      {"double octave played short and as loud", {{0, 64, 300.0f, 200, false}, {0, 20, 1200.0f, 160, false}}},
      {"double octave let go after 0.47 s", {{0, 128, 300.0f, 200, false}, {0, 60, 1200.0f, 126, false}}},
  };
  int setStart = 128;
  std::vector<std::pair<uint32_t, const Found*>> added;
  std::vector<const char*> names;
  for (const Case& c : cases) {
    std::vector<const Found*> inOrder;
    for (const Found& n : c.notes) inOrder.push_back(&n);
    std::stable_sort(inOrder.begin(), inOrder.end(),
                     [](const Found* a, const Found* b) { return a->startAfter < b->startAfter; });
    for (const Found* n : inOrder) {
      const uint32_t k =
          AddAnalysedNote(setStart + n->startAfter, MakeSteadyAnalysis(n->frames, 2, n->hz, 12000));
      Notes().notes[k].parts[0].level = n->level;
      added.emplace_back(k, n);
      names.push_back(c.name);
    }
    setStart += 400;
  }
  g_TLTracks[0].flags |= kTLTrackFlagFilterOn;
  TLRateMaskedNotes(0, 0.0f);
  for (size_t i = 0; i < added.size(); ++i) {
    const std::string name =
        std::string(names[i]) + ", " + std::to_string(static_cast<int>(added[i].second->hz)) + " Hz";
    ExpectInnerHarmonic(added[i].first, added[i].second->inner, name.c_str());
  }
}

}  // namespace

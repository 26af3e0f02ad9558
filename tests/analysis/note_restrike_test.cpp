// Repeated notes: a note struck again is split at its second attack, and only there.
#include "analysis/notes/note_restrike.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/analysis_globals.h"
#include "song/analysis_fixtures.h"
#include "song/note_operations.h"
#include "song/song_globals.h"

namespace {

using song_test::AnalysedTrackTest;
using song_test::MakeSteadyAnalysis;

std::vector<float> Ramp(int frames, float from, float step) {
  std::vector<float> out;
  for (int i = 0; i < frames; ++i) out.push_back(from + step * static_cast<float>(i));
  return out;
}

std::vector<float> Joined(std::vector<float> a, const std::vector<float>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(NoteRestrikeTest, ASecondAttackIsARiseBackToTheNotesLoudnessAfterADipOrADecay) {
  struct Case {
    const char* name;
    std::vector<float> levels;
    int expected;  // the first frame of the second attack, -1 for none
  };
  const Case cases[] = {
      // A piano key struck again while it decays: no dip, a quick jump back up.
      {"struck on a decay", Joined(Ramp(20, -1.0f, -0.4f), Joined({-4, 0}, Ramp(20, -1.0f, -0.4f))), 20},
      // A tongued repeat: a deep gap, then a slow attack.
      {"after a gap", Joined(Joined(Ramp(20, 0.0f, 0.0f), {-20, -36}), {-27, -18, -9, -3, -1, 0, 0, 0, 0, 0}),
       22},
      // A slow attack that is still rising at the shortest piece is no second one.
      {"slow attack", Joined(Ramp(12, -40.0f, 3.5f), Ramp(20, -2.0f, 0.0f)), -1},
      // A swell that stays more than 4 dB under the note's loudness is no second attack.
      {"soft bump", Joined(Joined(Ramp(20, 0.0f, -0.5f), {-12, -6}), Ramp(10, -8.0f, 0.0f)), -1},
      // A rise too close to the end would leave a piece shorter than the shortest.
      {"at the end", Joined(Ramp(20, -1.0f, -0.4f), {-4, 0}), -1},
      // The next note's attack heard through a ringing note for a frame falls straight back.
      {"another note's attack",
       Joined(Joined(Ramp(20, -1.0f, -0.4f), {-9, -1, -9, -9.5f}), Ramp(15, -10.0f, -0.3f)), -1},
  };
  for (const Case& c : cases) {
    const auto count = static_cast<int32_t>(c.levels.size());
    EXPECT_EQ(TLRestrikeIndex(c.levels.data(), count, 5, 3, 8), c.expected) << c.name;
  }
  EXPECT_EQ(TLRestrikeIndex(nullptr, 0, 5, 3, 8), -1);
}

class NoteRestrikeTrackTest : public AnalysedTrackTest {
 protected:
  void SetUp() override {
    AnalysedTrackTest::SetUp();
    TLResetAnalysisGlobals();
  }
  static TLNoteList& Notes() { return g_TLTracks[0].lists[0]; }
  // Adds a note of the analysis at frame 128, splits the track's notes and checks that they come
  // to `notesAfter`, the second from frame 128 + 32 when two or more.
  static void ExpectSplitInto(TLNoteAnalysis* a, uint32_t notesAfter) {
    AddAnalysedNote(128, a);
    TLSplitNotesAtRestrikes();
    ASSERT_EQ(Notes().count, notesAfter);
    if (notesAfter >= 2) {
      EXPECT_NEAR(Notes().notes[1].start, (128 + 32) * song_test::kTestFramePeriod, 1e-4);
    }
  }
};

TEST_F(NoteRestrikeTrackTest, ThreeStrokesOfOneKeyBecomeThreeNotes) {
  // Three strokes of 0.25 s on one pitch, each decaying 0.25 dB a frame from full level: the
  // level before each new stroke lies 7.75 dB under the first's peak.
  const int stroke = 32;
  TLNoteAnalysis* a = MakeSteadyAnalysis(3 * stroke, 2, 300.0f, 20000);
  for (int f = 0; f < 3 * stroke; ++f) {
    song_test::SetFrameLevel(a, f,
                             static_cast<uint16_t>(20000.0 * std::pow(10.0, -0.25 * (f % stroke) / 20.0)));
  }
  AddAnalysedNote(128, a);
  TLSplitNotesAtRestrikes();
  ASSERT_EQ(Notes().count, 3u);
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(Notes().notes[k].start, (128 + k * stroke) * song_test::kTestFramePeriod, 1e-4) << k;
    EXPECT_NEAR(Notes().notes[k].end, (128 + (k + 1) * stroke) * song_test::kTestFramePeriod, 1e-4) << k;
  }
}

TEST_F(NoteRestrikeTrackTest, AWaveringNoteIsNoRepeatUnlessItsPitchHoldsOrItsLevelIsSmooth) {
  // 64 frames: a level wavering 1.5 dB a frame (a choir's voices beating under their vibrato) with
  // a dip at frames 38 and 39 and a rise from frame 40 back to its loudness, as a second attack's;
  // or a smooth decay of 0.25 dB a frame struck again at frame 32. The pitch holds at 300 Hz or
  // sways 20 cents at 5.5 Hz.
  const int frames = 64;
  auto wavering = [](int f) {
    const double pattern[4] = {0.0, -1.5, -3.0, -1.5};
    if (f == 38) return -4.0;
    if (f == 39) return -8.0;
    return pattern[f % 4];
  };
  auto struckAgain = [](int f) { return -0.25 * (f % 32); };
  struct Case {
    const char* name;
    double (*levelDb)(int);
    double swayCents;
    int secondStart;  // the frame the second note starts at, -1 for one note
  };
  const Case cases[] = {
      {"a choir's held note", +wavering, 20.0, -1},
      {"the same waver on a held pitch", +wavering, 0.0, 40},
      {"a repeat with vibrato on a smooth level", +struckAgain, 20.0, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (Notes().count > 0) TLDeleteNote(Notes().count - 1, 0, 0);
    TLNoteAnalysis* a = MakeSteadyAnalysis(frames, 2, 300.0f, 20000);
    for (int f = 0; f < frames; ++f) {
      song_test::SetFrameLevel(a, f, static_cast<uint16_t>(20000.0 * std::pow(10.0, c.levelDb(f) / 20.0)));
      const double cents = c.swayCents * std::sin(2.0 * M_PI * 5.5 * f * song_test::kTestFramePeriod);
      a->fundamental[f] = static_cast<float>(300.0 * std::pow(2.0, cents / 1200.0));
    }
    AddAnalysedNote(128, a);
    TLSplitNotesAtRestrikes();
    if (c.secondStart < 0) {
      EXPECT_EQ(Notes().count, 1u);
    } else {
      ASSERT_EQ(Notes().count, 2u);
      EXPECT_NEAR(Notes().notes[1].start, (128 + c.secondStart) * song_test::kTestFramePeriod, 1e-4);
    }
  }
}

TEST_F(NoteRestrikeTrackTest, AChordStruckAgainSplitsOnASmallerRiseThanALoneNote) {
  // Notes of 64 frames decaying `decay` dB a frame (0.25: 7.75 dB under their attack by frame 31),
  // struck again with a rise of 4.75 dB (less than a lone note's second attack needs): at frame
  // 32, or at `lateBy` frames after it.
  const int frames = 64;
  struct Voice {
    float hz;
    int lateBy;
    double decay = 0.25;
  };
  struct Case {
    const char* name;
    std::vector<Voice> voices;
    uint32_t notesAfter;
  };
  const Case cases[] = {
      {"a lone note", {{300.0f, 0}}, 1},
      {"a chord of three struck again together", {{300.0f, 0}, {400.0f, 1}, {500.0f, 0}}, 6},
      // Two voices may swell together by chance.
      {"two notes rising together", {{300.0f, 0}, {400.0f, 1}}, 2},
      {"three notes whose rises lie four frames apart", {{300.0f, 0}, {400.0f, 4}, {500.0f, 8}}, 3},
      {"one pitch three times (a note and its copies)", {{300.0f, 0}, {300.0f, 0}, {300.0f, 0}}, 3},
      // A bowed or sung chord's swell: 3.1 dB under the attack before it rises together.
      {"a chord swelling from a shallow dip", {{300.0f, 0, 0.1}, {400.0f, 0, 0.1}, {500.0f, 0, 0.1}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (Notes().count > 0) TLDeleteNote(Notes().count - 1, 0, 0);
    for (const Voice& v : c.voices) {
      TLNoteAnalysis* a = MakeSteadyAnalysis(frames, 2, v.hz, 20000);
      const int again = 32 + v.lateBy;
      for (int f = 0; f < frames; ++f) {
        const double before = -v.decay * (again - 1);
        const double db = f < again ? -v.decay * f : before + 4.75 - v.decay * (f - again);
        song_test::SetFrameLevel(a, f, static_cast<uint16_t>(20000.0 * std::pow(10.0, db / 20.0)));
      }
      AddAnalysedNote(128, a);
    }
    TLSplitNotesAtRestrikes();
    EXPECT_EQ(Notes().count, c.notesAfter);
  }
}

TEST_F(NoteRestrikeTrackTest, ATonguedRepeatSplitsOnAChordsSmallerRise) {
  // A held note (0 dB) whose level falls to `depth` dB, over 4 frames (a wind let go and tongued
  // again) or from its attack on (a struck note's decay), then rises 5 dB in 4 frames (less than a
  // lone note's second attack needs) and on, 1 dB a frame, back to its loudness.
  const int frames = 64;
  struct Case {
    const char* name;
    double depth;
    bool quick;
    uint32_t notesAfter;
  };
  const Case cases[] = {
      {"a tongued repeat", -10.0, true, 2},
      {"the same rise after a decay", -10.0, false, 1},
      {"a shallow quick dip", -5.0, true, 1},
      // A bow turned: a dip too shallow for a tongued repeat's, yet a clear one, and a rise too
      // slow for a struck one.
      {"a bowed repeat", -7.0, true, 2},
      {"the same rise after a decay as deep", -7.0, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (Notes().count > 0) TLDeleteNote(Notes().count - 1, 0, 0);
    TLNoteAnalysis* a = MakeSteadyAnalysis(frames, 2, 300.0f, 20000);
    for (int f = 0; f < frames; ++f) {
      double db = 0.0;
      if (f < 32) {
        db = c.quick ? (f < 28 ? 0.0 : c.depth * (f - 27) / 4.0) : c.depth * f / 31.0;
      } else {
        db = std::min(0.0, f < 36 ? c.depth + 1.25 * (f - 31) : c.depth + 5.0 + (f - 35));
      }
      song_test::SetFrameLevel(a, f, static_cast<uint16_t>(20000.0 * std::pow(10.0, db / 20.0)));
    }
    ExpectSplitInto(a, c.notesAfter);
  }
}

TEST_F(NoteRestrikeTrackTest, ABowedRepeatDipsInEveryPartialTogether) {
  // Three partials (20000, 3000 and 3000 at full level) whose sum falls 7 dB over 4 frames and
  // climbs back as a bow's new stroke does: every partial dipping with it, or the loud one alone
  // taken off under the other two held on (a wind's partial whose phases cancel for a moment).
  const int frames = 64;
  const double full[3] = {20000.0, 3000.0, 3000.0};
  const double total = full[0] + full[1] + full[2];
  struct Case {
    const char* name;
    bool together;
    uint32_t notesAfter;
  };
  const Case cases[] = {
      {"every partial dips", true, 2},
      {"one partial taken off", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (Notes().count > 0) TLDeleteNote(Notes().count - 1, 0, 0);
    TLNoteAnalysis* a = MakeSteadyAnalysis(frames, 3, 300.0f, 20000);
    for (int f = 0; f < frames; ++f) {
      const double db = f < 32 ? (f < 28 ? 0.0 : -7.0 * (f - 27) / 4.0)
                               : std::min(0.0, f < 36 ? -7.0 + 1.25 * (f - 31) : -2.0 + (f - 35));
      const double gain = std::pow(10.0, db / 20.0);
      for (int h = 0; h < 3; ++h) {
        double level = c.together ? full[h] * gain : full[h];
        if (!c.together && h == 0) level = total * gain - full[1] - full[2];
        a->harmonics[h]->amplitudes[f] = static_cast<uint16_t>(level);
      }
    }
    ExpectSplitInto(a, c.notesAfter);
  }
}

TEST_F(NoteRestrikeTrackTest, AKeyStruckAgainInAChordBrightensWhileItsLowPartialsHold) {
  // Eight partials: the first four (20000, then 4000 each) decaying 0.1 and 0.2 dB a frame, the
  // upper four (2000 each) 1 dB a frame, 6 dB under the attack by frame 31. At frame 32 the upper
  // partials come back to `upperAgain` each (none: they go on as before) and decay 0.5 dB a frame
  // (the chord struck), a rise of less than a lone note's second attack needs; the low partials
  // step up by `lowStepDb` and from there fall by `lowFallDb` a frame more than before. A note of
  // another pitch starts at frame 32 (the chord's other keys), but for a key struck alone.
  const int frames = 64;
  struct Case {
    const char* name;
    uint32_t notesAfter;
    double upperAgain, lowStepDb, lowFallDb;
    double waverDb = 0.0;  // the low partials up by this much every other frame before the rise
    bool chord = true;
  };
  // The notes after the split, the chord's other note among them.
  const Case cases[] = {
      {"the key struck again", 3, 3000.0, 2.0, 0.0},
      {"the key let go as the chord is struck", 2, 3000.0, 0.0, 0.8},
      {"the key held under a note whose partials fall on its own", 2, 3000.0, 0.0, 0.0},
      {"the low partials swelling, no brighter", 2, 0.0, 4.0, 0.0},
      {"a bowed tone wavering before the same rise", 2, 3000.0, 2.0, 0.0, 1.5},
      {"the key struck again alone", 1, 3000.0, 2.0, 0.0, 0.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (Notes().count > 0) TLDeleteNote(Notes().count - 1, 0, 0);
    TLNoteAnalysis* a = MakeSteadyAnalysis(frames, 8, 300.0f, 20000);
    for (int f = 0; f < frames; ++f) {
      const int after = std::max(0, f - 32);
      for (int h = 0; h < 8; ++h) {
        double level = 0.0;
        if (h < 4) {
          const double decay = h == 0 ? 0.1 : 0.2;
          const double db = -decay * f + (f >= 32 ? c.lowStepDb - c.lowFallDb * after : c.waverDb * (f % 2));
          level = (h == 0 ? 20000.0 : 4000.0) * std::pow(10.0, db / 20.0);
        } else if (f < 32 || c.upperAgain == 0.0) {
          level = 2000.0 * std::pow(10.0, -1.0 * f / 20.0);
        } else {
          level = c.upperAgain * std::pow(10.0, -0.5 * (f - 32) / 20.0);
        }
        a->harmonics[h]->amplitudes[f] = static_cast<uint16_t>(level);
      }
    }
    if (c.chord) AddAnalysedNote(128 + 32, MakeSteadyAnalysis(32, 2, 450.0f, 20000));
    ExpectSplitInto(a, c.notesAfter);
  }
}

TEST_F(NoteRestrikeTrackTest, ALegatoBowedRepeatSoundsAsTheNotesOpeningAgain) {
  // 80 frames of two partials: the note opens 12 dB under its loudness, then its first partial
  // climbs from 6 dB under it to full over 16 frames while its second falls from 6 to 20 dB under
  // it, under a 15-cent vibrato at 4.5 Hz from its start. From frame 37 to 42 the first partial
  // dips only 4 dB (a bow turned legato): from there the opening sounds again (its partials and
  // its vibrato starting over), or the sustain goes on, or the partials open again while the
  // vibrato runs on.
  const int frames = 80;
  const int again = 40;
  struct Case {
    const char* name;
    bool partialsOpenAgain;
    bool vibratoStartsOver;
    uint32_t notesAfter;
  };
  const Case cases[] = {
      {"the opening sounds again", true, true, 2},
      {"the sustain goes on after the dip", false, false, 1},
      {"the partials open again under a running vibrato", true, false, 1},
  };
  const auto partialDb = [](int h, int f) {
    if (f < 3) return -12.0;
    const double settled = f < 16 ? f / 16.0 : 1.0;
    return h == 0 ? -6.0 + 6.0 * settled : -6.0 - 14.0 * settled;
  };
  const auto amplitude = [](double db) { return static_cast<uint16_t>(20000.0 * std::pow(10.0, db / 20.0)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (Notes().count > 0) TLDeleteNote(Notes().count - 1, 0, 0);
    TLNoteAnalysis* a = MakeSteadyAnalysis(frames, 2, 300.0f, 20000);
    for (int f = 0; f < frames; ++f) {
      const int from = c.partialsOpenAgain && f >= again + 3 ? f - again : std::max(f, 16);
      double first = f < again ? partialDb(0, f) : partialDb(0, from);
      double second = f < again ? partialDb(1, f) : partialDb(1, from);
      if (f >= again - 3 && f < again + 3) {
        first = f < again ? -4.0 * (f - again + 4) / 3.0 : -4.0;
        second = -20.0;
      }
      a->harmonics[0]->amplitudes[f] = amplitude(first);
      a->harmonics[1]->amplitudes[f] = amplitude(second);
      const int swaying = c.vibratoStartsOver && f >= again ? f - again : f;
      const double cents = 15.0 * std::sin(2.0 * M_PI * 4.5 * swaying * song_test::kTestFramePeriod);
      a->fundamental[f] = static_cast<float>(300.0 * std::pow(2.0, cents / 1200.0));
    }
    AddAnalysedNote(128, a);
    TLSplitNotesAtRestrikes();
    for (uint32_t q = 0; q < Notes().count; ++q) ASSERT_EQ(Notes().count, c.notesAfter);
    if (c.notesAfter == 2) {
      EXPECT_NEAR(Notes().notes[1].start, (128 + again) * song_test::kTestFramePeriod, 1.5e-2);
    }
  }
}

// A chord's low note struck again: the note found an octave or two under it across the change is
// no note played, while a bass struck before the chord and let go with it, or a beat before it,
// or held on under it, is; so is a chord's note struck over a lower one as its octave is repeated.
TEST_F(NoteRestrikeTrackTest, ANoteUnderAChordNoteStruckAgainIsAGhostOnlyAcrossTheChange) {
  struct Case {
    const char* name;
    float lowHz;
    int lowFrom;  // frames from the end of the first 100 Hz note (128 frames a second)
    int lowFrames;
    int againFrom;  // frames from the end of the first 100 Hz note to its second strike
    bool ghost;
    bool under = false;  // a 40 Hz note struck with the low note
  };
  const Case cases[] = {
      {"octave under, across the change", 50.0f, 0, 56, 30, true},
      {"two octaves under, a moment after the release", 25.0f, 3, 30, 12, true},
      {"a fifth under", 66.7f, 0, 56, 30, false},
      {"let go as the chord is struck", 50.0f, 0, 31, 30, false},
      {"held on under the chord", 50.0f, 0, 128, 30, false},
      {"a beat before the chord", 50.0f, 0, 80, 64, false},
      {"long after the release", 50.0f, 20, 36, 30, false},
      {"struck over a lower note", 50.0f, 0, 56, 30, false, true},
  };
  int at = 128;
  std::vector<uint32_t> low;
  for (const Case& c : cases) {
    AddAnalysedNote(at, MakeSteadyAnalysis(128, 2, 100.0f, 20000));
    const int end = at + 128;
    low.push_back(AddAnalysedNote(end + c.lowFrom, MakeSteadyAnalysis(c.lowFrames, 2, c.lowHz, 20000)));
    if (c.under) AddAnalysedNote(end + c.lowFrom, MakeSteadyAnalysis(128, 2, 40.0f, 20000));
    AddAnalysedNote(end + c.againFrom, MakeSteadyAnalysis(128, 2, 100.0f, 20000));
    at += 600;
  }
  for (size_t i = 0; i < low.size(); ++i) {
    EXPECT_EQ(TLNoteIsRestrikeGhost(0, static_cast<int32_t>(low[i])), cases[i].ghost) << cases[i].name;
    EXPECT_FALSE(TLNoteIsRestrikeGhost(0, static_cast<int32_t>(low[i]) - 1)) << cases[i].name;
  }
}

}  // namespace

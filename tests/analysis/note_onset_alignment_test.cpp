// Low notes of a chord found late start with the chord's attack; notes with an attack of their own,
// or too far from a higher note, stay where they were found.
#include "analysis/notes/note_onset_alignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "song/analysis_fixtures.h"
#include "song/song_globals.h"

namespace {

using song_test::AnalysedTrackTest;
using song_test::kTestFramePeriod;
using song_test::MakeSteadyAnalysis;
using song_test::SetFrameLevel;

class NoteOnsetAlignmentTest : public AnalysedTrackTest {
 protected:
  static TLNoteList& Notes() { return g_TLTracks[0].lists[0]; }
  // A steady note of `hz` found at frame `at`, 118 frames long; with `swell` its level swells over
  // its first 0.2 s, with `ownAttack` it jumps 12 dB within its first frames.
  void AddLateNote(float hz, int at, bool ownAttack, bool swell) {
    TLNoteAnalysis* late = MakeSteadyAnalysis(118, 2, hz, 8000);
    for (int f = 0; swell && f < 25; ++f) SetFrameLevel(late, f, static_cast<uint16_t>(2000 + 240 * f));
    if (ownAttack) {
      SetFrameLevel(late, 0, 2000);
      SetFrameLevel(late, 1, 4000);
    }
    AddAnalysedNote(at, late);
  }
  // The note of `hz` found `lag` frames after `group` is there once, starting at `group` when
  // `moved`, else where it was found, with its rhythm start, in the sorted list.
  static void ExpectLateNote(float hz, int group, int lag, bool moved, const char* name) {
    const float first = static_cast<float>(group * kTestFramePeriod);
    const float found = static_cast<float>((group + lag) * kTestFramePeriod);
    const TLNoteList& list = Notes();
    int seen = 0;
    for (uint32_t k = 0; k < list.count; ++k) {
      const TLNote& note = list.notes[k];
      if (note.parts[0].frequency != hz || note.start < first - 0.2f || note.start > found + 0.01f ||
          note.end < found + 0.5f) {
        continue;
      }
      ++seen;
      EXPECT_FLOAT_EQ(note.start, moved ? first : found) << name;
      EXPECT_FLOAT_EQ(note.chordStart, note.start) << name;
      if (k > 0) {
        EXPECT_LE(list.notes[k - 1].start, note.start) << name;
      }
    }
    EXPECT_EQ(seen, 1) << name;
  }
};

TEST_F(NoteOnsetAlignmentTest, ALowNoteFoundLateInItsChordStartsWithIt) {
  constexpr float kC2 = 65.41f, kC3 = 130.81f, kC4 = 261.63f, kD5 = 587.33f, kC5 = 523.25f;
  struct Case {
    const char* name;
    float higher;  // the note found first, at the group's start (Hz)
    float late;    // the note found after it (Hz)
    int lag;       // frames (1/128 s) after the first
    bool ownAttack;
    bool quietHigher;  // the note found first is more than 10 dB under the late one
    bool heldBefore;   // a note of the late note's pitch sounds from before the first
    bool moved;
    // How long the note found first lasts (0: until 15 frames after the late note is found, too
    // short a hold for a slowly speaking note's chord mate).
    int higherFrames = 0;
  };
  const Case cases[] = {
      {"bass found late in its chord", kC5, kC3, 10, false, false, false, true},
      {"bass with an attack of its own", kC5, kC3, 10, true, false, false, false},
      {"bass found with its chord", kC5, kC3, 3, false, false, false, false},
      {"bass found later than a chord's lag", kC5, kC3, 20, false, false, false, false},
      {"middle note found late", kC5, kC4, 9, false, false, false, true},
      {"middle note later than its lag", kC5, kC4, 12, false, false, false, false},
      {"high note after a higher one", 1046.5f, kD5, 9, false, false, false, false},
      {"bass after a lower note", kC2, kC3, 10, false, false, false, false},
      {"bass after a quiet noise over it", kC5, kC3, 10, false, true, false, false},
      {"bass after a short noise over it", kC5, kC3, 10, false, false, false, false, 14},
      {"bass struck again while it sounds", kC5, kC3, 10, false, false, true, false},
  };
  int group = 256;
  for (const Case& c : cases) {
    if (c.heldBefore) AddAnalysedNote(group - 64, MakeSteadyAnalysis(70, 2, c.late, 8000));
    const int higherFrames = c.higherFrames > 0 ? c.higherFrames : c.lag + 15;
    const uint32_t higher = AddAnalysedNote(group, MakeSteadyAnalysis(higherFrames, 2, c.higher, 8000));
    if (c.quietHigher) Notes().notes[higher].parts[0].level = 30;
    AddLateNote(c.late, group + c.lag, c.ownAttack, false);
    group += 512;
  }
  TLAlignLateChordNotes();
  group = 256;
  for (const Case& c : cases) {
    ExpectLateNote(c.late, group, c.lag, c.moved, c.name);
    group += 512;
  }
}

TEST_F(NoteOnsetAlignmentTest, ASlowlySpeakingNoteFoundLateStartsWithItsChord) {
  constexpr float kG4 = 392.0f, kE5 = 659.25f, kC6 = 1046.5f;
  struct Case {
    const char* name;
    float mate;  // the note of its chord found first (Hz)
    int lag;     // frames (1/128 s) after it that the E5 is found
    int mateFrames;
    uint16_t mateLevel;
    bool swell;      // the E5's level swells over its first 0.2 s
    bool ownAttack;  // the E5's level jumps 12 dB within its first frames
    bool moved;
    int heldAt = 0;  // an E5 found this many frames after the mate, for `heldFrames` (0: none)
    int heldFrames = 0;
    bool mateDies = false;    // the mate's level falls 8.5 dB from its 10th frame on (struck)
    bool mateSwells = false;  // the mate's level swells 12 dB over its first 0.3 s (a choir)
  };
  const Case cases[] = {
      {"a swelling note found late in its chord", kG4, 12, 160, 8000, true, false, true},
      {"a steady note found late under a higher one", kC6, 14, 160, 8000, false, false, true},
      {"a note with an attack of its own", kG4, 12, 160, 8000, false, true, false},
      {"later than a slow note's lag", kG4, 20, 160, 8000, true, false, false},
      {"a fifth of a second late in a swelling chord", kG4, 26, 160, 8000, true, false, true, 0, 0, false,
       true},
      {"later than a swelling chord's lag", kG4, 36, 160, 8000, true, false, false, 0, 0, false, true},
      {"after a note let go as it speaks", kG4, 12, 24, 8000, true, false, false},
      {"after a note far quieter than it", kG4, 12, 160, 3000, true, false, false},
      {"struck again while it sounds", kG4, 12, 160, 8000, true, false, false, -64, 70},
      {"after its pitch let go since the chord", kG4, 12, 160, 8000, true, false, false, 2, 8},
      {"after a struck note dying away", kG4, 12, 160, 8000, true, false, false, 0, 0, true},
  };
  int group = 256;
  for (const Case& c : cases) {
    if (c.heldAt < 0) AddAnalysedNote(group + c.heldAt, MakeSteadyAnalysis(c.heldFrames, 2, kE5, 8000));
    TLNoteAnalysis* mate = MakeSteadyAnalysis(c.mateFrames, 2, c.mate, c.mateLevel);
    for (int f = 10; c.mateDies && f < c.mateFrames; ++f) SetFrameLevel(mate, f, 3000);
    for (int f = 0; c.mateSwells && f < 38; ++f)
      SetFrameLevel(mate, f, static_cast<uint16_t>(2000 + 160 * f));
    AddAnalysedNote(group, mate);
    if (c.heldAt > 0) AddAnalysedNote(group + c.heldAt, MakeSteadyAnalysis(c.heldFrames, 2, kE5, 8000));
    AddLateNote(kE5, group + c.lag, c.ownAttack, c.swell);
    group += 512;
  }
  TLAlignLateChordNotes();
  group = 256;
  for (const Case& c : cases) {
    ExpectLateNote(kE5, group, c.lag, c.moved, c.name);
    group += 512;
  }
}

// A track whose notes swell (a choir, bowed strings, an organ) has each of them move earlier by
// one lead read from how their levels rise, keeping the time between them; a track of struck
// notes, or of a single line found as it begins to rise, or with only a few swelling notes among
// struck ones, or with too few notes to tell, stays.
TEST_F(NoteOnsetAlignmentTest, ATrackOfSwellingNotesStartsWhereTheirSoundBegins) {
  constexpr float kG3 = 196.0f, kD4 = 293.66f;
  // Found at 3000 and rising by 500 a frame: within 3 dB of 8000 at frame 6, and carried back,
  // silent 6 frames before it was found.
  constexpr int kSwellLeadFrames = 6;
  enum Shape { kSwelling, kRisingFromSilence, kStruck, kStruckAFrameEarly };
  struct Case {
    const char* name;
    int notes;
    int swelling;  // the first this many notes swell, the others have `other`'s shape
    Shape other;
    int firstAt;  // the first note's frame
    bool moved;
  };
  const Case cases[] = {
      {"a choir's swelling notes", 12, 12, kSwelling, 64, true},
      {"swelling notes from the file's start", 12, 12, kSwelling, 2, true},
      {"a piano's struck notes", 12, 0, kStruck, 64, false},
      {"struck notes found a frame before their top", 12, 0, kStruckAFrameEarly, 64, false},
      {"a line found as it begins to rise", 12, 0, kRisingFromSilence, 64, false},
      {"a few swelling notes among struck ones", 12, 4, kStruck, 64, false},
      {"too few notes to tell", kSlowTrackLeastNotes - 1, kSlowTrackLeastNotes - 1, kSwelling, 64, false},
  };
  // A whole number of frames.
  const double lead = std::round(std::min(kSlowTrackMostLeadSeconds, kSwellLeadFrames * kTestFramePeriod) /
                                 kTestFramePeriod) *
                      kTestFramePeriod;
  ASSERT_GE(kSwellLeadFrames * kTestFramePeriod, kSlowTrackLeastLeadSeconds);
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    std::vector<float> found;
    for (int n = 0; n < c.notes; ++n) {
      TLNoteAnalysis* a = MakeSteadyAnalysis(60, 2, n % 2 == 0 ? kG3 : kD4, 8000);
      const Shape shape = n < c.swelling ? kSwelling : c.other;
      for (int f = 0; f < 60; ++f) {
        int level = 8000 - 50 * f;
        if (shape == kSwelling) level = std::min(8000, 3000 + 500 * f);
        if (shape == kRisingFromSilence) level = std::min(8000, 100 + 500 * f);
        if (shape == kStruckAFrameEarly && f == 0) level = 3000;
        SetFrameLevel(a, f, static_cast<uint16_t>(level));
      }
      const int at = c.firstAt + 40 * n;
      AddAnalysedNote(at, a);
      found.push_back(static_cast<float>(at * kTestFramePeriod));
    }
    const int moved = TLMoveSlowTrackNotesToTheirSound();
    EXPECT_EQ(moved, c.moved ? c.notes : 0) << c.name;
    const TLNoteList& list = Notes();
    ASSERT_EQ(list.count, static_cast<uint32_t>(c.notes)) << c.name;
    for (uint32_t k = 0; k < list.count; ++k) {
      const TLNote& note = list.notes[k];
      const float was = found[k];
      const double expected = c.moved ? std::max(0.0, was - lead) : was;
      EXPECT_NEAR(note.start, expected, 1e-4) << c.name << " note " << k;
      EXPECT_NEAR(note.end - note.start, 60 * kTestFramePeriod, 1e-4) << c.name << " note " << k;
      EXPECT_FLOAT_EQ(note.chordStart, note.start) << c.name << " note " << k;
      EXPECT_FLOAT_EQ(note.detectedStart, was) << c.name << " note " << k;
    }
  }
}

}  // namespace

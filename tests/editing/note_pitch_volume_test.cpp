// The Notes menu's pitch and volume commands on the selected notes, Strip Ends of Track and the
// transposition of a track: what each does to the selected notes and their analyses (and not to
// the others), and that undo gives back the song byte for byte.
#include "editing/note_pitch_volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "editing/editing_globals.h"
#include "editing/note_edit_fixture.h"
#include "platform/messages/message_tables.h"
#include "song/note_effects.h"
#include "song/note_helpers.h"
#include "song/time_base.h"
#include "song/unit_conversion.h"

namespace {

using editing_test::NoteEditTest;

float Hz(double pitch) { return static_cast<float>(440.0 * std::pow(2.0, (pitch - 69.0) / 12.0)); }

class NotePitchVolumeTest : public NoteEditTest {
 protected:
  void SetUp() override {
    NoteEditTest::SetUp();
    // Note 0 at 60.4 with frames alternating between 60.4 and 61.3; notes 1 and 2 steady.
    AddAnalysedNote(0.5f, 40, 60.4f);
    for (int32_t f = 1; f < 40; f += 2) {
      Analysis(0)->fundamental[f] = Hz(61.3);
      for (int32_t h = 0; h < 3; ++h)
        Analysis(0)->harmonics[h]->frequencies[f] = Hz(61.3) * static_cast<float>(h + 1);
    }
    AddAnalysedNote(1.0f, 40, 64.0f);
    AddAnalysedNote(2.0f, 40, 67.0f);
    Select({0, 1});
  }

  static uint16_t Amplitude(uint32_t note, int32_t h, int32_t frame) {
    return Analysis(note)->harmonics[h]->amplitudes[frame];
  }
  static const TLNoteEffect* Effect(uint32_t note, uint8_t type) {
    const int32_t at = TLFindNoteEffect(Analysis(note), type);
    return at < 0 ? nullptr : &Analysis(note)->effects[at];
  }
};

struct EffectCase {
  const char* name;
  std::function<void()> command;
  uint8_t type;
  int32_t mode;
  float amount;
  float secondAmount;
};

// In pitch-bend view each command adds one effect to each selected note, none to the others.
// (A sequence track, which undo shows in pitch-bend view again.)
TEST_F(NotePitchVolumeTest, PitchBendCommandsAddTheirEffectToTheSelectedNotesOnly) {
  g_TLTracks[0].flags |= kTLTrackFlagSequence;
  const EffectCase cases[] = {
      {"quantize", [] { TLQuantizeSelectedNotesPitch(1, false, true, false); }, 2, 1, 0.0f, 0.0f},
      {"flatten", [] { TLFlattenSelectedNotesPitch(); }, 2, 2, 0.0f, 0.0f},
      {"slide up", [] { TLSlideSelectedNotesUp(); }, 3, 1, 1.0f, 0.0f},
      {"slide down", [] { TLSlideSelectedNotesDown(); }, 3, 1, -1.0f, 0.0f},
      {"vibrato", [] { TLAddVibratoToSelectedNotes(false, true, false); }, 1, 0, 0.15f, 7.0f},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(c.name);
    g_WaveviewNoteMode = 8;
    const std::vector<uint8_t> before = SongBytes();
    c.command();
    for (uint32_t note : {0u, 1u}) {
      const TLNoteEffect* effect = Effect(note, c.type);
      ASSERT_NE(effect, nullptr) << note;
      EXPECT_EQ(effect->mode, c.mode);
      EXPECT_FLOAT_EQ(effect->amount, c.amount);
      EXPECT_FLOAT_EQ(effect->secondAmount, c.secondAmount);
    }
    EXPECT_EQ(Analysis(2)->effectCount, 0);
    ExpectUndoRestores(before);
  }
}

TEST_F(NotePitchVolumeTest, PitchBendOnlyCommandsDoNothingInNotesView) {
  const int32_t depth = g_TLUndoRing.depth;
  const std::vector<uint8_t> before = SongBytes();
  TLFlattenSelectedNotesPitch();
  TLSlideSelectedNotesUp();
  TLAddVibratoToSelectedNotes(false, true, false);
  EXPECT_EQ(g_TLUndoRing.depth, depth);
  EXPECT_EQ(song_test::FirstDifference(SongBytes(), before), -1);
}

TEST_F(NotePitchVolumeTest, VibratoAccumulatesAndTheRemoveFormTakesItBack) {
  g_WaveviewNoteMode = 8;
  TLAddVibratoToSelectedNotes(false, true, false);
  TLAddVibratoToSelectedNotes(false, true, false);
  EXPECT_NEAR(Effect(0, 1)->amount, 0.3f, 1e-6);
  TLAddVibratoToSelectedNotes(false, true, true);
  EXPECT_NEAR(Effect(0, 1)->amount, 0.15f, 1e-6);
}

// In notes view quantising snaps each frame to its own semitone and the note to its semitone;
// percussive notes are left alone.
TEST_F(NotePitchVolumeTest, QuantizeInNotesViewSnapsEachFrameAndTheNote) {
  Analysis(1)->flags |= kTLAnalysisPercussive;
  const float percussiveFrequency = Note(1).parts[0].frequency;
  const std::vector<uint8_t> before = SongBytes();
  TLQuantizeSelectedNotesPitch(0, false, true, false);
  EXPECT_EQ(Note(0).parts[0].pitch, 60.0f);
  EXPECT_NEAR(Note(0).parts[0].frequency, 261.6256f, 1e-3);
  for (int32_t f = 0; f < 40; ++f) {
    EXPECT_NEAR(Analysis(0)->fundamental[f], Hz(f % 2 == 0 ? 60 : 61), 1e-2) << f;
    // The harmonics move with their fundamental.
    EXPECT_NEAR(Analysis(0)->harmonics[2]->frequencies[f], 3 * Hz(f % 2 == 0 ? 60 : 61), 5e-2) << f;
  }
  EXPECT_EQ(Note(1).parts[0].frequency, percussiveFrequency);
  EXPECT_EQ(Analysis(0)->effectCount, 0);
  ExpectUndoRestores(before);
}

// Volume: decibel changes scale every amplitude and the level (limited to 32767); set-to-percent
// aims each halving of the percentage at -10 dB and scales the harmonics by target / level.
TEST_F(NotePitchVolumeTest, VolumeCommandsScaleTheSelectedNotesAmplitudesAndLevels) {
  struct Case {
    const char* name;
    std::function<void()> command;
    int32_t startLevel;
    double gain;  // on every amplitude (0: by target / start level)
    int32_t level;
  };
  const Case cases[] = {
      {"double", [] { ChangeSelectedNotesVolume(10.0f); }, 8000, 3.16227766, 25298},
      {"halve", [] { ChangeSelectedNotesVolume(-10.0f); }, 8000, 0.316227766, 2529},
      {"+3 dB at the top", [] { ChangeSelectedNotesVolume(3.0f); }, 30000, 1.41253754, 32767},
      {"set to 50 %", [] { SetSelectedNotesVolume(50); }, 8000, 10361.8 / 8000, 10361},
      {"set to 75 %", [] { SetSelectedNotesVolume(75); }, 8000, 20319.7 / 8000, 20319},
      {"set to 100 % on a quiet note", [] { SetSelectedNotesVolume(100); }, 500, 32767.0 / 500, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t n = 0; n < 3; ++n) Note(n).parts[0].level = c.startLevel;
    const std::vector<uint8_t> before = SongBytes();
    const uint16_t untouched = Amplitude(2, 1, 5);
    std::vector<uint16_t> old;
    for (int32_t h = 0; h < 3; ++h) old.push_back(Amplitude(0, h, 7));
    c.command();
    for (uint32_t note : {0u, 1u}) EXPECT_EQ(Note(note).parts[0].level, c.level) << note;
    for (int32_t h = 0; h < 3; ++h) {
      EXPECT_NEAR(Amplitude(0, h, 7), std::min(32767.0, old[h] * c.gain), 1.0) << h;
    }
    EXPECT_EQ(Amplitude(2, 1, 5), untouched);
    EXPECT_EQ(Note(2).parts[0].level, c.startLevel);
    ExpectUndoRestores(before);
  }
}

TEST_F(NotePitchVolumeTest, StripEndsDeletesTheTimeBeforeTheFirstAndAfterTheLastNote) {
  // Notes at 0.5, 1.0 and 2.0 s, each 0.4 s; the track is 3 s with barlines every second.
  TLTrack& track = g_TLTracks[0];
  track.barCount = 3;
  for (uint32_t b = 0; b < 3; ++b) {
    track.barTimes[b] = static_cast<float>(b + 1);
    track.barValues[b] = -1.0;
  }
  g_TLSongTempo = TLGetSongTempo();
  const std::vector<uint8_t> before = SongBytes();
  TLStripEndsOfTrack();
  ASSERT_EQ(track.lists[0].count, 3u);
  EXPECT_NEAR(Note(0).start, 0.0f, 1e-4);
  EXPECT_NEAR(Note(1).start, 0.5f, 1e-4);
  EXPECT_NEAR(Note(2).start, 1.5f, 1e-4);
  EXPECT_NEAR(TLGetTrackDuration(0), 1.9, 0.011);
  for (uint32_t b = 0; b < track.barCount; ++b) EXPECT_LE(track.barTimes[b], 1.9f + 1e-3f) << b;
  EXPECT_EQ(g_NoteSelectionList->count, 0u);
  ExpectUndoRestores(before);
}

TEST_F(NotePitchVolumeTest, StripEndsOfATrackWithoutNotesSaysSo) {
  while (g_TLTracks[0].lists[0].count > 0) TLDeleteNote(0, 0, 0);
  TLStripEndsOfTrack();
  TCHAR expected[512];
  Msg_LookupKey("ER_TLneed1note", expected, 512);
  ASSERT_EQ(AlertMessages().size(), 1u);
  EXPECT_EQ(AlertMessages()[0], std::u16string(expected));
}

// Transposition keeps every note inside the pitch range of edits (about 16.33 to 108).
TEST_F(NotePitchVolumeTest, TranspositionLeavesNotesThatWouldLeaveThePitchRange) {
  struct Case {
    float pitch;
    int32_t semitones;
    float expected;
  };
  const Case cases[] = {{100, 12, 100}, {90, 12, 102}, {25, -12, 25}, {40, -12, 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    const float hz = Hz(c.pitch);
    Note(0).parts[0].frequency = hz;
    Note(0).parts[0].pitch = c.pitch;
    for (int32_t f = 0; f < 40; ++f) Analysis(0)->fundamental[f] = hz;
    TransposeTrackNotes(0, c.semitones);
    EXPECT_NEAR(Note(0).parts[0].pitch, c.expected, 1e-3);
    EXPECT_NEAR(Analysis(0)->fundamental[10], Hz(c.expected), Hz(c.expected) * 1e-4);
  }
}

// A fifth up moves the note, every frame's fundamental and every harmonic by 2^(7/12); the
// project saved afterwards reopens to the same song, its analysis agreeing with its notes.
TEST_F(NotePitchVolumeTest, TransposingByAFifthMovesEveryHarmonicAndReopensConsistent) {
  const double fifth = std::pow(2.0, 7.0 / 12.0);
  std::vector<float> fundamentals(Analysis(1)->fundamental, Analysis(1)->fundamental + 40);
  std::vector<float> partials;
  for (int32_t h = 0; h < 3; ++h) partials.push_back(Analysis(1)->harmonics[h]->frequencies[12]);
  Analysis(1)->inharmonicity = 0.0002f;

  TransposeTrackNotes(0, 7);
  EXPECT_NEAR(Note(1).parts[0].pitch, 71.0f, 1e-3);
  EXPECT_NEAR(Note(0).parts[0].pitch, 67.4f, 1e-3);
  for (int32_t f = 0; f < 40; ++f)
    EXPECT_NEAR(Analysis(1)->fundamental[f], fundamentals[f] * fifth, 0.01) << f;
  for (int32_t h = 0; h < 3; ++h)
    EXPECT_NEAR(Analysis(1)->harmonics[h]->frequencies[12], partials[h] * fifth, 0.05) << h;
  EXPECT_EQ(Analysis(1)->inharmonicity, 0.0f);

  const std::vector<uint8_t> saved = SongBytes();
  const auto path = File("song.qtl");
  ASSERT_EQ(TLOpenProject(song_test::Wide(path).c_str(), false, false, false, -1), 0);
  g_CurrentProjectRipId = 0;  // the open registers the project as a rip; the song is what counts
  EXPECT_EQ(song_test::FirstDifference(SongBytes(), saved), -1);
  for (uint32_t n = 0; n < 3; ++n) {
    const float measured = TLGetNotePartFrequency(&Note(n), -1, -1, 0);
    EXPECT_NEAR(FrequencyToPitch(measured, 440.0), Note(n).parts[0].pitch, 0.5) << n;
    EXPECT_NEAR(Analysis(n)->harmonics[1]->frequencies[20], 2 * Analysis(n)->fundamental[20], 0.05) << n;
  }
}

}  // namespace

// A fixture for the tests of note edits that store undo steps: one track at 10 ms frames with
// notes whose analyses match their lengths, the song's project bytes (to compare an edit followed
// by its undo with the song before), and selecting notes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editing/undo_commands.h"
#include "song/note_operations.h"
#include "song/project_file.h"
#include "song/project_fixture.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace editing_test {

class NoteEditTest : public song_test::ProjectTest {
 protected:
  static constexpr double kPeriod = 0.01;

  void SetUp() override {
    ProjectTest::SetUp();
    AddTracks(1);
    TLTrack& track = g_TLTracks[0];
    track.framePeriod = kPeriod;
    track.frameLength = 256;
    track.frameCount = 300;
    track.timeSigNumerator = 4;
    track.timeSigDenominator = 4;
    g_TLCurrentTrack = 0;
    g_WaveviewNoteMode = 4;
  }

  // A note of `frames` frames at `start` whose stored pitch is `pitch` and whose analysis has
  // `harmonics` one-component harmonics at the pitch's frequency, amplitude 1000 x (h + 1).
  static TLNote& AddAnalysedNote(float start, int32_t frames, float pitch, int32_t harmonics = 3) {
    const float hz = 440.0f * std::pow(2.0f, (pitch - 69.0f) / 12.0f);
    TLNoteAnalysis* a = song_test::MakeAnalysis(frames, harmonics, hz);
    for (int32_t f = 0; f < frames; ++f) {
      a->fundamental[f] = hz;
      for (int32_t h = 0; h < harmonics; ++h)
        a->harmonics[h]->frequencies[f] = hz * static_cast<float>(h + 1);
    }
    a->effectCount = 0;
    a->inharmonicity = 0.0f;
    TLNote& note = AddPartNote(0, start, start + static_cast<float>(frames * kPeriod), pitch, 8000, a);
    note.parts[0].frequency = hz;
    return note;
  }

  static void Select(std::initializer_list<uint32_t> notes) {
    TLClearNoteSelection(1);
    for (uint32_t note : notes)
      ASSERT_TRUE(TLSelectNote(static_cast<int32_t>(note), nullptr, nullptr)) << note;
  }

  std::vector<uint8_t> SongBytes() {
    const auto path = File("song.qtl");
    EXPECT_TRUE(TLSaveProject(song_test::Wide(path).c_str(), true, false, false, -1));
    return song_test::ReadFileBytes(path);
  }

  // Undoes the last edit and checks that the song is the one of `before` byte for byte.
  void ExpectUndoRestores(const std::vector<uint8_t>& before) {
    ASSERT_TRUE(TLCanUndo());
    TLUndo();
    EXPECT_EQ(song_test::FirstDifference(SongBytes(), before), -1);
  }

  // Appends `count` empty tracks after the fixture's track.
  static void AppendTracks(uint32_t count) {
    for (uint32_t n = 0; n < count; ++n)
      ASSERT_NE(TLAddTrack(g_TLTrackCount, 1, 1, 1, 0, 0, -1), kTLTrackRefused);
  }

  // Two more tracks like the fixture's, and notes of 0.3 s every 0.5 s: 1, 2 and 3 of them on
  // tracks 0, 1 and 2, of pitch 60 + the track; track 1 becomes current.
  static void MakeThreeTracksOfNotes() {
    AppendTracks(2);
    for (uint32_t t = 1; t < 3; ++t) {
      g_TLTracks[t].framePeriod = kPeriod;
      g_TLTracks[t].frameCount = 300;
      g_TLTracks[t].timeSigNumerator = 4;
      g_TLTracks[t].timeSigDenominator = 4;
    }
    for (uint32_t t = 0; t < 3; ++t) {
      for (uint32_t n = 0; n <= t; ++n) {
        AddPartNote(t, 0.5f * static_cast<float>(n), 0.5f * static_cast<float>(n) + 0.3f,
                    60.0f + static_cast<float>(t), 100, song_test::MakeAnalysis(30, 2, 261.6f));
      }
    }
    g_TLCurrentTrack = 1;
  }

  static TLNote& Note(uint32_t index) { return g_TLTracks[0].lists[0].notes[index]; }
  static TLNoteAnalysis* Analysis(uint32_t index) { return Note(index).parts[0].analysis; }
};

}  // namespace editing_test

// The waveform window's modes, the project's modified flag, the selection queries and the
// lengthening of a note's analysis to its span.
#include "editing/waveview_modes.h"

#include <gtest/gtest.h>

#include "editing/editing_globals.h"
#include "editing/note_edit_fixture.h"
#include "song/document_record.h"
#include "song/note_editing.h"
#include "song/track_editing.h"

namespace {

using editing_test::NoteEditTest;

class WaveviewModesTest : public NoteEditTest {};

TEST_F(WaveviewModesTest, TheModifiedFlagFollowsEditsOfTheCurrentTrackOutsideTheLiveModes) {
  AppendTracks(1);  // a second track
  struct Case {
    const char* name;
    uint8_t state;
    int32_t track;
    uint8_t midiDriver;
    uint8_t saved;  // g_TLProjectSaved afterwards, from 1
  };
  const Case cases[] = {
      {"an edit of the current track", 0, 0, 0, 0},   {"an edit of the whole song", 0, -1, 0, 0},
      {"an edit of another track", 0, 1, 0, 1},       {"an edit in the MIDI driver mode", 0, 0, 1, 1},
      {"a save in the MIDI driver mode", 1, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_TLProjectSaved = 1;
    g_TLMidiDriverMode = c.midiDriver;
    SetProjectModified(c.state, c.track);
    EXPECT_EQ(g_TLProjectSaved, c.saved);
  }
  g_TLMidiDriverMode = 0;
}

// The pitch-bend view draws on the log scale: entering it from the staff scale switches the scale
// and leaving it brings the staff scale back; from the log scale nothing switches.
TEST_F(WaveviewModesTest, ThePitchBendViewSwitchesTheStaffScaleAndGivesItBack) {
  struct Case {
    int32_t scale;
    int32_t inPitchBend;
    int32_t afterwards;
  };
  for (const Case& c : {Case{16, 32, 16}, Case{32, 32, 32}}) {
    SCOPED_TRACE(c.scale);
    g_WaveviewNoteMode = 4;
    g_WaveviewScaleMode = c.scale;
    ToolbarToggleNoteMode();
    EXPECT_EQ(g_WaveviewNoteMode, 8);
    EXPECT_EQ(g_WaveviewScaleMode, c.inPitchBend);
    ToolbarToggleNoteMode();
    EXPECT_EQ(g_WaveviewNoteMode, 4);
    EXPECT_EQ(g_WaveviewScaleMode, c.afterwards);
  }
  SetNoteMode(4, 0);  // the mode it has: nothing changes
  EXPECT_EQ(g_WaveviewScaleMode, 32);
  SetNoteMode(8, 1);  // skipped
  EXPECT_EQ(g_WaveviewNoteMode, 4);
}

TEST_F(WaveviewModesTest, SelectionQueries) {
  AddAnalysedNote(0.5f, 20, 60.0f);
  AddAnalysedNote(1.0f, 20, 62.0f);
  EXPECT_FALSE(HasWaveviewSelection());
  Select({0});
  EXPECT_TRUE(HasWaveviewSelection());
  struct Case {
    int32_t note;
    float spanStart;
    float spanEnd;
    float time;
    bool inside;
  };
  const Case cases[] = {
      {0, 0.5f, 0.7f, 0.6f, true},   {0, 0.5f, 0.7f, 0.7f, true}, {0, 0.5f, 0.7f, 0.8f, false},
      {0, -1.0f, -1.0f, 5.0f, true}, {0, 0.6f, 0.6f, 5.0f, true}, {1, 0.5f, 0.7f, 0.6f, false},
  };
  for (const Case& c : cases) {
    g_NoteSelectionList->spanStart = c.spanStart;
    g_NoteSelectionList->spanEnd = c.spanEnd;
    EXPECT_EQ(IsTimeInSelectedNoteSpan(c.note, c.time), c.inside)
        << c.note << " " << c.spanStart << " " << c.time;
  }
  TLClearNoteSelection(1);
  g_NoteSelectionList->spanStart = 1.0f;
  g_NoteSelectionList->spanEnd = 1.5f;
  EXPECT_TRUE(HasWaveviewSelection());
  g_NoteSelectionList->spanEnd = 1.0f;
  EXPECT_FALSE(HasWaveviewSelection());
  g_BarlineSelection.count = 1;
  EXPECT_TRUE(HasWaveviewSelection());

  for (const auto& [threshold, percent] :
       {std::pair{0.0f, 100}, {100.0f, 50}, {200.0f, 0}, {250.0f, 0}, {-10.0f, 100}}) {
    g_TLNoteLevelThreshold = threshold;
    EXPECT_EQ(GetLevelFilterPercent(), percent) << threshold;
  }
}

// A note longer than its analysis gets frames up to its end: at its frequency, centred, silent,
// with the phase word 0xFFFF; the frames it had stay as they were.
TEST_F(WaveviewModesTest, ANoteLongerThanItsAnalysisGetsSilentFramesToItsEnd) {
  TLNote& note = AddAnalysedNote(0.5f, 20, 60.0f);
  TLNoteAnalysis* a = note.parts[0].analysis;
  const uint16_t kept = a->harmonics[1]->amplitudes[19];
  note.end = 1.005f;  // 30.5 frames more than its 20
  ExtendNoteAnalysisToLength(&note);
  ASSERT_EQ(a->endFrame, 51);
  EXPECT_EQ(a->harmonics[1]->amplitudes[19], kept);
  for (int32_t f = 20; f < 51; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(a->fundamental[f], note.parts[0].frequency);
    EXPECT_EQ(a->pan[f], 0);
    EXPECT_EQ(a->harmonics[2]->amplitudes[f], 0);
    EXPECT_EQ(a->harmonics[2]->phases[f], 0xFFFFu);
  }
  note.end = 1.0105f;  // within 1 ms of the frames it has: nothing more
  ExtendNoteAnalysisToLength(&note);
  EXPECT_EQ(a->endFrame, 51);
}

// The reference copy of a note's analyses before a pitch edit: same ids and data, in track
// frames, untouched by the edit that follows; a later snapshot replaces it.
TEST_F(WaveviewModesTest, TheSnapshotKeepsTheAnalysisBeforeAnEditInTrackFrames) {
  TLNote& note = AddAnalysedNote(0.5f, 20, 60.0f);
  const TLNoteAnalysis* a = note.parts[0].analysis;
  const float before = a->fundamental[4];
  EXPECT_TRUE(SnapshotNoteAnalysis(&note));
  const TLNoteAnalysis* copy = g_NoteEditReference[0];
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->id, a->id);
  EXPECT_EQ(copy->firstFrame, 50);
  EXPECT_EQ(copy->endFrame, 70);
  a->fundamental[4] *= 2.0f;
  EXPECT_EQ(copy->fundamental[4], before);
  EXPECT_EQ(g_NoteEditReference[1], nullptr);

  TLNote& plain = AddAnalysedNote(1.0f, 20, 62.0f);
  TLNoteAnalysis* kept = plain.parts[0].analysis;
  plain.parts[0].analysis = nullptr;
  plain.partCount = 0;
  EXPECT_TRUE(SnapshotNoteAnalysis(&plain));  // no analysis: the reference is empty
  EXPECT_EQ(g_NoteEditReference[0], nullptr);
  plain.parts[0].analysis = kept;
  plain.partCount = 1;
}

}  // namespace

// The waveform window's transposition and note-stepping keys: Up, Down, Command-Up and
// Command-Down on the selected notes, kept inside the pitch range; the next and previous bar's
// notes; the selection extended by a note and to the edge of a bar.
#include "editing/note_transposition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/audio_globals.h"
#include "audio/playback.h"
#include "editing/edit_song_fixture.h"
#include "editing/editing_globals.h"
#include "editing/note_stepping.h"
#include "editing/waveview_command.h"
#include "export/track_midi_export.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/media/midi_player.h"
#include "platform/platform_globals.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/unit_conversion.h"

namespace {

using testing::ElementsAreArray;

class NoteKeysTest : public editing_test::EditSongTest {
 protected:
  void SetUp() override {
    EditSongTest::SetUp();
    g_TLCurrentTrack = 0;
  }
  static std::vector<uint32_t> Selected() {
    const NoteSelection* s = g_NoteSelectionList;
    return std::vector<uint32_t>(s->noteIndices, s->noteIndices + s->count);
  }
  static TLNote& At(uint32_t i) { return g_TLTracks[0].lists[0].notes[i]; }
};

TEST_F(NoteKeysTest, TheCursorKeysTransposeTheSelectedNotesWithinThePitchRange) {
  // The range once the track has frames: the note numbers of 21 Hz and 4186 Hz.
  const float top = FrequencyToPitch(4186.0, 440.0);
  struct Case {
    const char* what;
    float pitch;  // of note 5 before
    int32_t code;
    float after;
  };
  const Case cases[] = {
      {"Up raises a semitone", 65, 399, 66},
      {"Down lowers a semitone", 65, 398, 64},
      {"Command-Up raises an octave", 65, 431, 77},
      {"Command-Down lowers an octave", 65, 430, 53},
      {"Up at the top of the range changes nothing", top, 399, top},
      {"Command-Up 7 semitones below the top raises 7 only", top - 7, 431, top},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    At(5).parts[0].pitch = c.pitch;
    const float hz = At(5).parts[0].analysis->fundamental[3];
    Select({5});
    WaveviewCommand(c.code, 1);
    EXPECT_NEAR(At(5).parts[0].pitch, c.after, 1e-3);
    if (c.after != c.pitch) {
      EXPECT_NEAR(At(5).parts[0].frequency, 440.0f * std::exp2((c.after - 69) / 12), 0.05f);
    }
    // The analysed pitch moved by as much.
    EXPECT_NEAR(12 * std::log2(At(5).parts[0].analysis->fundamental[3] / hz), c.after - c.pitch, 1e-3);
  }
}

// A note transposed with the rhythm recalculated is heard at once when it is the one selected
// note: a selection play from half a second before it to its end. With no note or several notes
// selected nothing plays; without the recalculation, or in the plugin's mode (no rhythm
// transcription), neither.
TEST_F(NoteKeysTest, ATransposedNoteIsPlayedWhenItIsTheOneSelected) {
  // The performance pane plays the notes as MIDI written by the export, here without a device.
  File_CreateSharedFolders(false);
  ::MidiPlayer_SetOutput(MidiOutput::kNull);
  g_Hooks.exportTracksMidi = ExportTracksMidi;
  struct Case {
    std::initializer_list<uint32_t> selected;
    bool recalculate;
    bool pluginMode;
    bool plays;
  } const kCases[] = {{{5}, true, false, true},
                      {{5, 7}, true, false, false},
                      {{}, true, false, false},
                      {{5}, false, false, false},
                      {{5}, true, true, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.selected.size() << " selected, recalculate " << c.recalculate
                                    << ", plugin mode " << c.pluginMode);
    PluginModeFlag = c.pluginMode ? 1 : 0;
    Select(c.selected);
    const float pitch = At(5).parts[0].pitch;
    TransposeNote(0, 5, 2.0f, c.recalculate, 0);
    EXPECT_NEAR(At(5).parts[0].pitch, pitch + 2.0f, 1e-3);
    ASSERT_EQ(TLIsPlayingSelection(), c.plays);
    if (c.plays) {
      EXPECT_NEAR(g_TLPlayback.rangeStart, std::max(0.0f, At(5).start - 0.5f) * 100, 1);
      EXPECT_NEAR(g_TLPlayback.rangeEnd, At(5).end * 100, 1);
    }
    TLStopWavePlayback();
    TLStopMidiPlayback();
  }
  MidiPlayer_Release();
}

TEST_F(NoteKeysTest, TransposingNeedsASelectionAndLeavesTheOtherNotes) {
  const std::vector<float> before = Pitches(0);
  Select({});
  WaveviewCommand(399, 1);
  EXPECT_EQ(Pitches(0), before);
  Select({7, 9});
  WaveviewCommand(399, 1);
  std::vector<float> expected = before;
  expected[7] += 1;
  expected[9] += 1;
  EXPECT_EQ(Pitches(0), expected);
}

TEST_F(NoteKeysTest, BarKeysAndExtensionsSelectByNotesAndBars) {
  // Bars: 0 to 2 s (notes 0 to 4), 2 to 4 s (notes 5 to 9); notes 10 and 11 lie after the grid.
  struct Case {
    const char* what;
    std::vector<uint32_t> before;
    int32_t code;
    std::vector<uint32_t> after;
  };
  const Case cases[] = {
      {"Command-Right: the first note of the next bar", {1}, 429, {5}},
      {"Command-Left: the last note of the previous bar", {6}, 428, {4}},
      {"Shift-Right: one note more to the right", {5}, 413, {5, 6}},
      {"Shift-Left: one note more to the left", {6}, 412, {5, 6}},
      {"Command-Shift-Right: to the end of the bar", {5}, 445, {5, 6, 7, 8, 9}},
      {"Command-Shift-Left: to the start of the bar", {8}, 444, {5, 6, 7, 8}},
      {"Command-Shift-Right without a selection: the first bar", {}, 445, {0, 1, 2, 3, 4}},
      {"Shift-Left without a selection: the last note", {}, 412, {11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select({});
    for (uint32_t note : c.before) Select({note});
    g_TimeSelectionShown = 0;
    WaveviewCommand(c.code, 1);
    EXPECT_THAT(Selected(), ElementsAreArray(c.after));
  }
}

TEST_F(NoteKeysTest, BarStepsOutsideTheGridGoNoteByNote) {
  EXPECT_EQ(FirstNoteOfNextBar(10), 11);
  EXPECT_EQ(LastNoteOfPreviousBar(11), 10);
  EXPECT_EQ(FirstNoteOfNextBar(7), 10);  // the first note after the last barline
}

}  // namespace

// Presses on the waveform window's instrument labels and the level slider's drag, over a track
// with notes: a row's colour box selects its instrument's notes, its name assigns the instrument,
// the rest of the row enters the instrument in the track's list; the slider's drag moves the
// filter, and its release makes one undo step and drops the notes the filter now hides from the
// selection.
#include <gtest/gtest.h>

#include "drawn_controls.h"
#include "editing/note_edit_fixture.h"
#include "editing/undo_commands.h"
#include "editing/waveview_drags.h"
#include "host/recording_draw.h"
#include "platform/drawing/drawing.h"
#include "platform/input/drag_state.h"
#include "platform/platform_globals.h"
#include "shell/wave_control_clicks.h"
#include "shell/waveview_window_controller.h"
#include "song/instrument_store.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "waveview/wave_controls.h"
#include "waveview/waveview_globals.h"

namespace {

class WaveControlPresses : public editing_test::NoteEditTest {
 protected:
  void SetUp() override {
    NoteEditTest::SetUp();
    // The only track, a capture track: assigned notes stay in it. Notes 0 and 1 are a violin's
    // (instrument 9), note 2 has none; each rated 100 by the level filter.
    g_TLTracks[0].flags = kTLTrackFlagSequence | kTLTrackFlagFilterOn;
    for (int n = 0; n < 3; ++n) {
      TLNote& note = AddAnalysedNote(0.5f * static_cast<float>(n), 40, 69.0f);
      note.level = 100;
      note.parts[0].analysis->instruments[0].instrumentId = n < 2 ? 9 : kTLNoInstrument;
    }
    TLAddTrackInstrument(9, false, 0, -1);
    g_TLNoteLevelThreshold = 200.0f;  // every note passes
    shell_test::DrawTestControls(&recording);
  }
  void TearDown() override {
    Gdi_SetCurrentContext(nullptr);
    NoteEditTest::TearDown();
  }
  // A press in the performance pane on the middle of the row of instrument `id`, `x` pixels
  // from the rows' left edge; whether it was taken.
  static bool PressRow(uint16_t id, int32_t x) {
    int32_t row = 0;
    while (g_InstrumentLabelIds[row] != id) ++row;
    return WaveviewView_MouseDown(1, 506 + x, 180 + 14 * row + 7);
  }
  static uint32_t NoteInstrument(uint32_t n) { return Analysis(n)->instruments[0].instrumentId; }
  host::draw::RecordingContext recording;
};

TEST_F(WaveControlPresses, ALabelRowsPartsSelectAssignOrEnterTheInstrument) {
  struct Case {
    const char* what;
    uint16_t id;
    int32_t x;  // from the rows' left edge: < 16 colour box, else name
    std::vector<uint32_t> selectedBefore;
    std::vector<uint32_t> selectedAfter;
    uint32_t note2Instrument;
    bool listed;  // the track lists the instrument afterwards
  };
  const Case cases[] = {
      {"colour box: the violin's notes", 9, 4, {2}, {0, 1}, kTLNoInstrument, true},
      {"name with a selection: assigned", 13, 40, {2}, {2}, 13, true},
      {"name of a listed instrument", 9, 40, {2}, {2}, 9, true},
      {"name of an unlisted one, nothing selected: entered", 23, 40, {}, {}, kTLNoInstrument, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Select({});
    for (uint32_t n : c.selectedBefore) ASSERT_TRUE(TLSelectNote(static_cast<int32_t>(n), nullptr, nullptr));
    // A press on a note before: its release would play the selection.
    g_WaveviewPointerNote = 0;
    WaveviewView_LeftPress(false);
    EXPECT_TRUE(PressRow(c.id, c.x));
    std::vector<uint32_t> selected(g_NoteSelectionList->noteIndices,
                                   g_NoteSelectionList->noteIndices + g_NoteSelectionList->count);
    EXPECT_EQ(selected, c.selectedAfter);
    EXPECT_EQ(NoteInstrument(2), c.note2Instrument);
    EXPECT_EQ(NoteInstrument(0), 9u);
    EXPECT_EQ(TLFindTrackInstrument(c.id, 0) != nullptr, c.listed);
    EXPECT_EQ(WaveviewView_MouseUpPlay(false, false, false), ReleasePlay::Nothing);
    TearDown();
  }
  SetUp();
}

TEST_F(WaveControlPresses, TheSlidersDragMovesTheFilterAndItsReleaseIsOneUndoStep) {
  struct Case {
    const char* what;
    int32_t endY;     // where the pointer is released (step 0 at 134, 100 at 310)
    float threshold;  // after the release
    bool undoStep;
    uint32_t selected;  // notes left selected of the three
  };
  const Case cases[] = {
      {"to the bottom: every rated note hidden", 310, 0.0f, true, 0},
      {"back where it started", 134, 200.0f, false, 3},
      {"to the middle: notes rated 100 still pass", 222, 100.0f, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Select({0, 1, 2});
    ASSERT_TRUE(Btn_TrackHover(kWaveviewButtonGroup, 0, 490, 134, 0));
    ASSERT_TRUE(Btn_Click(kWaveviewButtonGroup, 0, true));
    ASSERT_EQ(g_WaveviewDragInProgress, kDragLevelSlider);
    ASSERT_NE(g_Drag.update, nullptr);
    // The pointer moves off the slider: during the drag the hover follows it all the same.
    ASSERT_TRUE(Btn_TrackHover(kWaveviewButtonGroup, 0, 100, c.endY, 0));
    g_Drag.update();
    EXPECT_EQ(g_TLNoteLevelThreshold, c.threshold);
    const bool couldUndo = TLCanUndo();
    g_Drag.end();
    EXPECT_EQ(g_WaveviewDragInProgress, 0);
    EXPECT_EQ(g_TLNoteLevelThreshold, c.threshold);
    EXPECT_EQ(TLCanUndo() && !couldUndo, c.undoStep);
    EXPECT_EQ(g_NoteSelectionList->count, c.selected);
    TearDown();
  }
  SetUp();
}

}  // namespace

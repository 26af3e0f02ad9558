// What a press in the waveform window does, for each click kind, modifier and zone: the selection
// of notes, barlines, a time position or a whole bar afterwards, and which drag or menu it asks
// the window to start; a pending paste; a press while a drag runs.
#include "editing/waveview_mouse_down.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "editing/edit_song_fixture.h"
#include "editing/editing_globals.h"
#include "editing/pointer_hit_test.h"
#include "editing/rubber_band.h"
#include "editing/undo_commands.h"
#include "editing/waveview_drags.h"
#include "editing/waveview_note_drags.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "song/app_settings.h"
#include "song/note_analysis.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/track_types.h"
#include "song/waveview_records.h"

namespace {

using testing::ElementsAreArray;
using Action = WaveviewPressAction;

class WaveviewMouseDownTest : public editing_test::EditSongTest {
 protected:
  // Track 0's notes: note i from 0.1 + 0.4 i s, 0.15 s long, pitch 60 + i (2 and 3 grouped);
  // barlines at 2 s and 4 s.
  static float NoteStart(int i) { return Snap(0.1f + 0.4f * static_cast<float>(i)); }
  void SetUp() override {
    EditSongTest::SetUp();
    g_TLCurrentTrack = 0;
    // Drag mode 1 makes a drag from empty ground draw a rubber band; with 0 it pans. Tests that
    // need the other mode set it themselves after this.
    g_TLPreferences.outputDragMode = 1;
  }
  // The hover state of the performance pane's note area over note `note` (-1: empty ground),
  // pitched; `edge` 1 its start edge, 2 its end edge.
  static void HoverNote(int32_t note, int edge = 0) {
    // The press takes its target from this hover state and not from the click's time: with the
    // state on empty ground, a drag start at the time of note 5 still draws a band. Starting from
    // a blank state keeps edges and rows of an earlier case out.
    g_WaveviewHoverState = WaveviewHoverState{};
    g_WaveviewHoverState.overNotes = 1;
    g_WaveviewHoverState.hitNote = note;
    g_WaveviewHoverState.hoverKind = note >= 0 ? 1 : 0;
    g_WaveviewHoverState.startEdge = edge == 1 ? 1 : 0;
    g_WaveviewHoverState.endEdge = edge == 2 ? 1 : 0;
  }
  static void HoverBarline(int32_t barline) {
    // HoverNote blanks the whole state, so the barline has to be set after it.
    HoverNote(-1);
    g_WaveviewHoverState.barline = barline;
  }
  static WaveviewClick Click(int32_t code, float time, bool shift = false, bool command = false) {
    WaveviewClick c;
    c.code = code;
    // Section 1 is the note area; tests on the preview rows change it to 2. The frequency of 440
    // Hz below is pitch 69, which shows where a press draws a note.
    c.section = 1;
    c.time = time;
    c.frequency = 440;
    c.shift = shift;
    c.command = command;
    return c;
  }
  static std::vector<uint32_t> Selected() {
    const NoteSelection* s = g_NoteSelectionList;
    return std::vector<uint32_t>(s->noteIndices, s->noteIndices + s->count);
  }
};

TEST_F(WaveviewMouseDownTest, SingleAndDoubleClicksSelectByModifierAndZone) {
  struct Case {
    const char* what;
    std::function<void()> before;  // the selection before and the hover state of the press
    WaveviewClick click;
    std::vector<uint32_t> selected;
    // A -2 in the table leaves the span unchecked, while -1 is compared like a time.
    float spanStart, spanEnd;  // the time selection afterwards (-1: none)
    bool timeShown;
    std::vector<int32_t> barlines;
  };
  const Case cases[] = {
      {"a click on a note outside the span selects it alone and clears the span",
       [] {
         Select({1});
         HoverNote(5);
       },
       Click(kWaveClickSingle, NoteStart(5) + 0.05f),
       {5},
       -1.0f,
       -1.0f,
       false,
       {}},
      {"a click on an unselected note inside the span selects it alone with its span",
       [] {
         // The span runs from note 1 to the end of note 5, about 0.5 to 2.25 s. Note 4 starts at
         // 1.7 s, inside it, so the span is replaced by the note's own, 1.7 to 1.85 s, and not
         // cleared.
         Select({1, 5});
         HoverNote(4);
       },
       Click(kWaveClickSingle, NoteStart(4) + 0.05f),
       {4},
       NoteStart(4),
       NoteStart(4) + 0.15f,
       false,
       {}},
      {"Command-click adds a note",
       [] {
         Select({1});
         HoverNote(5);
       },
       Click(kWaveClickSingle, NoteStart(5) + 0.05f, false, true),
       {1, 5},
       -2,
       -2,
       false,
       {}},
      {"Command-click on a selected note takes it out",
       [] {
         Select({1, 5});
         HoverNote(1);
       },
       Click(kWaveClickSingle, NoteStart(1) + 0.05f, false, true),
       {5},
       -2,
       -2,
       false,
       {}},
      {"Shift-click selects the notes from the selection's fixed end",
       [] {
         Select({5});
         HoverNote(8);
       },
       Click(kWaveClickSingle, NoteStart(8) + 0.05f, true),
       {5, 6, 7, 8},
       -2,
       -2,
       false,
       {}},
      {"a click on empty ground leaves a marker there and no notes",
       [] {
         Select({5});
         HoverNote(-1);
       },
       Click(kWaveClickSingle, 1.0f),
       {},
       1.0f,
       1.0f,
       true,
       {}},
      {"Shift-click on empty ground extends the marker and selects the notes inside",
       [] {
         // A marker is a span of no length, here 2 to 2 s. The click at 3.5 s stretches it, and
         // the notes that lie in it start at 2.1, 2.5, 2.9 and 3.3 s: 5 to 8. Note 9 starts at 3.7
         // s, too late.
         SelectTime(2.0f, 2.0f);
         HoverNote(-1);
       },
       Click(kWaveClickSingle, 3.5f, true),
       {5, 6, 7, 8},
       2.0f,
       3.5f,
       true,
       {}},
      {"a click on a barline selects it and puts the marker on it",
       [] {
         // The press is 0.01 s off the barline, more than the 0.003 s the check allows, so the
         // marker must have taken the barline's time and not the click's.
         Select({5});
         HoverBarline(0);
       },
       Click(kWaveClickSingle, 2.01f),
       {},
       2.0f,
       2.0f,
       true,
       {0}},
      {"a double click on empty ground selects the bar and its notes",
       [] {
         // 2.6 s lies between the barlines at 2 and 4 s. Notes 5 to 9 start from 2.1 to 3.7 s and
         // belong to the bar; note 10 at 4.1 s does not.
         Select({1});
         HoverNote(-1);
       },
       Click(kWaveClickDouble, 2.6f),
       {5, 6, 7, 8, 9},
       2.0f,
       4.0f,
       true,
       {}},
      {"Command-double-click on a note toggles it",
       [] {
         Select({1});
         HoverNote(6);
       },
       Click(kWaveClickDouble, NoteStart(6) + 0.05f, false, true),
       {1, 6},
       -2,
       -2,
       false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one song, so what one leaves shown or selected is cleared before the next;
    // the note selection is replaced by each before().
    g_TimeSelectionShown = 0;
    g_BarlineSelection.count = 0;
    c.before();
    const WaveviewPress press = WaveviewMouseDownAt(c.click);
    EXPECT_EQ(press.action, Action::None);
    EXPECT_THAT(Selected(), ElementsAreArray(c.selected));
    if (c.spanStart > -2) {
      EXPECT_NEAR(g_NoteSelectionList->spanStart, c.spanStart, 0.003f);
      EXPECT_NEAR(g_NoteSelectionList->spanEnd, c.spanEnd, 0.003f);
    }
    EXPECT_EQ(g_TimeSelectionShown != 0, c.timeShown);
    EXPECT_THAT(std::vector<int32_t>(g_BarlineSelection.indices,
                                     g_BarlineSelection.indices + g_BarlineSelection.count),
                ElementsAreArray(c.barlines));
  }
}

TEST_F(WaveviewMouseDownTest, ShiftClickPastTheFixedEndFlipsIt) {
  // With one note selected, 5 is the fixed end. The click on 7 leaves it the low end of 5 to 7, so
  // the anchor flag is 0.
  Select({5});
  HoverNote(7);
  WaveviewMouseDownAt(Click(kWaveClickSingle, NoteStart(7), true));
  ASSERT_THAT(Selected(), ElementsAreArray({5u, 6u, 7u}));
  EXPECT_EQ(g_SelectionAnchorHigh, 0);
  // Below the fixed end (5): the range runs from the click up to it, and 5 is the high end now.
  HoverNote(4);
  WaveviewMouseDownAt(Click(kWaveClickSingle, NoteStart(4), true));
  EXPECT_THAT(Selected(), ElementsAreArray({4u, 5u}));
  EXPECT_EQ(g_SelectionAnchorHigh, 1);
}

TEST_F(WaveviewMouseDownTest, ADragStartChoosesTheDragByZoneAndSetting) {
  struct Case {
    const char* what;
    int32_t hoverNote;
    int edge;
    int32_t dragMode;  // "Output Drag Mode"
    bool command;
    Action action;
    int32_t kind;
  };
  const Case cases[] = {
      {"the body of a selected note moves it", 5, 0, 1, false, Action::NoteDrag, kDragNoteMove},
      {"its start edge stretches it from the start", 5, 1, 1, false, Action::NoteDrag, kDragNoteStartEdge},
      {"its end edge stretches it from the end", 5, 2, 1, false, Action::NoteDrag, kDragNoteEndEdge},
      {"empty ground draws a rubber band", -1, 0, 1, false, Action::Band, 0},
      {"empty ground pans with the drag mode 0", -1, 0, 0, false, Action::Pan, 0},
      {"Command on empty ground draws a note and lengthens it", -1, 0, 1, true, Action::NoteDrag,
       kDragNoteEndEdge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select({5});
    HoverNote(c.hoverNote, c.edge);
    g_TLPreferences.outputDragMode = c.dragMode;
    // Each case presses at the same time, the start of note 5; only the hover state, the drag mode
    // and Command differ, so these alone choose the drag.
    const WaveviewPress press = WaveviewMouseDownAt(Click(kWaveClickDrag, NoteStart(5), false, c.command));
    EXPECT_EQ(press.action, c.action);
    EXPECT_EQ(press.dragKind, c.kind);
    // The drag is not carried out, so the test ends it by hand: a flag left set would make the
    // next press return None, and the copies made for the drag would be left over.
    g_WaveviewDragInProgress = 0;
    FreeNoteDragCopies();
  }
}

TEST_F(WaveviewMouseDownTest, CommandDragOnEmptyGroundInsertsANoteAtThePressedPitch) {
  struct Case {
    const char* what;
    float hz;
    bool option;
    float pitch;
  };
  // 452 Hz is 69 + 12 log2(452 / 440), about 69.47. Without Option the nearest semitone, 69, is
  // used; with it the fraction stays.
  const Case cases[] = {
      {"rounded to a semitone", 452.0f, false, 69.0f},
      {"with Option as pressed", 452.0f, true, 69.0f + 12.0f * std::log2(452.0f / 440.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = Notes(0).size();
    Select({});
    HoverNote(-1);
    WaveviewClick click = Click(kWaveClickDrag, 4.95f, false, true);
    click.frequency = c.hz;
    click.option = c.option;
    const WaveviewPress press = WaveviewMouseDownAt(click);
    ASSERT_EQ(press.action, Action::NoteDrag);
    ASSERT_EQ(Notes(0).size(), before + 1);
    // Between note 11 (4.5 s) and the end: index 12, 0.125 s long, selected alone, the hit note.
    const TLNote& n = g_TLTracks[0].lists[0].notes[12];
    EXPECT_NEAR(n.start, 4.95f, editing_test::kPeriod);
    EXPECT_NEAR(n.end - n.start, 0.125f, editing_test::kPeriod);
    EXPECT_NEAR(n.parts[0].pitch, c.pitch, 1e-3);
    EXPECT_THAT(Selected(), ElementsAreArray({12u}));
    EXPECT_EQ(g_WaveviewHoverState.hitNote, 12);
    g_WaveviewDragInProgress = 0;
    FreeNoteDragCopies();
    TLUndo();  // the drag's step, then the insertion's
    TLUndo();
    // The second case relies on this: with the inserted note gone, the song has twelve notes again
    // and the new one gets index 12 once more.
    EXPECT_EQ(Notes(0).size(), before);
  }
}

// The span is about 0.5 to 2.25 s. Note 4 from 1.7 s lies in it and note 8 from 3.3 s does not;
// both end up selected, but only the first leaves the span as it was.
TEST_F(WaveviewMouseDownTest, ACommandClickOnANoteKeepsTheSpanOnlyWhenItLiesInside) {
  struct Case {
    const char* what;
    int32_t note;
    float spanStart, spanEnd;  // afterwards
  };
  // Notes 1 and 5 selected: the span runs from the start of 1 to the end of 5.
  const Case cases[] = {
      {"a note inside the span keeps it", 4, NoteStart(1),
       static_cast<float>(NoteStart(5) + 26 * editing_test::kPeriod)},
      {"a note outside the span clears it", 8, -1.0f, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select({1, 5});
    HoverNote(c.note);
    WaveviewMouseDownAt(Click(kWaveClickSingle, NoteStart(c.note) + 0.05f, false, true));
    EXPECT_THAT(Selected(), testing::Contains(static_cast<uint32_t>(c.note)));
    EXPECT_NEAR(g_NoteSelectionList->spanStart, c.spanStart, 1e-4);
    EXPECT_NEAR(g_NoteSelectionList->spanEnd, c.spanEnd, 1e-4);
  }
}

TEST_F(WaveviewMouseDownTest, AControlClickSelectsAnUnselectedBarlineBeforeItsMenuAndKeepsASelectedOne) {
  g_BarlineSelection.indices[0] = 0;
  g_BarlineSelection.count = 1;
  HoverBarline(1);
  EXPECT_EQ(WaveviewMouseDownAt(Click(kWaveClickControl, 4.0f)).action, Action::ContextMenu);
  ASSERT_EQ(g_BarlineSelection.count, 1);
  EXPECT_EQ(g_BarlineSelection.indices[0], 1);
  // Barline 1 is selected now: a second Control-click keeps the selection and its marker.
  SelectTime(3.0f, 3.5f);
  EXPECT_EQ(WaveviewMouseDownAt(Click(kWaveClickControl, 4.0f)).action, Action::ContextMenu);
  EXPECT_EQ(g_BarlineSelection.indices[0], 1);
  EXPECT_FLOAT_EQ(g_NoteSelectionList->spanStart, 3.0f);
}

TEST_F(WaveviewMouseDownTest, AMenuClickOnAnUnmarkedPreviewRowMarksThatRowAlone) {
  for (int32_t code : {kWaveClickContext, kWaveClickControl}) {
    SCOPED_TRACE(code);
    // The click goes to the row without a mark while another row has one, so the checks see both
    // halves: row 1 gains its mark and row 0 loses it.
    g_TLTrackMarks[0] = 1;
    g_TLTrackMarks[1] = 0;
    g_WaveviewHoverState = WaveviewHoverState{};
    g_WaveviewHoverState.previewRow = 1;
    WaveviewClick click = Click(code, 1.0f);
    click.section = 2;
    EXPECT_EQ(WaveviewMouseDownAt(click).action, Action::ContextMenu);
    EXPECT_EQ(g_TLTrackMarks[0], 0);
    EXPECT_EQ(g_TLTrackMarks[1], 1);
  }
}

TEST_F(WaveviewMouseDownTest, ADragFromAnUnselectedPercussiveNotePansOrDrawsABand) {
  for (int32_t dragMode : {0, 1}) {
    SCOPED_TRACE(dragMode);
    g_TLPreferences.outputDragMode = dragMode;
    Select({});
    HoverNote(7);
    // Set after HoverNote, which gives a note the kind 1. The hit note stays 7, yet the press is
    // handled like one on empty ground.
    g_WaveviewHoverState.hoverKind = 0;  // a note without a pitch
    const WaveviewPress press = WaveviewMouseDownAt(Click(kWaveClickDrag, NoteStart(7) + 0.05f));
    EXPECT_EQ(press.action, dragMode == 0 ? Action::Pan : Action::Band);
    EXPECT_EQ(g_WaveviewDragInProgress, 0);
  }
}

TEST_F(WaveviewMouseDownTest, AClickOnTheCurrentTracksRowScrollsThePitchAxisToTheNoteThere) {
  // Static for the hook's lambda, which captures nothing. The -100 cannot be mistaken for the
  // click's x of 321, so a hook that is not called fails the check.
  static int32_t scrolledTo;
  scrolledTo = -100;
  g_Hooks.scrollFrequencyToNoteAt = [](int32_t x, int32_t) { scrolledTo = x; };
  g_WaveviewHoverState = WaveviewHoverState{};
  g_WaveviewHoverState.previewRow = 0;
  WaveviewClick click = Click(kWaveClickSingle, 1.0f);
  click.section = 2;
  click.workX = 321;
  WaveviewMouseDownAt(click);
  EXPECT_EQ(scrolledTo, 321);
  EXPECT_FLOAT_EQ(g_NoteSelectionList->spanStart, 1.0f) << "and a marker at the click";
}

TEST_F(WaveviewMouseDownTest, ADrawnNoteSoundsAtItsNeighboursLevelAlsoWhenItsEndIsDragged) {
  Select({});
  HoverNote(-1);
  WaveviewClick click = Click(kWaveClickDrag, 4.95f, false, true);
  const WaveviewPress press = WaveviewMouseDownAt(click);
  ASSERT_EQ(press.dragKind, kDragNoteEndEdge);
  TLNote* n = &g_TLTracks[0].lists[0].notes[12];
  // After note 11 (level 100) with no note after it: note 11's level, in its analysis too.
  EXPECT_EQ(n->parts[0].level, 100);
  const float analysed = TLGetNotePartLevel(n, -1, -1);
  EXPECT_GT(analysed, 0.0f);
  // The press only reports which drag to start; the test does the window's part here: start, one
  // pointer move, end.
  StartNoteDrag(press.dragKind, 0, 0, 12, -1, click.frequency);
  NoteDragPointer pointer;
  pointer.dx = 40;
  // The new note is 0.125 s long; 0.3 s more gives the 0.425 s checked below. The frequency stays
  // that of the press, so the pitch should not move.
  pointer.dtSeconds = 0.3f;
  pointer.frequency = click.frequency;
  ASSERT_TRUE(ApplyNoteDrag(pointer));
  WaveviewDragEnd();
  n = &g_TLTracks[0].lists[0].notes[12];
  EXPECT_NEAR(n->end - n->start, 0.425f, editing_test::kPeriod);
  EXPECT_FLOAT_EQ(TLGetNotePartLevel(n, -1, -1), analysed);
  EXPECT_EQ(n->parts[0].level, static_cast<int32_t>(analysed));
  const TLNoteAnalysis* a = n->parts[0].analysis;
  // The arrays count from the analysis's first frame, so f starts at 0. The loop also runs through
  // the frames the longer note needs: silent ones, or ones away from 440 Hz, would fail here.
  for (int32_t f = 0; f < a->endFrame - a->firstFrame; ++f) {
    ASSERT_NEAR(a->fundamental[f], 440.0f, 0.01f) << f;
    ASSERT_GT(TLGetHarmonicLevel(a, 0, f, -1), 0.0f) << f;
  }
}

TEST_F(WaveviewMouseDownTest, ANoteDrawnBeforeTheScoreStartMovesItForEveryTrackOfTheSharedGrid) {
  PluginModeFlag = 0;
  // Both tracks follow the shared grid and start their score at the first note, 0.1 s; the note
  // drawn at 0.02 s comes before that and takes index 0.
  for (uint32_t t = 0; t < 2; ++t) {
    g_TLTracks[t].flags |= kTLTrackFlagSharedGrid;
    g_TLTracks[t].gridOrigin = NoteStart(0);
  }
  Select({});
  HoverNote(-1);
  const WaveviewPress press = WaveviewMouseDownAt(Click(kWaveClickDrag, 0.02f, false, true));
  ASSERT_EQ(press.action, Action::NoteDrag);
  const TLNote& n = g_TLTracks[0].lists[0].notes[0];
  EXPECT_NEAR(n.start, 0.02f, editing_test::kPeriod);
  EXPECT_LE(g_TLTracks[0].gridOrigin, n.start + 1e-4f);
  // The track that follows the same grid starts its score there too.
  EXPECT_FLOAT_EQ(g_TLTracks[1].gridOrigin, g_TLTracks[0].gridOrigin);
  g_WaveviewDragInProgress = 0;
  FreeNoteDragCopies();
}

TEST_F(WaveviewMouseDownTest, ADragStartWhileAPasteWaitsStartsNothing) {
  Select({5});
  HoverNote(5);
  // Without the pending paste this press on a selected note's body would start a note move, as in
  // the table of drag starts.
  g_PendingPasteKind = 2;
  EXPECT_EQ(WaveviewMouseDownAt(Click(kWaveClickDrag, NoteStart(5))).action, Action::None);
  EXPECT_EQ(g_WaveviewDragInProgress, 0);
}

TEST_F(WaveviewMouseDownTest, InThePitchBendViewANotesBodyDrawsItsCurve) {
  g_WaveviewNoteMode = kNoteModePitchBend;
  Select({5});
  HoverNote(5);
  // The same press in the notes mode gives kDragNoteMove; the mode alone turns it into drawing the
  // curve.
  const WaveviewPress press = WaveviewMouseDownAt(Click(kWaveClickDrag, NoteStart(5) + 0.05f));
  EXPECT_EQ(press.action, Action::NoteDrag);
  EXPECT_EQ(press.dragKind, kDragPitchDraw);
  g_WaveviewDragInProgress = 0;
  FreeNoteDragCopies();
  g_WaveviewNoteMode = kNoteModeNotes;
}

TEST_F(WaveviewMouseDownTest, APressWhileADragOrBandRunsDoesNothing) {
  Select({5});
  HoverNote(1);
  // One pass for each flag with the other at 0, so each must block the press by itself. A press
  // that got through would select note 1 in place of 5.
  for (int running = 0; running < 2; ++running) {
    SCOPED_TRACE(running == 0 ? "drag" : "band");
    g_WaveviewDragInProgress = running == 0 ? kDragNoteMove : 0;
    g_WaveviewBandState.bandFlag = running == 1 ? 1 : 0;
    EXPECT_EQ(WaveviewMouseDownAt(Click(kWaveClickSingle, NoteStart(1))).action, Action::None);
    EXPECT_THAT(Selected(), ElementsAreArray({5u}));
  }
  g_WaveviewDragInProgress = 0;
  g_WaveviewBandState.bandFlag = 0;
}

TEST_F(WaveviewMouseDownTest, ContextClicksAskForTheMenuAndKeepTheSelection) {
  Select({5});
  HoverNote(5);
  EXPECT_EQ(WaveviewMouseDownAt(Click(kWaveClickContext, NoteStart(5) + 0.05f)).action, Action::ContextMenu);
  EXPECT_EQ(WaveviewMouseDownAt(Click(kWaveClickControl, NoteStart(5) + 0.05f)).action, Action::ContextMenu);
  EXPECT_THAT(Selected(), ElementsAreArray({5u}));
}

TEST_F(WaveviewMouseDownTest, OptionClickArmsAPasteAndEachPlainClickPastesAgain) {
  Select({5});
  HoverNote(-1);
  // The first Option-click copies the selected note to the clipboard and leaves the paste pending;
  // the count is taken after it, so the later checks measure the following clicks alone.
  WaveviewMouseDownAt(Click(kWaveClickOption, 5.0f));
  ASSERT_EQ(g_ClipboardKind, 2);  // notes
  ASSERT_EQ(g_PendingPasteKind, 2);
  const size_t before = Notes(0).size();
  // A plain click pastes and stays armed; a double click does nothing; an Option-click pastes and
  // disarms.
  WaveviewMouseDownAt(Click(kWaveClickSingle, 4.9f));
  EXPECT_EQ(Notes(0).size(), before + 1);
  EXPECT_EQ(g_PendingPasteKind, 2);
  WaveviewMouseDownAt(Click(kWaveClickDouble, 5.2f));
  EXPECT_EQ(Notes(0).size(), before + 1);
  WaveviewMouseDownAt(Click(kWaveClickOption, 5.4f));
  EXPECT_EQ(Notes(0).size(), before + 2);
  EXPECT_EQ(g_PendingPasteKind, 0);
}

}  // namespace

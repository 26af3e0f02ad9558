// The note drags' limits and results: the direction lock, moves in time that stop at 0 s, moves in
// whole semitones (continuous with Option) that stop at the edge of the note range, stretches at
// the start and the end edge (the least stretch, a joined edge's neighbour), several notes moved
// together, and Escape taking a drag back.
#include "editing/waveview_note_drags.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editing/barline_drag.h"
#include "editing/edit_song_fixture.h"
#include "editing/editing_globals.h"
#include "editing/undo_commands.h"
#include "editing/waveview_command.h"
#include "editing/waveview_drags.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/unit_conversion.h"

namespace {

class WaveviewNoteDragTest : public editing_test::EditSongTest {
 protected:
  void SetUp() override {
    EditSongTest::SetUp();
    g_TLCurrentTrack = 0;
  }
  void TearDown() override {
    g_WaveviewDragInProgress = 0;
    FreeNoteDragCopies();
    EditSongTest::TearDown();
  }
  // Selects `notes`, prepares the drag and starts it as `kind` over the first of them, the
  // pointer's start frequency that note's.
  static void Start(int32_t kind, std::initializer_list<uint32_t> notes, int32_t neighbour = -1) {
    Select(notes);
    ASSERT_TRUE(BeginNoteDrag());
    const uint32_t hit = *notes.begin();
    StartNoteDrag(kind, 0, 0, static_cast<int32_t>(hit), neighbour, Frequency(hit));
  }
  // The pointer moved by (dx, dy) pixels worth dt seconds, over `hz`.
  static bool Move(int32_t dx, int32_t dy, float dt, float hz, bool option = false) {
    NoteDragPointer p;
    p.dx = dx;
    p.dy = dy;
    p.dtSeconds = dt;
    p.frequency = hz;
    p.option = option;
    return ApplyNoteDrag(p);
  }
  static TLNote& At(uint32_t i) { return g_TLTracks[0].lists[0].notes[i]; }
  static float Frequency(uint32_t i) { return At(i).parts[0].frequency; }
  static float Semitones(float to, float from) { return 12.0f * std::log2(to / from); }
};

TEST_F(WaveviewNoteDragTest, AMoveLocksToADirectionOnlyPastSixteenPixels) {
  const float start = At(5).start;
  Start(kDragNoteMove, {5});
  EXPECT_FALSE(Move(16, 0, 0.125f, Frequency(5)));
  EXPECT_FLOAT_EQ(At(5).start, start);
  // The 17th pixel sideways locks the move to time; a later vertical move changes no pitch.
  const float hz = Frequency(5);
  EXPECT_TRUE(Move(17, 0, 0.13f, hz));
  EXPECT_NEAR(At(5).start, start + 0.13f, 1e-4);
  Move(17, -40, 0.13f, hz * 2);
  EXPECT_FLOAT_EQ(Frequency(5), hz);
}

TEST_F(WaveviewNoteDragTest, TimeMovesStopAtZero) {
  const float start0 = At(0).start, start1 = At(1).start;
  Start(kDragNoteMove, {0, 1});
  Move(-20, 0, -0.05f, Frequency(0));
  ASSERT_NEAR(At(0).start, start0 - 0.05f, 1e-4);
  // Past 0 s the notes stay where the last accepted move left them, both of them.
  Move(-200, 0, -1.0f, Frequency(0));
  EXPECT_NEAR(At(0).start, start0 - 0.05f, 1e-4);
  EXPECT_NEAR(At(1).start, start1 - 0.05f, 1e-4);
  EXPECT_GE(At(0).start, 0.0f);
}

TEST_F(WaveviewNoteDragTest, PitchMovesGoInSemitonesOrFreelyWithOptionAndStopAtTheRange) {
  struct Case {
    const char* what;
    float pointerSemitones;  // the pointer's frequency from the start frequency
    bool option;
    float movedSemitones;
  };
  const Case cases[] = {
      {"1.4 semitones up moves a whole one", 1.4f, false, 1.0f},
      {"2.6 semitones down moves three", -2.6f, false, -3.0f},
      {"with Option 0.4 semitones moves 0.4", 0.4f, true, 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(kDragNoteMove, {6});  // the note's frequency measured from its analysis
    const float before = Frequency(6);
    const TLNoteAnalysis* a = At(6).parts[0].analysis;
    const float curve = a->fundamental[0] / a->fundamental[10];
    const float pointer = before * std::exp2(c.pointerSemitones / 12.0f);
    ASSERT_TRUE(Move(0, c.option ? -3 : -20, 0, pointer, c.option));
    EXPECT_NEAR(Semitones(Frequency(6), before), c.movedSemitones, 0.01f);
    // Every analysed frame moved alike: the curve keeps its shape.
    EXPECT_NEAR(a->fundamental[0] / a->fundamental[10], curve, 1e-4);
    g_WaveviewDragInProgress = 0;
    FreeNoteDragCopies();
  }
}

TEST_F(WaveviewNoteDragTest, APitchMovePastTheNoteRangeStopsAtTheLastAcceptedPitch) {
  Select({11});
  ASSERT_TRUE(BeginNoteDrag());
  const float before = Frequency(11);  // about 930 Hz
  // The press was low on the axis (100 Hz): the pointer at the top of the range asks for far more
  // than the highest note allows.
  StartNoteDrag(kDragNoteMove, 0, 0, 11, -1, 100.0f);
  ASSERT_TRUE(Move(0, -20, 0, 100.0f * std::exp2(2.0f / 12)));
  const float accepted = Frequency(11);
  EXPECT_NEAR(Semitones(accepted, before), 2.0f, 0.01f);
  Move(0, -200, 0, kDragHighestFrequency);
  EXPECT_NEAR(Frequency(11), accepted, 0.01f);
  EXPECT_LE(At(11).parts[0].analysis->fundamental[0], kDragHighestFrequency);
}

TEST_F(WaveviewNoteDragTest, EdgeStretchesKeepTheOtherEdgeAndIgnoreTinyFactors) {
  struct Case {
    const char* what;
    int32_t kind;
    float dt;
    float startShift, endShift;  // of note 5 from where it was
  };
  const float length = At(5).end - At(5).start;  // 0.15 s
  const Case cases[] = {
      {"the start edge 0.05 s later", kDragNoteStartEdge, 0.05f, 0.05f, 0},
      {"the start edge 0.1 s earlier", kDragNoteStartEdge, -0.1f, -0.1f, 0},
      {"the start edge past the end is ignored", kDragNoteStartEdge, length * 0.96f, 0, 0},
      {"the end edge 0.1 s later", kDragNoteEndEdge, 0.1f, 0, 0.1f},
      {"the end edge before the start is ignored", kDragNoteEndEdge, -length, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float start = At(5).start, end = At(5).end;
    Start(c.kind, {5});
    Move(c.dt > 0 ? 30 : -30, 0, c.dt, Frequency(5));
    EXPECT_NEAR(At(5).start, start + c.startShift, 1e-4);
    EXPECT_NEAR(At(5).end, end + c.endShift, 1e-4);
    WaveviewDragEnd();
    TLUndo();  // the drag's undo step: the next case starts from the same note
  }
}

TEST_F(WaveviewNoteDragTest, AJoinedEndEdgeMovesTheSharedBoundaryWithinBothNotesLimits) {
  // Note 6 begins where note 5 ends.
  At(6).start = At(6).chordStart = At(5).end;
  const double period = editing_test::kPeriod;
  Start(kDragNoteEndEdge, {5}, 6);
  Move(200, 0, 1.0f, Frequency(5));
  EXPECT_NEAR(At(5).end, At(6).end - 1.5 * period, 1e-4);
  EXPECT_FLOAT_EQ(At(6).start, At(5).end);
  Move(-200, 0, -1.0f, Frequency(5));  // k below the least stretch: no change
  EXPECT_NEAR(At(5).end, At(6).end - 1.5 * period, 1e-4);
  Move(-20, 0, -0.14f, Frequency(5));
  EXPECT_NEAR(At(5).end, At(5).start + 2 * period, 1e-4);
  EXPECT_FLOAT_EQ(At(6).start, At(5).end);
}

TEST_F(WaveviewNoteDragTest, EscapeTakesTheDragBack) {
  const std::vector<editing_test::NoteView> before = Notes(0);
  Start(kDragNoteMove, {7, 8});
  Move(40, 0, 0.3f, Frequency(7));
  ASSERT_NE(Notes(0), before);
  WaveviewCommand(27, 1);
  EXPECT_EQ(g_WaveviewDragInProgress, 0);
  EXPECT_EQ(Notes(0), before);
}

TEST_F(WaveviewNoteDragTest, EscapeDuringASliderDragLeavesTheEditsBeforeIt) {
  Select({4});
  WaveviewCommand(127, 1);  // an edit with its undo step
  const std::vector<editing_test::NoteView> after = Notes(0);
  BeginLevelSliderDrag(0);
  ASSERT_EQ(g_WaveviewDragInProgress, kDragLevelSlider);
  WaveviewCommand(27, 1);
  EXPECT_EQ(g_WaveviewDragInProgress, 0);
  EXPECT_EQ(Notes(0), after);
}

TEST_F(WaveviewNoteDragTest, DrawingAPitchCurveSetsTheFramesUnderThePointerAndBetween) {
  Start(kDragPitchDraw, {6});
  const float start = At(6).start;
  const auto frameTime = [&](int f) { return start + static_cast<float>(f * editing_test::kPeriod); };
  const TLNoteAnalysis* a = At(6).parts[0].analysis;
  const float untouched = a->fundamental[20];
  ASSERT_TRUE(ApplyPitchDraw(frameTime(5), 500.0f));
  EXPECT_NEAR(a->fundamental[5], 500.0f, 0.01f);
  // The next position ten frames on: the frames between follow a straight line in log frequency.
  ASSERT_TRUE(ApplyPitchDraw(frameTime(15), 720.0f));
  EXPECT_NEAR(a->fundamental[15], 720.0f, 0.01f);
  EXPECT_NEAR(a->fundamental[10], std::sqrt(500.0f * 720.0f), 0.5f);
  EXPECT_FLOAT_EQ(a->fundamental[20], untouched);
  // Past the note's end the last frame takes it.
  ASSERT_TRUE(ApplyPitchDraw(frameTime(60), 650.0f));
  EXPECT_NEAR(a->fundamental[25], 650.0f, 0.01f);
  // The note's pitch follows its curve.
  EXPECT_NEAR(At(6).parts[0].frequency, TLGetNotePartFrequency(&At(6), -1, -1, 0), 0.01f);
}

TEST_F(WaveviewNoteDragTest, ATimeMoveTakesTheNotesLevelFromItsAnalysis) {
  At(5).parts[0].level = 1;  // a stored level that no longer matches what was analysed
  Start(kDragNoteMove, {5});
  ASSERT_TRUE(Move(40, 0, 0.3f, Frequency(5)));
  EXPECT_EQ(At(5).parts[0].level, static_cast<int32_t>(TLGetNotePartLevel(&At(5), -1, -1)));
  EXPECT_GT(At(5).parts[0].level, 1);
}

// A track sung about 40 cents sharp throughout (flag 0x10: its detuning is followed): a note that
// an edit leaves 40 cents flat of the next semitone is marked on the side the others lie on.
class DetunedTrackDragTest : public WaveviewNoteDragTest {
 protected:
  void SetUp() override {
    WaveviewNoteDragTest::SetUp();
    g_TLTracks[0].flags |= 0x10;
    for (uint32_t i = 0; i < g_TLTracks[0].lists[0].count; ++i)
      At(i).parts[0].frequency = 440.0f * std::exp2((At(i).parts[0].pitch + 0.4f - 69.0f) / 12.0f);
  }
  // The semitone the note is marked with, and the pitch its frequency gives.
  static void ExpectMarkedBelow(uint32_t note) {
    const float heard = FrequencyToPitch(At(note).parts[0].frequency, 440.0);
    ASSERT_GT(heard - std::floor(heard), 0.5f) << "the edit left it on the flat side of a semitone";
    EXPECT_NEAR(At(note).parts[0].pitch, heard - 1.0f, 1e-3);
    EXPECT_NE(At(note).flagWord & 1u, 0u);
  }
};

TEST_F(DetunedTrackDragTest, APitchMoveMarksTheNoteOnTheTracksSide) {
  // Note 6 sounds 60 cents above a semitone: moved a semitone up it still does.
  TLNoteAnalysis* a = At(6).parts[0].analysis;
  const float mean = TLGetNotePartFrequency(&At(6), -1, -1, 0);
  const float target = 440.0f * std::exp2((std::round(FrequencyToPitch(mean, 440.0)) + 0.6f - 69.0f) / 12.0f);
  for (int32_t f = 0; f < a->endFrame - a->firstFrame; ++f) TLScaleNoteFrequency(a, f, target / mean);
  Start(kDragNoteMove, {6});
  ASSERT_TRUE(Move(0, -20, 0, Frequency(6) * std::exp2(1.0f / 12.0f)));
  ExpectMarkedBelow(6);
}

TEST_F(DetunedTrackDragTest, DrawingAPitchCurveMarksTheNoteOnTheTracksSide) {
  Start(kDragPitchDraw, {6});
  const float start = At(6).start;
  const float hz = 440.0f * std::exp2((72.6f - 69.0f) / 12.0f);
  ASSERT_TRUE(ApplyPitchDraw(start, hz));
  ASSERT_TRUE(ApplyPitchDraw(start + static_cast<float>(25 * editing_test::kPeriod), hz));
  ExpectMarkedBelow(6);
}

TEST_F(WaveviewNoteDragTest, ABarlineFollowsThePointerWithinItsLimits) {
  struct Case {
    const char* what;
    float dt;
    bool command;    // this barline alone
    float expected;  // barline 0 afterwards (-1: the start of note 5, which it would cut)
  };
  const Case cases[] = {
      {"0.3 s later", 0.3f, false, 2.3f},
      {"into the start of a note: back to the note's start", 0.12f, false, -1},
      {"before the score start: a bar of 0.3 s at least", -5.0f, false, 0.3f},
      {"alone, not closer than 0.3 s to the next barline", 3.0f, true, 3.7f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrepareBarlineDrag(0, c.command);
    StartNoteDrag(kDragBarline, 0, 0, -1, -1, 0);
    ApplyBarlineDrag(c.dt);
    const float expected = c.expected >= 0 ? c.expected : At(5).start;
    EXPECT_NEAR(g_TLTracks[0].barTimes[0], expected, 0.006f);
    WaveviewCommand(27, 1);  // Escape: the step stored at the press takes it back
    EXPECT_NEAR(g_TLTracks[0].barTimes[0], 2.0f, 1e-4);
  }
}

TEST_F(WaveviewNoteDragTest, ADragWhileAnotherRunsIsRefused) {
  Start(kDragNoteMove, {5});
  EXPECT_FALSE(BeginNoteDrag());
}

}  // namespace

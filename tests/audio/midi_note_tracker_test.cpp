// The MIDI note tracker: notes made from note-on and note-off events on the frame grid, held
// notes brought up to date, the track lengthened, refused notes dropped, and the events following
// their notes through a swap.
#include "audio/midi_note_tracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/audio_globals.h"
#include "common/test_support.h"
#include "song/note_analysis.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"

namespace {

float Snap(double t) {
  double snapped = 0.0;
  TLSnapToFrame(t, &snapped);
  return static_cast<float>(snapped);
}

class MidiNoteTracker : public ::testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    ASSERT_NE(TLAddTrack(0, 1, 1, 0, 1, 0, -1), kTLTrackRefused);
    TLInitTrackAnalysis(0);
    g_TLCurrentTrack = 0;
    ASSERT_GT(g_TLTracks[0].framePeriod, 0.0);
    TLCreateMidiRecorder();
    TLMidiTrackerReset(g_TLMidiRecorder);
  }
  void TearDown() override {
    TLDeleteMidiRecorder();
    melo_test::ResetEngine();
  }
  static const TLNoteList& Notes() { return g_TLTracks[0].lists[0]; }
  static TLMidiRecorder* R() { return g_TLMidiRecorder; }
};

TEST_F(MidiNoteTracker, AShortNoteLastsAtLeastAFifteenthOfASecondOnTheGrid) {
  EXPECT_EQ(TLMidiNoteOn(R(), 60, 100, 1.00f), 0);
  ASSERT_EQ(Notes().count, 1u);
  const TLNote& held = Notes().notes[0];
  EXPECT_FLOAT_EQ(held.start, Snap(1.00));
  EXPECT_FLOAT_EQ(held.end, Snap(1.15));  // provisional: at least 0.15 s
  EXPECT_EQ(TLMidiNoteOff(R(), 60, 1.05f), 0);
  const TLNote& note = Notes().notes[0];
  EXPECT_FLOAT_EQ(note.end, Snap(1.15));
  EXPECT_FLOAT_EQ(note.detectedStart, note.start);
  EXPECT_FLOAT_EQ(note.detectedEnd, note.end);
  EXPECT_FLOAT_EQ(note.parts[0].pitch, 60.0f);
  EXPECT_NEAR(note.parts[0].frequency, 261.6256f, 0.001f);
  ASSERT_NE(note.parts[0].analysis, nullptr);
  EXPECT_EQ(note.parts[0].analysis->endFrame - note.parts[0].analysis->firstFrame,
            static_cast<int32_t>((note.end - note.start) / g_TLTracks[0].framePeriod + 0.5));
  EXPECT_TRUE(R()->tracker.empty());  // the key went up: its event is gone
}

TEST_F(MidiNoteTracker, HeldNotesGrowWithLaterEventsAndStopAtTheirNoteOff) {
  TLMidiNoteOn(R(), 60, 100, 0.0f);
  TLMidiNoteOn(R(), 64, 80, 1.0f);
  EXPECT_FLOAT_EQ(Notes().notes[0].end, Snap(1.0));
  // A second note-on of a held key starts no new note.
  TLMidiNoteOn(R(), 60, 30, 1.5f);
  EXPECT_EQ(Notes().count, 2u);
  EXPECT_FLOAT_EQ(Notes().notes[0].end, Snap(1.5));
  TLMidiNoteOff(R(), 60, 2.0f);
  EXPECT_FLOAT_EQ(Notes().notes[0].end, Snap(2.0));
  // A note-off of a key without an event changes no note but brings the held ones up to date.
  TLMidiNoteOff(R(), 70, 3.0f);
  EXPECT_EQ(Notes().count, 2u);
  EXPECT_FLOAT_EQ(Notes().notes[0].end, Snap(2.0));
  EXPECT_FLOAT_EQ(Notes().notes[1].end, Snap(3.0));
  // Keys still held when the events end reach the last event's time.
  EXPECT_EQ(R()->tracker.size(), 1u);
}

TEST_F(MidiNoteTracker, VelocityBecomesTheNoteLevel) {
  TLMidiNoteOn(R(), 60, 127, 0.0f);
  TLMidiNoteOn(R(), 62, 64, 0.0f);
  TLMidiNoteOff(R(), 60, 0.5f);
  TLMidiNoteOff(R(), 62, 0.5f);
  EXPECT_EQ(Notes().notes[0].parts[0].level, 32767);
  EXPECT_NEAR(Notes().notes[1].parts[0].level, 10497.7, 1.0);  // -9.887 dB
}

TEST_F(MidiNoteTracker, ANoteOnPastTheEndLengthensTheTrackFirst) {
  const double period = g_TLTracks[0].framePeriod;
  g_TLTracks[0].frameCount = 10;
  const double before = TLGetTrackDuration(0);
  TLMidiNoteOn(R(), 60, 100, 5.0f);
  const double after = TLGetTrackDuration(0);
  EXPECT_GE(after, Snap(5.2) - period);
  EXPECT_GE(after - before, 2 * period + 0.2 - period);
  EXPECT_FALSE(TLMidiEnsureTrackLength(static_cast<float>(after) - 0.1f));
  EXPECT_TRUE(TLMidiEnsureTrackLength(static_cast<float>(after) + 1.0f));
}

TEST_F(MidiNoteTracker, ARefusedNoteIsDroppedAndTakesNoOtherNote) {
  TLMidiNoteOn(R(), 60, 100, 0.0f);
  TLSetNoteAllocFailAfter(0);  // the list is full: the next block allocation fails
  for (uint32_t i = Notes().count; i < Notes().capacity; ++i) TLAddNote(0, 0);
  const uint32_t count = Notes().count;
  const float firstEnd = Notes().notes[0].end;
  EXPECT_EQ(TLMidiNoteOn(R(), 72, 100, 0.5f), 0);
  EXPECT_EQ(Notes().count, count);
  EXPECT_EQ(R()->tracker.size(), 1u);  // only the first key's event is left
  EXPECT_FLOAT_EQ(Notes().notes[0].end, std::max(firstEnd, Snap(0.5)));
  TLMidiNoteOff(R(), 72, 1.0f);  // the dropped key changes nothing
  EXPECT_EQ(Notes().count, count);
}

TEST_F(MidiNoteTracker, EventsFollowTheirNotesThroughASwap) {
  TLMidiNoteOn(R(), 60, 100, 1.0f);
  TLMidiNoteOn(R(), 64, 100, 1.0f);
  ASSERT_EQ(Notes().count, 2u);
  TLMidiTrackerSwapNotes(R(), 0);
  std::swap(g_TLTracks[0].lists[0].notes[0], g_TLTracks[0].lists[0].notes[1]);
  TLMidiNoteOff(R(), 60, 2.0f);
  // Key 60's note now sits at index 1 and its end follows the note-off.
  EXPECT_FLOAT_EQ(Notes().notes[1].parts[0].pitch, 60.0f);
  EXPECT_FLOAT_EQ(Notes().notes[1].end, Snap(2.0));
  for (const auto& [time, event] : R()->tracker) {
    EXPECT_EQ(event.key, 64);
    EXPECT_EQ(event.noteIndex, 0);
  }
}

TEST_F(MidiNoteTracker, NoMidiInputsAreListed) {
  g_TLMidiInputCount = 3;
  TLListMidiInputs();
  EXPECT_EQ(g_TLMidiInputCount, 0);
  EXPECT_EQ(R()->inputPort->Owner(), R());
  EXPECT_EQ(TLMidiTrackerReset(R()), 1);
  EXPECT_EQ(R()->ready, 1);
}

}  // namespace
